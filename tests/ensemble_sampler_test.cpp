// DREAM(ZS) against targets whose moments are known in closed form (a
// correlated Gaussian; the twisted "banana" Gaussian of Haario, Saksman &
// Tamminen 1999) and on two modes, R-hat against chains that have and have
// not mixed, and the posterior's likelihood worked by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <limits>

#include "calibrate/dream_zs.hpp"
#include "calibrate/posterior.hpp"
#include "test_support.hpp"

using namespace arbolab;

namespace {

struct Moments {
    double mean[2] = {0, 0}, cov[2][2] = {{0, 0}, {0, 0}};
};

Moments momentsOf(const EnsembleChain& c, std::size_t burn) {
    Moments m;
    double n = 0;
    for (std::size_t i = burn; i < c.points.size(); ++i)
        for (const auto& p : c.points[i]) m.mean[0] += p[0], m.mean[1] += p[1], ++n;
    m.mean[0] /= n, m.mean[1] /= n;
    for (std::size_t i = burn; i < c.points.size(); ++i)
        for (const auto& p : c.points[i])
            for (int a = 0; a < 2; ++a)
                for (int b = 0; b < 2; ++b) m.cov[a][b] += (p[a] - m.mean[a]) * (p[b] - m.mean[b]) / n;
    return m;
}

std::vector<std::vector<double>> ball(std::size_t walkers, double x, double y, double size, unsigned seed) {
    test::Lcg random{seed};
    std::vector<std::vector<double>> out;
    for (std::size_t w = 0; w < walkers; ++w)
        out.push_back({x + size * (static_cast<double>(random.below(2001)) / 1000.0 - 1), y + size * (static_cast<double>(random.below(2001)) / 1000.0 - 1)});
    return out;
}

// Draws uniform over a box, as an archive of prior draws.
std::vector<std::vector<double>> boxDraws(std::size_t n, double low, double high, unsigned seed) {
    test::Lcg random{seed};
    std::vector<std::vector<double>> out;
    for (std::size_t k = 0; k < n; ++k)
        out.push_back({low + (high - low) * static_cast<double>(random.below(100001)) / 100000.0,
                       low + (high - low) * static_cast<double>(random.below(100001)) / 100000.0});
    return out;
}

template <typename F>
LogDensityBatch batch(F f) {
    return [f](const std::vector<std::vector<double>>& points, std::vector<double>& out) {
        out.clear();
        for (const auto& p : points) out.push_back(f(p[0], p[1]));
    };
}

}  // namespace

TEST(ChainConvergence, RHatFlagsChainsThatHaveNotMixed) {
    test::Lcg random{3};
    auto normal = [&] {  // a sum of twelve uniforms: near enough a standard normal
        double s = -6;
        for (int k = 0; k < 12; ++k) s += static_cast<double>(random.below(1000001)) / 1000000.0;
        return s;
    };
    std::vector<std::vector<double>> mixed(4), stuck(4), drifting(4);
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < 400; ++i) {
            mixed[c].push_back(normal());
            stuck[c].push_back(normal() + (c < 2 ? 0 : 3));  // two chains in another place
            drifting[c].push_back(normal() + i / 100.0);     // each chain still on its way
        }
    EXPECT_LT(splitRHat(mixed), 1.02);
    EXPECT_GT(splitRHat(stuck), 1.1);
    EXPECT_GT(splitRHat(drifting), 1.1);  // the split halves catch what whole chains hide
    EXPECT_TRUE(std::isnan(splitRHat({{1, 2, 3}, {1, 2, 3}})));
}

TEST(Posterior, Ar1LikelihoodAsWorkedByHand) {
    // Chronology and index equal: every error 0, so only the variances
    // speak. Years 1-3 and 5-6 form two runs, each starting from the
    // stationary variance s^2 / (1 - phi^2): with s = 0.5, phi = 0.6,
    // ll = -1/2 (5 log 2 pi + 2 log(0.25 / 0.64) + 3 log 0.25).
    const std::vector<double> x{0, 1, 3, 2, 9, 5, 4};
    const YearMask years{0, 1, 1, 1, 0, 1, 1};
    const double expected = -0.5 * (5 * std::log(2 * M_PI) + 2 * std::log(0.25 / 0.64) + 3 * std::log(0.25));
    EXPECT_NEAR(ar1LogLikelihood(x, x, years, 0.5, 0.6), expected, 1e-12);
    // A constant index has no likelihood.
    EXPECT_EQ(ar1LogLikelihood(std::vector<double>(7, 1.0), x, years, 0.5, 0.6), -std::numeric_limits<double>::infinity());
}

