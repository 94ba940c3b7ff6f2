#include "chronology/detrend_negexp.hpp"

#include <cmath>
#include <limits>

#include "platform/sample_statistics.hpp"

namespace arbolab {

// Fritts, H. C., Mosimann, J. E. & Bottorff, C. P. (1969). A revised
// computer program for standardizing tree-ring series. Tree-Ring Bulletin
// 29, 15-20. Fritts, H. C. (1976). Tree Rings and Climate. Academic Press.
// The fallback to a straight line of negative or zero slope is the one
// dplR's detrend() makes (Bunn 2008).
namespace {

// Least squares of y on a * e(t) + k; false when the basis is degenerate.
bool fitScaleAndOffset(const std::vector<double>& y, double b, double& a, double& k, double& sse) {
    const double n = static_cast<double>(y.size());
    // e^(-b t) by repeated products: a fit costs multiplications, not exponentials.
    const double q = std::exp(-b);
    double se = 0, see = 0, sy = 0, sey = 0, e = 1;
    for (std::size_t t = 0; t < y.size(); ++t, e *= q) se += e, see += e * e, sy += y[t], sey += e * y[t];
    const double det = n * see - se * se;
    if (!(det > 1e-12 * n * see)) return false;
    a = (n * sey - se * sy) / det;
    k = (sy - a * se) / n;
    sse = 0;
    e = 1;
    for (std::size_t t = 0; t < y.size(); ++t, e *= q) {
        const double r = y[t] - (a * e + k);
        sse += r * r;
    }
    return true;
}

}  // namespace

std::vector<double> negativeExponentialCurve(const std::vector<double>& y, bool& straight) {
    const std::size_t n = y.size();
    straight = false;
    std::vector<double> curve(n);
    if (n >= 4) {
        // The rate b on a logarithmic grid, then golden-section search around the best.
        double bestB = 0, bestSse = std::numeric_limits<double>::infinity(), a = 0, k = 0, sse = 0;
        const double lo = 1e-4, hi = 1.0;
        const int steps = 60;
        for (int s = 0; s <= steps; ++s) {
            const double b = lo * std::pow(hi / lo, s / double(steps));
            if (fitScaleAndOffset(y, b, a, k, sse) && sse < bestSse) bestSse = sse, bestB = b;
        }
        if (bestB > lo && bestB < hi) {
            double l = std::log(bestB) - std::log(hi / lo) / steps, r = std::log(bestB) + std::log(hi / lo) / steps;
            const double g = (std::sqrt(5.0) - 1) / 2;
            for (int it = 0; it < 60; ++it) {
                const double m1 = r - g * (r - l), m2 = l + g * (r - l);
                double s1 = std::numeric_limits<double>::infinity(), s2 = s1;
                if (!fitScaleAndOffset(y, std::exp(m1), a, k, s1)) s1 = std::numeric_limits<double>::infinity();
                if (!fitScaleAndOffset(y, std::exp(m2), a, k, s2)) s2 = std::numeric_limits<double>::infinity();
                (s1 < s2 ? r : l) = s1 < s2 ? m2 : m1;
            }
            bestB = std::exp((l + r) / 2);
            if (fitScaleAndOffset(y, bestB, a, k, sse) && a > 0 && k >= 0) {
                for (std::size_t t = 0; t < n; ++t) curve[t] = a * std::exp(-bestB * static_cast<double>(t)) + k;
                return curve;
            }
        }
    }
    straight = true;
    const double my = sampleMean(y), mt = (static_cast<double>(n) - 1) / 2;
    double sty = 0, stt = 0;
    for (std::size_t t = 0; t < n; ++t) {
        sty += (static_cast<double>(t) - mt) * (y[t] - my);
        stt += (static_cast<double>(t) - mt) * (static_cast<double>(t) - mt);
    }
    const double slope = stt > 0 ? sty / stt : 0;
    for (std::size_t t = 0; t < n; ++t) curve[t] = slope < 0 ? my + slope * (static_cast<double>(t) - mt) : my;
    return curve;
}


}  // namespace arbolab
