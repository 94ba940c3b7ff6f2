#pragma once
// Detrending by a cubic smoothing spline of fixed frequency response.
#include <vector>

namespace arbolab {

// The smoothing spline of a whole series: a cubic spline whose frequency
// response is 50 % at a wavelength of `period` years (Cook & Peters 1981).
// `period` is not rounded: the chronology builder gives two thirds of the
// length, where dplR's detrend() floors 0.67 n.
std::vector<double> smoothingSpline(const std::vector<double>& y, double period);

// The age-dependent spline (Melvin et al. 2007): the same spline, its 50 %
// wavelength growing with the ring's age, firstPeriod + i years at ring i
// (0-based), stiff where old trees grow slowly, flexible near the pith.
std::vector<double> ageDependentSpline(const std::vector<double>& y, double firstPeriod);

}  // namespace arbolab
