#pragma once
// How well a simulated index holds on years it was not fitted on, and
// whether one correlation is significantly below another.
#include <optional>
#include <utility>

#include "calibrate/calibration.hpp"

namespace arbolab {

// The reduction of error and the coefficient of efficiency of the
// simulated index, rescaled to the chronology by least squares over the
// calibration years, on the verification years (Fritts 1976; Cook,
// Briffa & Jones 1994). NaN where either period has fewer than 2 years or
// the index is constant.
std::pair<double, double> reductionOfError(const RunState& state, YearRange calibration, YearRange verification);

// r, synchronicity, RE and CE of the run in `state`.
SetStatistics statisticsOf(const RunState& state, YearRange calibration, std::optional<YearRange> verification);

// Fisher's z of a correlation (Fisher 1921), kept finite at |r| = 1.
double fisherZ(double r);

// The one-sided 5 % point of the standard normal distribution.
inline constexpr double Z_95 = 1.6448536269514722;

// True when r is significantly below best, both over the same n years
// (one-sided Fisher-z test at 5 %).
bool significantlyBelow(double r, double best, int n);

// True when a verification r over nVerification years is significantly
// below a calibration r over nCalibration years (one-sided Fisher-z test of
// two independent correlations at 5 %).
bool verificationSignificantlyBelow(double calibrationR, int nCalibration, double verificationR, int nVerification);

}  // namespace arbolab
