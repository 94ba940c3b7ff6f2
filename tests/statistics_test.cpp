#include <gtest/gtest.h>

#include <cmath>

#include "platform/errors.hpp"
#include "platform/sample_statistics.hpp"
#include "plots/statistics.hpp"
#include "platform/run_state.hpp"

using namespace arbolab;

namespace {
REAL100 series(std::initializer_list<double> v) {
    REAL100 s;
    int i = 1;
    for (double x : v) s[i++] = x;
    return s;
}
}  // namespace

TEST(AgreementStatistics, LabelTexts) {
    struct Case {
        double value;
        char sep;
        const char* text;
    };
    const Case cases[] = {{-0.123456, '.', "-0.12"}, {0.98765, '.', "0.987"}, {1, '.', "1"},
                          {66.66666666666667, '.', "66.66"}, {0.0000034, '.', "3.4E-"},
                          {0.5, ',', "0,5"}, {std::nan(""), '.', "undefined"}};
    for (const Case& c : cases) EXPECT_EQ(statisticText(c.value, c.sep), c.text) << c.value;
}

TEST(AgreementStatistics, CorrelationSynchronicityAndColours) {
    RunState st;
    REAL100 a = series({1, 2, 3, 2, 5, 4, 6, 7, 6, 8});
    StatLabel c = CORRELATION(st, 10, a, a, st.C_COEF);
    EXPECT_EQ(c.caption, "1");
    EXPECT_EQ(c.colour, clGreen);
    StatLabel s = SYNCHRONICITY(st, 10, a, a, st.SYNCH);
    EXPECT_EQ(st.SYNCH, 90.0);
    EXPECT_EQ(s.caption, "90%");
    // The same figures again: black; a worse one: red.
    EXPECT_EQ(CORRELATION(st, 10, a, a, st.C_COEF).colour, clBlack);
    REAL100 b = series({2, 1, 3, 2, 5, 4, 6, 7, 6, 8});
    EXPECT_EQ(CORRELATION(st, 10, a, b, st.C_COEF).colour, clRed);
    EXPECT_EQ(st.OLD_COEF, st.C_COEF);

    EXPECT_EQ(synchronicityPercent(3, series({1, 2, 1}), series({5, 6, 4})), 2.0 / 3 * 100);
    EXPECT_EQ(SYNCHRONICITY(st, 3, series({1, 2, 1}), series({5, 6, 4}), st.SYNCH).caption, "66.66%");
    // Unchanged counts as a rise: with a rise it agrees, with a fall it does not.
    EXPECT_EQ(synchronicityPercent(2, series({1, 1}), series({1, 2})), 50.0);
    EXPECT_EQ(synchronicityPercent(2, series({1, 1}), series({2, 1})), 0.0);

    RunState fresh;  // a constant series: undefined, shown as such, old value kept
    StatLabel u = CORRELATION(fresh, 3, series({1, 1, 1}), series({1, 2, 3}), fresh.C_COEF);
    EXPECT_EQ(u.caption, "undefined");
    EXPECT_EQ(u.colour, clBlack);
    EXPECT_EQ(fresh.OLD_COEF, 0.0);
}

TEST(AgreementStatistics, NormalisationAndStandardisation) {
    RunState st;
    REAL100 gr = series({2, 4, 6}), index;
    double mean = 0;
    MIDDLE(st, 3, gr, 99, index, mean);
    EXPECT_EQ(mean, 4.0);
    EXPECT_EQ(index[1] + index[2] + index[3], 3.0);
    st.MEAN_RATES = 1;
    double untouched = -1;
    MIDDLE(st, 3, gr, 2, index, untouched);
    EXPECT_EQ(index[3], 3.0);
    EXPECT_EQ(untouched, -1.0);
    EXPECT_THROW(MIDDLE(st, 3, gr, 0, index, untouched), InputError);
    st.MEAN_RATES = 0;
    EXPECT_THROW(MIDDLE(st, 2, series({1, -1}), 1, index, untouched), InputError);

    REAL100 norm;
    DEVIATION(series({1, 2, 3}), 3, norm);
    EXPECT_EQ(norm[1], -1.0);
    EXPECT_EQ(norm[3], 1.0);
    DEVIATION(series({5, 5, 5}), 3, norm);
    EXPECT_EQ(norm[2], 0.0);
}

// The significance of a correlation against the published table of
// critical values of Pearson's r (two-sided 5 %; e.g. Zar, Biostatistical
// Analysis, table B.17): df 8 0.632, df 23 0.396, df 48 0.279, df 98 0.197.
TEST(AgreementStatistics, SignificanceOfACorrelation) {
    const struct {
        int n;
        double critical;
    } table[] = {{10, 0.632}, {25, 0.396}, {50, 0.279}, {100, 0.197}};
    for (const auto& c : table) {
        EXPECT_NEAR(criticalCorrelation(c.n), c.critical, 0.0005) << c.n;
        EXPECT_NEAR(correlationP(criticalCorrelation(c.n), c.n), 0.05, 1e-9) << c.n;
        EXPECT_NEAR(correlationP(-criticalCorrelation(c.n), c.n), 0.05, 1e-9) << c.n;
    }
    EXPECT_NEAR(criticalCorrelation(10, 0.01), 0.765, 0.0005);  // the same table at 1 %
    EXPECT_EQ(correlationP(0, 30), 1);
    EXPECT_EQ(correlationP(1, 30), 0);
    EXPECT_TRUE(std::isnan(correlationP(0.5, 2)));
    EXPECT_TRUE(std::isnan(correlationP(std::nan(""), 30)));
    EXPECT_TRUE(std::isnan(criticalCorrelation(2)));
}
