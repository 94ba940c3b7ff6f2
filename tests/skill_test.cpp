// The calibration's skill statistics against hand-worked examples, closed
// forms and published tables, and the blocks of the cross-validation.
#include <gtest/gtest.h>

#include <cmath>

#include "calibrate/cross_validation.hpp"
#include "calibrate/skill.hpp"
#include "platform/run_state.hpp"

using namespace arbolab;

namespace {

// The normal distribution's upper 5 % point, written out rather than taken
// from the code under test.
constexpr double Z5 = 1.6448536269514722;

// Seven years: 2000 belongs to neither period, 2001-2003 are the
// calibration years, 2004-2006 the verification years.
//
//   year   2000  2001 2002 2003  2004 2005 2006
//   index x   5     1    2    3     2    4    3   (ANOTHER_GR_MIDDLE)
//   chron y   0     2    3    5     4    6    4   (GR_INI)
//
// Least squares over 2001-2003: mean x = 2, mean y = 10/3,
//   Sxy = (-1)(-4/3) + 0 + (1)(5/3) = 3, Sxx = 2, so b = 3/2, a = 10/3 - 3 = 1/3.
// Verification predictions a + b x: 10/3, 19/3, 29/6;
//   residuals 2/3, -1/3, -5/6; SSE = 4/9 + 1/9 + 25/36 = 5/4.
// RE: deviations from the calibration mean 10/3: 2/3, 8/3, 2/3; SS = 8;
//   RE = 1 - (5/4)/8 = 27/32.
// CE: deviations from the verification mean 14/3: -2/3, 4/3, -2/3; SS = 8/3;
//   CE = 1 - (5/4)/(8/3) = 17/32.
// A line fitted on the verification years instead (y = x + 5/3) would leave
// SSE = 2/3 and RE = 11/12; one fitted on every year, other numbers again.
// r over 2001-2003: Syy = 14/3, r = 3 / sqrt(2 * 14/3) = sqrt(27/28);
// over 2004-2006: Sxy = 2, Sxx = 2, Syy = 8/3, r = 2 / sqrt(16/3) = sqrt(3)/2.
RunState handWorkedRun() {
    RunState st;
    const int years[] = {2000, 2001, 2002, 2003, 2004, 2005, 2006};
    const double x[] = {5, 1, 2, 3, 2, 4, 3}, y[] = {0, 2, 3, 5, 4, 6, 4};
    st.NUM = 7;
    st.BEGYEAR = 2000;
    st.ENDYEAR = 2006;
    for (int i = 1; i <= st.NUM; ++i) {
        st.YEARS_ARRAY[i] = years[i - 1];
        st.ANOTHER_GR_MIDDLE[i] = x[i - 1];
        st.GR_MIDDLE[i] = 2 * x[i - 1];  // the run's other scaling of the index: r does not see it
        st.GR_INI[i] = y[i - 1];
    }
    return st;
}

}  // namespace

TEST(Skill, StatisticsOfARunByHand) {
    const RunState st = handWorkedRun();
    const SetStatistics s = statisticsOf(st, {2001, 2003}, YearRange{2004, 2006});
    EXPECT_NEAR(s.calibration.r, std::sqrt(27.0 / 28), 1e-12);
    EXPECT_NEAR(s.verification.r, std::sqrt(3.0) / 2, 1e-12);
    EXPECT_EQ(s.calibration.years, 3);
    EXPECT_EQ(s.verification.years, 3);
    EXPECT_EQ(s.whole.years, 7);
    EXPECT_NEAR(s.RE, 27.0 / 32, 1e-12);
    EXPECT_NEAR(s.CE, 17.0 / 32, 1e-12);

    // Without verification years, or with too little to fit, there is no skill to state.
    const SetStatistics none = statisticsOf(st, {2001, 2006}, std::nullopt);
    EXPECT_TRUE(std::isnan(none.RE) && std::isnan(none.CE) && std::isnan(none.verification.r));
    EXPECT_TRUE(std::isnan(statisticsOf(st, {2001, 2001}, YearRange{2004, 2006}).RE));  // one calibration year
    EXPECT_TRUE(std::isnan(statisticsOf(st, {2001, 2003}, YearRange{2006, 2006}).CE));  // one verification year
}

// The overfitting test's verdict flips exactly where the closed form says, so
// a wrong count of years or a wrong variance moves the flip past one of the
// two probes on either side.
TEST(Skill, FisherZTestFlipsAtItsClosedFormThreshold) {
    EXPECT_NEAR(fisherZ(0.5), 0.5 * std::log(3.0), 1e-15);
    EXPECT_TRUE(std::isfinite(fisherZ(1.0)) && std::isfinite(fisherZ(-1.0)));

    // Two independent correlations, calibration r = 0.9 over 25 years and
    // verification over 13: z(0.9) = ln(19)/2 = 1.4722195, standard error
    // sqrt(1/22 + 1/10) = 0.3813850, threshold tanh(1.4722195 - 0.6273226) = 0.6883941.
    // Both periods counted as 25 years would put it at 0.7514, both as 13 at
    // 0.6271, n - 2 in place of n - 3 at 0.7010.
    const double independent = std::tanh(std::atanh(0.9) - Z5 * std::sqrt(1.0 / 22 + 1.0 / 10));
    EXPECT_NEAR(independent, 0.6883941, 1e-7);
    EXPECT_TRUE(verificationSignificantlyBelow(0.9, 25, independent - 0.005, 13));
    EXPECT_FALSE(verificationSignificantlyBelow(0.9, 25, independent + 0.005, 13));
    EXPECT_FALSE(verificationSignificantlyBelow(independent - 0.005, 13, 0.9, 25));  // a better verification is no overfit
}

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
    EXPECT_NEAR(correlationP(criticalCorrelation(25), 25), 0.05, 1e-9);
    EXPECT_NEAR(correlationP(-0.5, 10), correlationP(0.5, 10), 1e-15);
    EXPECT_TRUE(std::isnan(correlationP(std::nan(""), 25)));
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
