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
namespace {

// The symmetric pentadiagonal system with diagonal d, first and second
// off-diagonals e and f, solved by LDL' in place.
std::vector<double> solvePentadiagonal(const std::vector<double>& d, const std::vector<double>& e, const std::vector<double>& f,
                                       std::vector<double> z) {
    const std::size_t m = d.size();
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
    for (std::size_t i = 0; i < m; ++i) {
        if (i >= 1) z[i] -= L1[i - 1] * z[i - 1];
        if (i >= 2) z[i] -= L2[i - 2] * z[i - 2];
    }
    for (std::size_t i = 0; i < m; ++i) z[i] /= D[i];
    for (std::size_t i = m; i-- > 0;) {
        if (i + 1 < m) z[i] -= L1[i] * z[i + 1];
        if (i + 2 < m) z[i] -= L2[i] * z[i + 2];
    }
    return z;
}

// y - scale * Q z, Q the second differences.
std::vector<double> lessSecondDifferences(const std::vector<double>& y, const std::vector<double>& z, double scale) {
    const std::size_t n = y.size(), m = z.size();
    std::vector<double> g(n);
    for (std::size_t r = 0; r < n; ++r) {
        double q = 0;
        if (r < m) q += z[r];
        if (r >= 1 && r - 1 < m) q -= 2 * z[r - 1];
        if (r >= 2) q += z[r - 2];
        g[r] = y[r] - scale * q;
    }
    return g;
}

std::vector<double> secondDifferences(const std::vector<double>& y) {
    std::vector<double> rhs(y.size() - 2);
    for (std::size_t i = 0; i < rhs.size(); ++i) rhs[i] = y[i] - 2 * y[i + 1] + y[i + 2];
    return rhs;
}

}  // namespace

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
    const std::vector<double> d(m, 2.0 / 3 + 6 * lambda), e(m, 1.0 / 6 - 4 * lambda), f(m, lambda);
    return lessSecondDifferences(y, solvePentadiagonal(d, e, f, secondDifferences(y)), lambda);
}

// Melvin, T. M., Briffa, K. R., Nicolussi, K. & Grabner, M. (2007).
// Time-varying-response smoothing. Dendrochronologia 25, 65-69. The same
// system in Cook's form, (Q'Q + 2 p_i R) u = Q'y with each row's p_i from
// its own wavelength, p = 6 (cos w - 1)^2 / (cos w + 2) for a 50 % response
// at w = 2 pi / period, and the lower band of each row taken for both
// sides, as dplR's ads() solves it; g = y - Q u.
std::vector<double> ageDependentSpline(const std::vector<double>& y, double firstPeriod) {
    const std::size_t n = y.size();
    if (n < 4) return std::vector<double>(n, sampleMean(y));
    const std::size_t m = n - 2;
    std::vector<double> p(m);
    for (std::size_t i = 0; i < m; ++i) {
        const double c = std::cos(2 * std::numbers::pi / std::floor(firstPeriod + static_cast<double>(i)));
        p[i] = 6 * (c - 1) * (c - 1) / (c + 2);
    }
    std::vector<double> d(m), e(m), f(m, 1.0);
    for (std::size_t i = 0; i < m; ++i) {
        d[i] = 6 + 4.0 / 3 * p[i];
        e[i] = i + 1 < m ? -4 + p[i + 1] / 3 : 0;
    }
    return lessSecondDifferences(y, solvePentadiagonal(d, e, f, secondDifferences(y)), 1.0);
}

}  // namespace arbolab
