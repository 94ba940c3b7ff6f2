#include "calibrate/pseudo_noise.hpp"

#include <algorithm>
#include <cmath>

#include "calibrate/skill.hpp"

namespace arbolab {

double noiseDeviation(const std::vector<double>& x, double r) {
    const std::size_t n = x.size() - 1;
    double mean = 0, ss = 0;
    for (std::size_t i = 1; i <= n; ++i) mean += x[i];
    mean /= static_cast<double>(n);
    for (std::size_t i = 1; i <= n; ++i) ss += (x[i] - mean) * (x[i] - mean);
    return std::sqrt(ss / static_cast<double>(n) * (1 / (r * r) - 1));
}

std::vector<double> pseudoChronology(const std::vector<double>& x, double r, double phi, SplitMix64& random) {
    const double sd = noiseDeviation(x, r), innovation = sd * std::sqrt(1 - phi * phi);
    std::vector<double> y(x.size(), 0);
    double e = sd * standardNormal(random);  // from the stationary distribution
    for (std::size_t i = 1; i < x.size(); ++i) {
        if (i > 1) e = phi * e + innovation * standardNormal(random);
        y[i] = x[i] + e;
    }
    return y;
}

double verificationRFloor(const std::vector<double>& reported, const std::vector<double>& truth,
                          const std::vector<double>& chronology, const std::vector<char>& verification, double r,
                          double phi, std::uint64_t seed, int draws) {
    const std::size_t n = truth.size() - 1;
    const double sd = noiseDeviation(truth, r), innovation = sd * std::sqrt(1 - phi * phi);
    auto known = [&](std::size_t i) { return i >= 1 && i <= n && !verification[i]; };
    SplitMix64 random(seed);
    std::vector<double> y = chronology, rs;
    for (int k = 0; k < draws; ++k) {
        for (std::size_t a = 1; a <= n; ++a) {
            if (!verification[a] || (a > 1 && verification[a - 1])) continue;
            std::size_t b = a;
            while (b < n && verification[b + 1]) ++b;
            // The run a..b drawn from the known year before it, else backwards
            // from the known year after it, else from the stationary law.
            const bool backwards = !known(a - 1) && known(b + 1);
            const std::size_t from = backwards ? b + 1 : a - 1;
            double e = known(from) ? chronology[from] - truth[from] : std::nan("");
            for (std::size_t step = 0; step <= b - a; ++step) {
                const std::size_t i = backwards ? b - step : a + step;
                e = std::isnan(e) ? sd * standardNormal(random) : phi * e + innovation * standardNormal(random);
                y[i] = truth[i] + e;
            }
        }
        const double v = correlationOver(reported, y, verification);
        if (std::isfinite(v)) rs.push_back(v);
    }
    if (rs.empty()) return std::nan("");
    std::vector<double> sorted = rs;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t m = sorted.size();
    const double median = m % 2 ? sorted[m / 2] : (sorted[m / 2 - 1] + sorted[m / 2]) / 2;
    double mad = 0;
    for (double v : rs) mad += std::fabs(v - median);
    return mad / static_cast<double>(m);
}

}  // namespace arbolab
