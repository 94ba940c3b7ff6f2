#pragma once
// The solar factor of a latitude and the four-breakpoint response function.
#include "platform/array1.hpp"

namespace arbolab {

inline double MAX(double A, double B) noexcept { return A > B ? A : B; }
inline double MIN1(double A, double B) noexcept { return A < B ? A : B; }

// Trapezoid 0 → 1 → 1 → 0 over A1..A4; any breakpoints give a value in 0..1.
void TFUNC_PRO(double X, double A1, double A2, double A3, double A4, double& TFUNC) noexcept;
inline double TFUNC_PRO(double X, double A1, double A2, double A3, double A4) noexcept {
    double r = 0;
    TFUNC_PRO(X, A1, A2, A3, A4, r);
    return r;
}

// Relative daily insolation for days 1..M at latitude LAT (degrees north),
// the sunniest day 1. Days M+1..366 are left as they are. With no sunlit day
// at all every value is 0.
void DAYLENGTH(double LAT, int M, ARRAY366& DL) noexcept;

}  // namespace arbolab
