#include "chronology/detrend_spline.hpp"

#include <cmath>
#include <numbers>

#include "platform/sample_statistics.hpp"

namespace arbolab {

// Cook, E. R. & Peters, K. (1981). The smoothing spline: a new approach to
// standardizing forest interior tree-ring width series for
// dendroclimatic studies. Tree-Ring Bulletin 41, 45-53. The solution follows
// Reinsch, C. H. (1967). Smoothing by spline functions. Numerische
// Mathematik 10, 177-183.
std::vector<double> smoothingSpline(const std::vector<double>& y, double period) {
    const std::size_t n = y.size();
    if (n < 4) return std::vector<double>(n, sampleMean(y));
    // Reinsch's form with unit spacing: (R + lambda Q'Q) gamma = Q'y, g = y - lambda Q gamma,
    // R = tridiag(1/6, 2/3, 1/6), Q the second differences. Its response at
    // frequency w is 1 / (1 + lambda * 12 (1 - cos w)^2 / (2 + cos w)), so a
    // response of one half at w = 2 pi / period fixes lambda.
    const double c = std::cos(2 * std::numbers::pi / period);
    const double lambda = (c + 2) / (12 * (c - 1) * (c - 1));
    const std::size_t m = n - 2;
    // Symmetric pentadiagonal: diagonal d, first and second off-diagonals e and f; LDL' in place.
    std::vector<double> d(m, 2.0 / 3 + 6 * lambda), e(m, 1.0 / 6 - 4 * lambda), f(m, lambda), rhs(m);
    for (std::size_t i = 0; i < m; ++i) rhs[i] = y[i] - 2 * y[i + 1] + y[i + 2];
    std::vector<double> L1(m, 0), L2(m, 0), D(m, 0);
    for (std::size_t i = 0; i < m; ++i) {
        double di = d[i];
        if (i >= 1) di -= L1[i - 1] * L1[i - 1] * D[i - 1];
        if (i >= 2) di -= L2[i - 2] * L2[i - 2] * D[i - 2];
        D[i] = di;
        if (i + 1 < m) {
            double ei = e[i];
            if (i >= 1) ei -= L2[i - 1] * L1[i - 1] * D[i - 1];
            L1[i] = ei / di;
        }
        if (i + 2 < m) L2[i] = f[i] / di;
    }
    std::vector<double> z(rhs);
    for (std::size_t i = 0; i < m; ++i) {
        if (i >= 1) z[i] -= L1[i - 1] * z[i - 1];
        if (i >= 2) z[i] -= L2[i - 2] * z[i - 2];
    }
    for (std::size_t i = 0; i < m; ++i) z[i] /= D[i];
    for (std::size_t i = m; i-- > 0;) {
        if (i + 1 < m) z[i] -= L1[i] * z[i + 1];
        if (i + 2 < m) z[i] -= L2[i] * z[i + 2];
    }
    std::vector<double> g(n);
    for (std::size_t r = 0; r < n; ++r) {
        double q = 0;
        if (r < m) q += z[r];
        if (r >= 1 && r - 1 < m) q -= 2 * z[r - 1];
        if (r >= 2) q += z[r - 2];
        g[r] = y[r] - lambda * q;
    }
    return g;
}


}  // namespace arbolab
