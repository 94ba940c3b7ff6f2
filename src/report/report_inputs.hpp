#pragma once
// What a site report is made of: the run's inputs as given, its agreement
// figures, its result files read back, its calibration where it had one.
#include <limits>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "plots/figure.hpp"
#include "calibrate/calibration.hpp"
#include "run/commands.hpp"
#include "run/provenance.hpp"

namespace arbolab {

struct ReportInputs {
    RunInputs inputs;  // as the run got them
    std::string climateKind, chronologyKind;
    bool soilMelting = false, meanRates = false;
    double r = 0, synch = 0;  // of the run over all its years
    std::string tablePath, protocolPath;        // where the run wrote them
    std::string tableText, protocolText;      // their content, as the figures are drawn from it
    Provenance provenance;
    const CalibrationResult* calibration = nullptr;
    std::vector<std::string> gaps;              // of the climate record
    std::vector<std::string> chronologyReport;  // for ring widths
    std::vector<int> depthYears, depth;         // the chronology's sample depth, where known
    double rbar = std::numeric_limits<double>::quiet_NaN();  // of ring widths: for EPS by depth
    std::optional<int> year;                    // the seasons' single year; default the largest misfit
    // The run's soil-water breakpoints W2 and W3 (P18, P19): below the one
    // the soil is too dry for full growth, above the other too wet.
    double w2 = std::numeric_limits<double>::quiet_NaN(), w3 = std::numeric_limits<double>::quiet_NaN();
    // Made by the rooms above this one (the scenarios): figures after the
    // report's own, and sections of plain lines, each under its heading.
    std::vector<Figure> moreFigures;
    std::vector<std::pair<std::string, std::vector<std::string>>> moreSections;
};

// The report of a site's last run: its inputs as prepared, its result
// files read back, its figures from the run state, and the provenance of
// its inputs (their files read once more for their digests).
ReportInputs reportInputsOf(const PreparedSite& site, const GrowthFiles& files, const RunState& state,
                            const CalibrationResult* calibration, const Invocation& how = invocationNow());

}  // namespace arbolab
