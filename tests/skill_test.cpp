// The calibration's skill statistics against hand-worked examples and
// published tables, and the blocks of the cross-validation.
#include <gtest/gtest.h>

#include <cmath>

#include "calibrate/cross_validation.hpp"
#include "calibrate/skill.hpp"

using namespace arbolab;

TEST(Skill, ReductionOfErrorAndCoefficientOfEfficiencyByHand) {
    // Entry 0 is unused, as the run's years count from 1. Calibration
    // years x 1 2 3, y 2 4 5: the least-squares line y = 2/3 + 1.5 x.
    // Verification years x 4 5, y 7 6: predicted 20/3 and 49/6, squared
    // errors 1/9 + 169/36 = 173/36. Around the calibration mean 11/3:
    // 100/9 + 49/9 = 149/9, so RE = 1 - (173/36)/(149/9) = 423/596. Around
    // the verification mean 6.5: 1/2, so CE = 1 - 173/18 = -155/18.
    const std::vector<double> x{0, 1, 2, 3, 4, 5}, y{0, 2, 4, 5, 7, 6};
    const std::vector<char> cal{0, 1, 1, 1, 0, 0}, ver{0, 0, 0, 0, 1, 1};
    const ReductionOfError e = reductionOfError(x, y, cal, ver);
    EXPECT_NEAR(e.RE, 423.0 / 596, 1e-12);
    EXPECT_NEAR(e.CE, -155.0 / 18, 1e-12);
    // The index rescaled: any positive scale and offset of x gives the same.
    std::vector<double> scaled;
    for (double v : x) scaled.push_back(3 * v + 10);
    EXPECT_NEAR(reductionOfError(scaled, y, cal, ver).RE, 423.0 / 596, 1e-12);
    // Undefined where a period has fewer than two years or x is constant there.
    EXPECT_TRUE(std::isnan(reductionOfError(x, y, cal, {0, 0, 0, 0, 1, 0}).RE));
    EXPECT_TRUE(std::isnan(reductionOfError({0, 1, 1, 1, 4, 5}, y, cal, ver).CE));
}

TEST(Skill, DependentCorrelationsByHand) {
    // Meng, Rosenthal & Rubin (1992) with r1 0.5, r2 0.3, rx 0.6, n 40:
    // z1 = atanh 0.5 = 0.549306, z2 = atanh 0.3 = 0.309520, the mean
    // square 0.17, f = 0.4 / 1.66 = 0.240964, h = (1 - 0.040964) / 0.83 =
    // 1.155465, Z = 0.239786 * sqrt(37 / (0.8 * 1.155465)) = 1.517058.
    EXPECT_NEAR(dependentCorrelationZ(0.5, 0.3, 0.6, 40), 1.517058, 1e-6);
    EXPECT_NEAR(dependentCorrelationZ(0.3, 0.5, 0.6, 40), -1.517058, 1e-6);
    // Independent series need a larger difference than agreeing ones.
    EXPECT_LT(dependentCorrelationZ(0.5, 0.3, 0.0, 40), dependentCorrelationZ(0.5, 0.3, 0.9, 40));
    EXPECT_FALSE(significantlyBelow(0.3, 0.5, 0.6, 40));  // Z 1.517 < 1.645
    EXPECT_TRUE(significantlyBelow(0.3, 0.5, 0.8, 40));
    EXPECT_NEAR(upperNormalP(1.6448536269514722), 0.05, 1e-12);
}

TEST(Skill, SignificanceOfROverNYears) {
    // Critical values of r, two-sided 5 %, from the published tables
    // (Fisher & Yates): 0.396 for 23 degrees of freedom, 0.273 for 50.
    EXPECT_NEAR(criticalCorrelation(25), 0.396, 0.0005);
    EXPECT_NEAR(criticalCorrelation(52), 0.273, 0.0005);
    EXPECT_NEAR(correlationPValue(criticalCorrelation(25), 25), 0.05, 1e-9);
    EXPECT_NEAR(correlationPValue(-0.5, 10), correlationPValue(0.5, 10), 1e-15);
    EXPECT_TRUE(std::isnan(correlationPValue(std::nan(""), 25)));
}

TEST(CrossValidation, FoldsAreContiguousBlocksOfTheCalibrationYears) {
    // 13 calibration years among 16 (the first three are not): blocks of 2, 3, 2, 3, 3 in order.
    YearMask cal(17, 1);
    cal[0] = cal[1] = cal[2] = cal[3] = 0;
    const std::vector<YearMask> folds = foldsOf(cal, 5);
    ASSERT_EQ(folds.size(), 5u);
    std::vector<int> owner(17, -1);
    for (int f = 0; f < 5; ++f)
        for (std::size_t i = 0; i < 17; ++i)
            if (folds[static_cast<std::size_t>(f)][i]) {
                EXPECT_EQ(owner[i], -1) << "year " << i << " in two folds";
                owner[i] = f;
            }
    const std::vector<int> expected{-1, -1, -1, -1, 0, 0, 1, 1, 1, 2, 2, 3, 3, 3, 4, 4, 4};
    EXPECT_EQ(owner, expected);
}
