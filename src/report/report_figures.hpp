#pragma once
// The report's figures: the chronology, the scatter of simulated against
// observed, the seasons of growth and, after a calibration, the parameters.
#include <vector>

#include "io/result_tables.hpp"
#include "plots/figure.hpp"
#include "report/report_inputs.hpp"

namespace arbolab {

// chronology, scatter, seasons, and parameters after a calibration.
std::vector<Figure> reportFigures(const ReportInputs& in, const RunResults& results);

}  // namespace arbolab
