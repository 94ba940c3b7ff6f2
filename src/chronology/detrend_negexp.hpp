#pragma once
// Detrending by a modified negative exponential curve.
#include <vector>

namespace arbolab {

// The modified negative exponential a * exp(-b t) + k fitted by least
// squares (Fritts, Mosimann & Bottorff 1969; Fritts 1976); where no such
// curve with a, b > 0 and k >= 0 fits, the least-squares line, or the mean
// where that line rises. `straight` tells which.
std::vector<double> negativeExponentialCurve(const std::vector<double>& y, bool& straight);

}  // namespace arbolab
