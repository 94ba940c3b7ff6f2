#pragma once
// The site report: publication figures of a run (and of its calibration)
// and a one-page summary. The figures are made from the run's own result
// files, so they show the numbers those files hold.
#include <string>
#include <vector>

#include "plots/figure.hpp"
#include "report/report_inputs.hpp"

namespace arbolab {

// Writes into DIR the yearly table and the daily protocol the figures are
// drawn from (under the names the run gave them), <figure>.svg and .pdf for
// every figure, then report.html, each whole or not at all; returns the paths.
std::vector<std::string> writeReport(const std::string& dir, const ReportInputs& in, FigureRenderer render);

}  // namespace arbolab