TEST(DreamZs, RecoversACorrelatedGaussianAndTheBanana) {
    // 16 chains in a small ball away from the mode, an archive of draws
    // over a wide box, as from a flat prior.
    DreamSettings s;
    s.generations = 3000;
    const double rho = 0.8;
    auto gaussian = batch([&](double x, double y) {
        const double u = x - 1, v = (y + 2) / 2;
        return -(u * u - 2 * rho * u * v + v * v) / (2 * (1 - rho * rho));
    });
    const EnsembleChain c = dreamZs(gaussian, ball(16, 5, 5, 0.1, 1), boxDraws(40, -10, 10, 2), s, 7);
    const Moments m = momentsOf(c, 1000);
    EXPECT_NEAR(m.mean[0], 1, 0.1);
    EXPECT_NEAR(m.mean[1], -2, 0.2);
    EXPECT_NEAR(m.cov[0][0], 1, 0.1);
    EXPECT_NEAR(m.cov[1][1], 4, 0.4);
    EXPECT_NEAR(m.cov[0][1], rho * 2, 0.16);
    EXPECT_GT(c.acceptance, 0.15);
    EXPECT_LT(largestRHat(c, 1000), 1.05);
    DreamSettings few;
    few.generations = 50;
    EXPECT_EQ(dreamZs(gaussian, ball(16, 5, 5, 0.1, 1), boxDraws(40, -10, 10, 2), few, 7).points.back(),
              dreamZs(gaussian, ball(16, 5, 5, 0.1, 1), boxDraws(40, -10, 10, 2), few, 7).points.back());

    // The second coordinate held at -2 + 2 = 0: the first samples its
    // conditional, N(1 + rho (2 / 2), 1 - rho^2), and the held one never moves.
    DreamSettings held = s;
    held.held = {0, 1};
    std::vector<std::vector<double>> onLine = ball(16, 5, 0, 0.1, 1), archive = boxDraws(40, -10, 10, 2);
    for (auto& p : onLine) p[1] = 0;
    for (auto& p : archive) p[1] = 0;
    const EnsembleChain h = dreamZs(gaussian, onLine, archive, held, 7);
    const Moments hm = momentsOf(h, 1000);
    EXPECT_NEAR(hm.mean[0], 1 + rho, 0.05);
    EXPECT_NEAR(hm.cov[0][0], 1 - rho * rho, 0.05);
    EXPECT_EQ(hm.mean[1], 0);
    EXPECT_EQ(hm.cov[1][1], 0);
    EXPECT_LT(largestRHat(h, 1000), 1.05);  // a coordinate that never moves has mixed

    const double b = 0.03;  // x1 ~ N(0, 100), x2 = y + b (x1^2 - 100), y ~ N(0, 1): var x2 = 1 + 2 b^2 100^2
    auto banana = batch([&](double x1, double x2) {
        const double y = x2 - b * (x1 * x1 - 100);
        return -x1 * x1 / 200 - y * y / 2;
    });
    s.generations = 6000;
    const EnsembleChain d = dreamZs(banana, ball(16, 0, 0, 1, 3), boxDraws(40, -30, 30, 4), s, 11);
    const Moments n = momentsOf(d, 2000);
    EXPECT_NEAR(n.mean[0], 0, 1.5);
    EXPECT_NEAR(n.mean[1], 0, 0.8);
    EXPECT_NEAR(n.cov[0][0], 100, 20);
    EXPECT_NEAR(n.cov[1][1], 19, 6);
}

TEST(DreamZs, CrossesBetweenModesAndRHatFlagsChainsThatCannot) {
    // Two equal modes 20 apart, every chain started in the left one: the
    // archive's differences and the unit jumps carry chains across, so
    // about half the draws end in each mode and R-hat says the chains
    // mixed (a stretch of walkers that span only the left mode stays there).
    auto twoModes = [](double x, double y) {
        const double a = -((x + 10) * (x + 10) + y * y) / 2, b = -((x - 10) * (x - 10) + y * y) / 2;
        return std::max(a, b) + std::log1p(std::exp(-std::fabs(a - b)));
    };
    DreamSettings s;
    s.generations = 4000;
    const EnsembleChain c = dreamZs(batch(twoModes), ball(16, -10, 0, 0.5, 4), boxDraws(60, -20, 20, 5), s, 9);
    double right = 0, all = 0;
    for (std::size_t i = 1000; i < c.points.size(); ++i)
        for (const auto& p : c.points[i]) right += p[0] > 0, ++all;
    EXPECT_NEAR(right / all, 0.5, 0.1);
    EXPECT_LT(largestRHat(c, 1000), 1.1);

    // Narrow modes, chains on both sides, and neither unit jumps, snooker
    // moves nor sums of pairs: every difference between the sides is
    // stretched past the other mode, so no chain crosses, and R-hat says so.
    auto narrow = [](double x, double y) {
        const double a = -((x + 10) * (x + 10) + y * y) / 0.18, b = -((x - 10) * (x - 10) + y * y) / 0.18;
        return std::max(a, b) + std::log1p(std::exp(-std::fabs(a - b)));
    };
    DreamSettings local;
    local.generations = 600;
    local.unitJump = 0, local.snooker = 0, local.pairsMost = 1;
    std::vector<std::vector<double>> start = ball(16, -10, 0, 0.3, 6), rightBall = ball(16, 10, 0, 0.3, 7);
    for (std::size_t w = 0; w < 16; w += 2) start[w] = rightBall[w];
    const EnsembleChain stuck = dreamZs(batch(narrow), start, boxDraws(40, -20, 20, 8), local, 3);
    EXPECT_GT(largestRHat(stuck, 100), 1.5);
}

TEST(DreamZs, RefusesTooFewChainsTooSmallAnArchiveOrNothingToMove) {
    auto gaussian = batch([](double x, double y) { return -(x * x + y * y) / 2; });
    const DreamSettings s;
    EXPECT_THROW(dreamZs(gaussian, ball(16, 0, 0, 1, 1), boxDraws(2, 0, 1, 1), s, 1), std::invalid_argument);
    EXPECT_THROW(dreamZs(gaussian, ball(1, 0, 0, 1, 1), boxDraws(40, 0, 1, 1), s, 1), std::invalid_argument);
    DreamSettings none = s;
    none.held = {1, 1};
    EXPECT_THROW(dreamZs(gaussian, ball(16, 0, 0, 1, 1), boxDraws(40, 0, 1, 1), none, 1), std::invalid_argument);
}
