#pragma once
// The report's page: one self-contained HTML file.
#include <string>
#include <vector>

#include "io/result_tables.hpp"
#include "report/report_inputs.hpp"

namespace arbolab {

// A figure as the page sets it: its title and caption beside the drawing.
struct PageFigure {
    std::string name, title, caption;
    std::string svg;  // the file's text; the page takes it from its <svg on
};

// The result files as the page links them: names beside the page.
struct PageTables {
    std::string table, protocol;
};

// The page: the provenance of the inputs, the result files drawn from, the
// statistics and parameter tables, the figures inline with their titles and
// captions, the gaps, the chronology's report.
std::string reportHtml(const ReportInputs& in, const RunResults& results, const std::vector<PageFigure>& figures,
                       const PageTables& tables);

}  // namespace arbolab
