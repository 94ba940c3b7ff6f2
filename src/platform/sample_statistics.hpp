#pragma once
// The mean and Pearson's correlation of plain number series: one definition
// for the agreement figures, the chronology's rbar, the calibration and the
// report, so they never disagree in the last digit.
#include <span>
#include <vector>

namespace arbolab {

// The arithmetic mean; NaN for no values.
double sampleMean(std::span<const double> x) noexcept;

// Pearson's product-moment correlation of x and y (same length; Pearson
// 1896): the co-deviation over the root of the product of the two sums of
// squared deviations. NaN when either series is constant or empty.
double pearsonCorrelation(std::span<const double> x, std::span<const double> y) noexcept;

// The two-sided p of a Pearson r over n pairs against no correlation: Student's
// t = r sqrt((n - 2) / (1 - r^2)) on n - 2 degrees of freedom (Fisher 1915),
// the years taken as independent. NaN for n < 3 or an r that is NaN.
double correlationP(double r, int n) noexcept;

// The smallest |r| over n pairs that is significant at two-sided level
// alpha by the same test. NaN for n < 3.
double criticalCorrelation(int n, double alpha = 0.05) noexcept;

// The q-quantile (0..1) of the values that are numbers (Hyndman & Fan 1996,
// type 7, as R's default); NaN where none is.
double quantile(std::vector<double> values, double q);

}  // namespace arbolab
