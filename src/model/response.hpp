#pragma once
// The solar factor of a latitude and the four-breakpoint response function.
#include "platform/array1.hpp"

namespace arbolab {

inline double MAX(double A, double B) noexcept { return A > B ? A : B; }
inline double MIN1(double A, double B) noexcept { return A < B ? A : B; }

// Trapezoid 0 → 1 → 1 → 0 over A1..A4; any breakpoints give a value in 0..1.
// Inline: the daily step calls it on its chain from one day's soil moisture
// to the next.
inline void TFUNC_PRO(double X, double A1, double A2, double A3, double A4, double& TFUNC) noexcept {
    // Later rules overwrite earlier ones; with breakpoints out of order the
    // final bounding keeps the value in 0..1.
    double r = 0;
    if (X <= A1 || X >= A4) r = 0;
    if (A1 < X && X <= A2) r = (X - A1) / (A2 - A1);
    if (A2 < X && X <= A3) r = 1;
    if (A3 < X && X < A4) r = (A4 - X) / (A4 - A3);
    if (r <= 0) r = 0;
    if (r > 1) r = 1;
    TFUNC = r;
}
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
