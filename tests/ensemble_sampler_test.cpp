// The ensemble sampler against targets whose moments are known in closed
// form (a correlated Gaussian; the twisted "banana" Gaussian of Haario,
// Saksman & Tamminen 1999), R-hat against chains that have and have not
// mixed, and the posterior's likelihood worked by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "calibrate/ensemble_sampler.hpp"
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

template <typename F>
LogDensityBatch batch(F f) {
    return [f](const std::vector<std::vector<double>>& points, std::vector<double>& out) {
        out.clear();
        for (const auto& p : points) out.push_back(f(p[0], p[1]));
    };
}

}  // namespace

TEST(EnsembleSampler, RecoversACorrelatedGaussiansMeanAndCovariance) {
    // Mean (1, -2), deviations 1 and 2, correlation 0.8: an elongated target
    // the affine-invariant move samples as easily as a round one.
    const double s1 = 1, s2 = 2, rho = 0.8;
    auto logp = batch([&](double x, double y) {
        const double u = (x - 1) / s1, v = (y + 2) / s2;
        return -(u * u - 2 * rho * u * v + v * v) / (2 * (1 - rho * rho));
    });
    const EnsembleChain c = ensembleSample(logp, ball(32, 5, 5, 0.1, 1), 3000, 7);
    const Moments m = momentsOf(c, 500);
    EXPECT_NEAR(m.mean[0], 1, 0.1);
    EXPECT_NEAR(m.mean[1], -2, 0.2);
    EXPECT_NEAR(m.cov[0][0], 1, 0.1);
    EXPECT_NEAR(m.cov[1][1], 4, 0.4);
    EXPECT_NEAR(m.cov[0][1], rho * s1 * s2, 0.16);
    EXPECT_GT(c.acceptance, 0.2);
    EXPECT_LT(largestRHat(c, 500), 1.05);
    // The same seed, the same chain.
    EXPECT_EQ(ensembleSample(logp, ball(32, 5, 5, 0.1, 1), 50, 7).points.back(),
              ensembleSample(logp, ball(32, 5, 5, 0.1, 1), 50, 7).points.back());
}

TEST(EnsembleSampler, RecoversTheBanana) {
    // x1 ~ N(0, 100), x2 = y + b (x1^2 - 100) with y ~ N(0, 1): E x2 = 0,
    // var x1 = 100, var x2 = 1 + 2 b^2 100^2 (19 for b = 0.03).
    const double b = 0.03;
    auto logp = batch([&](double x1, double x2) {
        const double y = x2 - b * (x1 * x1 - 100);
        return -x1 * x1 / 200 - y * y / 2;
    });
    const EnsembleChain c = ensembleSample(logp, ball(64, 0, 0, 1, 2), 4000, 11);
    const Moments m = momentsOf(c, 1000);
    EXPECT_NEAR(m.mean[0], 0, 1.5);
    EXPECT_NEAR(m.mean[1], 0, 0.8);
    EXPECT_NEAR(m.cov[0][0], 100, 20);
    EXPECT_NEAR(m.cov[1][1], 19, 6);
}

TEST(EnsembleSampler, RHatFlagsChainsThatHaveNotMixed) {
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

    // The sampler on two modes far apart, half the walkers started in each:
    // no walker crosses, and R-hat says so.
    auto twoModes = batch([](double x, double y) {
        const double a = -((x + 10) * (x + 10) + y * y) / 2, b = -((x - 10) * (x - 10) + y * y) / 2;
        return std::max(a, b) + std::log1p(std::exp(-std::fabs(a - b)));
    });
    std::vector<std::vector<double>> start = ball(16, -10, 0, 0.5, 4), right = ball(16, 10, 0, 0.5, 5);
    for (std::size_t w = 0; w < 16; w += 2) start[w] = right[w];  // alternate, so both halves of the ensemble hold both modes
    const EnsembleChain c = ensembleSample(twoModes, start, 600, 9);
    EXPECT_GT(largestRHat(c, 100), 1.5);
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
