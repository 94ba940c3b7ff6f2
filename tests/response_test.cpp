/*
 * Checks DAYLENGTH, whose values are relative to the largest in the series, and the response
 * function TFUNC_PRO at its corners, on its slopes and with its limits out of order.
 */
#include <gtest/gtest.h>

#include "model/response.hpp"

using namespace arbolab;

TEST(Daylength, SolarExamples) {
    ARRAY366 dl;
    DAYLENGTH(0, 365, dl);  // equator: the equinox is the sunniest day
    EXPECT_EQ(dl[80], 1.0);

    DAYLENGTH(52, 365, dl);
    EXPECT_EQ(dl[170], 1.0);
    EXPECT_NEAR(dl[1], 0.147, 0.001);
    EXPECT_NEAR(dl[80], 0.536, 0.001);

    DAYLENGTH(80, 365, dl);  // polar night on day 1
    EXPECT_EQ(dl[1], 0.0);
    EXPECT_EQ(dl[170], 1.0);

    DAYLENGTH(-40, 365, dl);
    EXPECT_EQ(dl[350], 1.0);
    EXPECT_NEAR(dl[172], 0.30, 0.01);
}

TEST(Daylength, LeavesLaterDaysAndNeverDividesByZero) {
    ARRAY366 dl;
    dl.fill(7);
    DAYLENGTH(52, 100, dl);
    EXPECT_EQ(dl[101], 7.0);
    // Each day is zero here, so scaling by the series maximum would divide zero by zero; the
    // resulting NaN would fail the comparison with 0.
    DAYLENGTH(89.9, 20, dl);  // only polar night in the series
    for (int i = 1; i <= 20; ++i) EXPECT_EQ(dl[i], 0.0);
}

TEST(ResponseFunction, TrapezoidStepAndDisorder) {
    // The slopes are linear: 7.5 gives (7.5 - 5) / (10 - 5) = 0.5, and 25 gives (30 - 25) / (30 -
    // 20) = 0.5.
    const double inputs[] = {5, 7.5, 10, 20, 25, 30, 35, -3};
    const double expected[] = {0, 0.5, 1, 1, 0.5, 0, 0, 0};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(TFUNC_PRO(inputs[i], 5, 10, 20, 30), expected[i]) << inputs[i];
    EXPECT_EQ(TFUNC_PRO(5, 5, 5, 20, 30), 0.0);     // a step at A1
    EXPECT_EQ(TFUNC_PRO(5.001, 5, 5, 20, 30), 1.0);
    for (double x = -5; x <= 40; x += 0.5) {         // out of order: still in 0..1
        double r = TFUNC_PRO(x, 20, 10, 30, 5);
        EXPECT_GE(r, 0.0);
        EXPECT_LE(r, 1.0);
    }
    EXPECT_EQ(MAX(2, 2), 2.0);
    EXPECT_EQ(MIN1(2, 2), 2.0);
}
