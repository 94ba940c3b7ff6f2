#pragma once
// Detrending by a cubic smoothing spline of fixed frequency response.
#include <vector>

namespace arbolab {

// The smoothing spline of a whole series: a cubic spline whose frequency
// response is 50 % at a wavelength of `period` years (Cook & Peters 1981).
// `period` is not rounded: the chronology builder gives two thirds of the
// length, where dplR's detrend() floors 0.67 n.
std::vector<double> smoothingSpline(const std::vector<double>& y, double period);

}  // namespace arbolab
