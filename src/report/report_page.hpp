#pragma once
// The report's page: one self-contained HTML file.
#include <string>
#include <utility>
#include <vector>

#include "report/report_inputs.hpp"

namespace arbolab {

// The page: inputs, figures inline (the SVG texts, by figure name), the
// parameter and statistics tables, the gaps, the chronology's report.
std::string reportHtml(const ReportInputs& in, const std::vector<std::pair<std::string, std::string>>& svgs);

}  // namespace arbolab
