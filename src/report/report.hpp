#pragma once
// The site report: publication figures of a run (and of its calibration)
// and a one-page summary. The figures are made from the run's own result
// files, so they show the numbers those files hold.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plots/figure.hpp"
#include "calibrate/calibration.hpp"
#include "run/commands.hpp"

namespace arbolab {

struct ReportInputs {
    RunInputs inputs;  // as the run got them
    std::string climateKind, chronologyKind;
    bool soilMelting = false, meanRates = false;
    double r = 0, synch = 0;  // of the run over all its years
    std::string tablePath, protocolPath;
    std::string tableText, protocolText;      // their content
    const CalibrationResult* calibration = nullptr;
    std::vector<std::string> gaps;              // of the climate record
    std::vector<std::string> chronologyReport;  // for ring widths
    std::optional<int> year;                    // the seasons' single year; default the largest misfit
};

// The report of a site's last run: its inputs as prepared, its result
// files read back, its figures from the run state.
ReportInputs reportInputsOf(const PreparedSite& site, const GrowthFiles& files, const RunState& state,
                            const CalibrationResult* calibration);

// The result files as numbers: the yearly table's rows and the protocol's
// daily growth rates limited by water and by temperature.
struct YearRow {
    int year = 0;
    double model = 0, crn = 0, nmod = 0, ncrn = 0;
    int begin = 0, end = 0;  // the growth season's first and last day
};
struct YearDays {
    int year = 0;
    std::vector<double> water, temperature;  // day 1 first
};
struct RunResults {
    std::vector<YearRow> years;
    std::vector<YearDays> days;
};
// InputError naming the file and line when either is not as a run writes it.
RunResults readRunResults(std::string_view table, std::string_view protocol);

// chronology, scatter, seasons, and parameters after a calibration.
std::vector<Figure> reportFigures(const ReportInputs& in, const RunResults& results);

// The page: inputs, figures inline (the SVG texts, by figure name), the
// parameter and statistics tables, the gaps, the chronology's report.
std::string reportHtml(const ReportInputs& in, const std::vector<std::pair<std::string, std::string>>& svgs);

// Writes DIR/<figure>.svg and .pdf for every figure, then DIR/report.html,
// each whole or not at all; returns the paths.
std::vector<std::string> writeReport(const std::string& dir, const ReportInputs& in, FigureRenderer render);

}  // namespace arbolab
