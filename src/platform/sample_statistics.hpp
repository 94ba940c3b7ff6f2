#pragma once
// The mean and Pearson's correlation of plain number series: one definition
// for the agreement figures, the chronology's rbar, the calibration and the
// report, so they never disagree in the last digit.
#include <span>

namespace arbolab {

// The arithmetic mean; NaN for no values.
double sampleMean(std::span<const double> x) noexcept;

// Pearson's product-moment correlation of x and y (same length; Pearson
// 1896): the co-deviation over the root of the product of the two sums of
// squared deviations. NaN when either series is constant or empty.
double pearsonCorrelation(std::span<const double> x, std::span<const double> y) noexcept;

}  // namespace arbolab
