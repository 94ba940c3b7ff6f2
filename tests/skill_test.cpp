// RE, CE and the significance tests of a calibration against an example
// worked by hand, and against the closed forms of Fisher's z.
#include <gtest/gtest.h>

#include <cmath>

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

TEST(Skill, ReductionOfErrorAndCoefficientOfEfficiencyByHand) {
    const RunState st = handWorkedRun();
    const auto [re, ce] = reductionOfError(st, {2001, 2003}, {2004, 2006});
    EXPECT_NEAR(re, 27.0 / 32, 1e-12);
    EXPECT_NEAR(ce, 17.0 / 32, 1e-12);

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
    EXPECT_TRUE(std::isnan(reductionOfError(st, {2001, 2001}, {2004, 2006}).first));  // one calibration year
    EXPECT_TRUE(std::isnan(reductionOfError(st, {2001, 2003}, {2006, 2006}).second));  // one verification year
}

// The tests' verdicts flip exactly where the closed forms say, so a wrong
// count of years or a wrong variance moves the flip past one of the two
// probes on either side.
TEST(Skill, FisherZTestsFlipAtTheirClosedFormThresholds) {
    EXPECT_NEAR(fisherZ(0.5), 0.5 * std::log(3.0), 1e-15);
    EXPECT_TRUE(std::isfinite(fisherZ(1.0)) && std::isfinite(fisherZ(-1.0)));

    // Two correlations over the same n = 30 years: z(0.8) = ln(9)/2 = 1.0986123,
    // the standard error of the difference sqrt(2/27) = 0.2721655, so r is
    // significantly below 0.8 under tanh(1.0986123 - 1.6448536 * 0.2721655) = 0.5723023.
    // With n = 29 the threshold would be 0.5665, with n = 31 0.5777, with a
    // variance of 1/(n - 3) 0.653.
    const double same = std::tanh(std::atanh(0.8) - Z5 * std::sqrt(2.0 / 27));
    EXPECT_NEAR(same, 0.5723023, 1e-7);
    EXPECT_TRUE(significantlyBelow(same - 0.002, 0.8, 30));
    EXPECT_FALSE(significantlyBelow(same + 0.002, 0.8, 30));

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
