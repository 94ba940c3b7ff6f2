// Elementary effects and Sobol' indices against models whose answers are
// known in closed form, and on a site, the parameters that cannot act.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>

#include "platform/errors.hpp"
#include "scenario/morris.hpp"
#include "scenario/scenario_figures.hpp"
#include "scenario/sensitivity.hpp"

namespace arbolab {
namespace {

std::vector<std::vector<double>> evaluate(const std::vector<std::vector<double>>& points, const UnitModel& f) {
    std::vector<std::vector<double>> v;
    for (const auto& p : points) v.push_back(f(p));
    return v;
}

std::vector<std::size_t> ranking(const std::vector<double>& v) {
    std::vector<std::size_t> order(v.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return v[a] > v[b]; });
    return order;
}

TEST(Morris, ALinearModelGivesItsCoefficientsExactly) {
    // f = 3 x0 - 5 x1 + 0.5 x2 + 0 x3: every elementary effect is the
    // coefficient, so mu is it, mu* its size and sigma 0; a discrete input
    // (x1 on 11 positions) the same.
    const UnitInputs in{{0, 10, 0, 4}};
    const auto design = radialDesign(in, 15, 7);
    ASSERT_EQ(design.size(), 15u * 5);
    const auto values = evaluate(design, [](const std::vector<double>& x) { return std::vector<double>{3 * x[0] - 5 * x[1] + 0.5 * x[2]}; });
    const MorrisEffects e = morrisEffects(design, values, 4);
    const double coefficients[] = {3, -5, 0.5, 0};
    for (int j = 0; j < 4; ++j) {
        EXPECT_NEAR(e.mu[0][j], coefficients[j], 1e-9);
        EXPECT_NEAR(e.muStar[0][j], std::fabs(coefficients[j]), 1e-9);
        EXPECT_NEAR(e.sigma[0][j], 0, 1e-9);
    }
    for (std::size_t p = 0; p < design.size(); ++p) {
        EXPECT_DOUBLE_EQ(design[p][1] * 10, std::round(design[p][1] * 10)) << "a discrete input on its positions";
        if (p % 5 == 2) {
            EXPECT_NE(design[p][1], design[p - 2][1]) << "a discrete step is never zero";
        }
    }
}

TEST(Morris, RanksTheInputsOfSobolsGFunction) {
    // The g function (Saltelli & Sobol' 1995): a product of
    // (|4 x - 2| + a) / (1 + a); the smaller a, the more the input matters.
    // With a = 0, 1, 4.5, 9, 99 the importance falls in that order.
    const double a[] = {0, 1, 4.5, 9, 99};
    const UnitModel g = [&](const std::vector<double>& x) {
        double y = 1;
        for (int j = 0; j < 5; ++j) y *= (std::fabs(4 * x[j] - 2) + a[j]) / (1 + a[j]);
        return std::vector<double>{y};
    };
    const UnitInputs in{{0, 0, 0, 0, 0}};
    const auto design = radialDesign(in, 40, 11);
    const MorrisEffects e = morrisEffects(design, evaluate(design, g), 5);
    EXPECT_EQ(ranking(e.muStar[0]), (std::vector<std::size_t>{0, 1, 2, 3, 4}));
}

TEST(Sobol, IndicesOfTheIshigamiFunctionAsInClosedForm) {
    // Ishigami & Homma (1990), a = 7, b = 0.1, inputs on [-pi, pi]: first
    // order 0.3139, 0.4424, 0; total 0.5576, 0.4424, 0.2437 (from its
    // variance decomposition, e.g. Saltelli et al. 2008, ch. 4).
    const UnitModel f = [](const std::vector<double>& u) {
        const double x1 = M_PI * (2 * u[0] - 1), x2 = M_PI * (2 * u[1] - 1), x3 = M_PI * (2 * u[2] - 1);
        return std::vector<double>{std::sin(x1) + 7 * std::sin(x2) * std::sin(x2) + 0.1 * std::pow(x3, 4) * std::sin(x1)};
    };
    const int N = 20000;
    const UnitInputs in{{0, 0, 0}};
    const SobolIndices s = sobolIndices(evaluate(sobolDesign(in, N, 3), f), N, 3);
    const double first[] = {0.3139, 0.4424, 0}, total[] = {0.5576, 0.4424, 0.2437};
    for (int j = 0; j < 3; ++j) {
        EXPECT_NEAR(s.first[0][j], first[j], 0.03) << j;
        EXPECT_NEAR(s.total[0][j], total[j], 0.03) << j;
    }
}

const std::string SAMPLE = std::string(ARBOLAB_SOURCE) + "/data/sample/";

TEST(Sensitivity, SoilThawParametersDoNothingWithoutSoilMelting) {
    // Without "Soil Melting" the root zone is thawed all year and Tm, Sm1
    // and Sm2 are never read: every effect of theirs is 0, exactly. With
    // it they act.
    const PreparedSite site = prepareSite({SAMPLE + "sample.par", SAMPLE + "site1950.cli", SAMPLE + "sample.crn", "55.0", "1999"}, {});
    SensitivitySettings s;
    s.keys = {"P1", "P7", "P8", "P9", "P22"};
    s.trajectories = 6;
    s.range = 0.2;
    s.threads = 2;
    const SensitivityResult off = siteSensitivity(site, s);
    ASSERT_EQ(off.keys.size(), 5u);
    const auto at = [&](const std::string& key) {
        return static_cast<std::size_t>(std::find(off.keys.begin(), off.keys.end(), key) - off.keys.begin());
    };
    EXPECT_EQ(off.runs, 6 * 6);
    for (std::size_t o = 0; o < SENSITIVITY_OUTPUTS.size(); ++o) {
        for (const char* key : {"P7", "P8", "P9"}) EXPECT_EQ(off.morris.muStar[o][at(key)], 0) << SENSITIVITY_OUTPUTS[o] << " " << key;
        EXPECT_GT(off.morris.muStar[o][at("P22")], 0) << "Tbeg acts on " << SENSITIVITY_OUTPUTS[o];
    }
    // The figure: a bar per parameter and output.
    const Figure figure = sensitivityFigure(off);
    EXPECT_EQ(figure.boxes.size(), 3 * off.keys.size());
    s.soilMelting = true;
    const SensitivityResult on = siteSensitivity(site, s);
    EXPECT_GT(on.morris.muStar[0][at("P7")] + on.morris.muStar[0][at("P8")] + on.morris.muStar[0][at("P9")], 0);
    s.keys = {"P6"};
    EXPECT_THROW(siteSensitivity(site, s), InputError);
}

TEST(Sensitivity, TheLockstepRunsGiveThePlainRunsFiguresToTheLastBit) {
    // 37 points (four full batches of eight and a part), over whole spans
    // (many sets grow in no year) and near the site's set, with and without
    // soil thawing and mean rates.
    const PreparedSite site = prepareSite({SAMPLE + "sample.par", SAMPLE + "site1950.cli", SAMPLE + "sample.crn", "55.0", "1999"}, {});
    UnitRandom random(5);
    std::vector<std::vector<double>> points(37, std::vector<double>(21));
    for (auto& p : points)
        for (double& u : p) u = random.next();
    for (const double range : {1.0, 0.1})
        for (const bool thaw : {false, true}) {
            SensitivitySettings s;
            s.range = range;
            s.soilMelting = thaw;
            s.meanRates = thaw;
            s.tuned = {{"P13", 400}};
            s.threads = 2;
            const auto lockstep = sensitivityValues(site, s, points);
            s.lockstep = false;
            const auto plain = sensitivityValues(site, s, points);
            int defined = 0;
            for (std::size_t i = 0; i < points.size(); ++i)
                for (std::size_t o = 0; o < 3; ++o) {
                    if (std::isnan(plain[i][o])) {
                        EXPECT_TRUE(std::isnan(lockstep[i][o])) << i << " " << o;
                        continue;
                    }
                    ++defined;
                    EXPECT_EQ(lockstep[i][o], plain[i][o]) << "point " << i << ", output " << SENSITIVITY_OUTPUTS[o];
                }
            EXPECT_GT(defined, 30);
        }
}

}  // namespace
}  // namespace arbolab
