// The pseudo-chronology's noise: the truth correlates with it at the asked r
// in expectation, the noise is red at the asked persistence, the halves are
// independent (an exact-r construction tied them); the floor of the
// verification-r estimate against the large-sample spread of r.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "calibrate/pseudo_noise.hpp"
#include "calibrate/skill.hpp"

using namespace arbolab;

namespace {

std::vector<double> fixedIndex(std::size_t n) {  // 1..n, a fixed wiggly series
    std::vector<double> x(n + 1, 0);
    for (std::size_t i = 1; i <= n; ++i) {
        const double t = static_cast<double>(i);
        x[i] = 1 + 0.3 * std::sin(0.7 * t) + 0.2 * std::cos(2.3 * t + 0.4 * static_cast<double>(i % 5));
    }
    return x;
}

std::vector<char> years(std::size_t n, std::size_t first, std::size_t last) {
    std::vector<char> m(n + 1, 0);
    for (std::size_t i = first; i <= last; ++i) m[i] = 1;
    return m;
}

double pearson(const std::vector<double>& a, const std::vector<double>& b) {
    return correlationOver(a, b, std::vector<char>(a.size(), 1));
}

}  // namespace

TEST(PseudoNoise, TruthCorrelatesAtTheAskedRTheNoiseIsRedAndTheHalvesAreIndependent) {
    const std::size_t n = 60;
    const std::vector<double> x = fixedIndex(n);
    const std::vector<char> all = years(n, 1, n), early = years(n, 1, 30), late = years(n, 31, n);
    SplitMix64 random(7);
    std::vector<double> rAll, rEarly, rLate;
    for (int k = 0; k < 4000; ++k) {
        const std::vector<double> y = pseudoChronology(x, 0.55, 0.4, random);
        rAll.push_back(correlationOver(x, y, all));
        rEarly.push_back(correlationOver(x, y, early));
        rLate.push_back(correlationOver(x, y, late));
    }
    double mean = 0;
    for (double r : rAll) mean += r / static_cast<double>(rAll.size());
    EXPECT_NEAR(mean, 0.55, 0.01);  // a sample r falls short of the population's by about 0.003 at 60 years
    // Each sample of years scatters about r, and one half says nothing of the other.
    EXPECT_GT(*std::max_element(rAll.begin(), rAll.end()) - *std::min_element(rAll.begin(), rAll.end()), 0.3);
    EXPECT_NEAR(pearson(rEarly, rLate), 0, 0.06);

    // A long draw: the noise's deviation and persistence as asked.
    const std::size_t m = 20000;
    std::vector<double> wide = fixedIndex(m);
    SplitMix64 again(11);
    const std::vector<double> y = pseudoChronology(wide, 0.55, 0.4, again);
    std::vector<double> e(m + 1, 0), lagged(m, 0), now(m, 0);
    double ss = 0;
    for (std::size_t i = 1; i <= m; ++i) e[i] = y[i] - wide[i], ss += e[i] * e[i];
    for (std::size_t i = 2; i <= m; ++i) lagged[i - 1] = e[i - 1], now[i - 1] = e[i];
    lagged[0] = now[0] = 0;
    EXPECT_NEAR(std::sqrt(ss / static_cast<double>(m)) / noiseDeviation(wide, 0.55), 1, 0.03);
    EXPECT_NEAR(pearson(lagged, now), 0.4, 0.03);
}

TEST(PseudoNoise, FloorIsTheSpreadOfTheVerificationRAndTimeReversedIsTheSame) {
    // White noise, 400 verification years, the truth reported: r about a
    // fixed index with normal noise has the large-sample deviation
    // (1 - rho^2) sqrt(1 - rho^2 / 2) / sqrt(n) (the delta method), and the
    // mean absolute deviation of a normal is sqrt(2 / pi) of it: 0.02564.
    const std::size_t n = 800;
    const std::vector<double> x = fixedIndex(n);
    SplitMix64 random(3);
    const std::vector<double> y = pseudoChronology(x, 0.55, 0, random);
    const double rho = 0.55, expected = std::sqrt(2 / M_PI) * (1 - rho * rho) * std::sqrt(1 - rho * rho / 2) / std::sqrt(400.0);
    EXPECT_NEAR(verificationRFloor(x, x, y, years(n, 401, n), 0.55, 0, 5, 4000) / expected, 1, 0.05);

    // Red noise, a short run beside the calibration years: drawn forwards
    // from the year before it, or backwards from the year after it when it
    // comes first, the floor of a series and of its reversal are the same.
    const std::size_t k = 40;
    const std::vector<double> w = fixedIndex(k);
    SplitMix64 more(9);
    const std::vector<double> c = pseudoChronology(w, 0.5, 0.9, more);
    std::vector<double> wr(k + 1, 0), cr(k + 1, 0), reported(k + 1, 0), reportedR(k + 1, 0);
    for (std::size_t i = 1; i <= k; ++i) reported[i] = w[i] + 0.1 * std::sin(1.7 * static_cast<double>(i));
    for (std::size_t i = 1; i <= k; ++i) wr[i] = w[k + 1 - i], cr[i] = c[k + 1 - i], reportedR[i] = reported[k + 1 - i];
    const double late = verificationRFloor(reported, w, c, years(k, 35, k), 0.5, 0.9, 21);
    const double early = verificationRFloor(reportedR, wr, cr, years(k, 1, 6), 0.5, 0.9, 21);
    EXPECT_GT(late, 0);
    EXPECT_NEAR(early, late, 1e-12);
}
