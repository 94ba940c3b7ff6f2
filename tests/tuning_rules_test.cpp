#include <gtest/gtest.h>

#include "run/tuning_rules.hpp"

using namespace arbolab;

// A value a trackbar produces maps back to the same position, for every
// trackbar and every position: otherwise positioning after a run would move
// a trackbar the user just set.
TEST(TuningRules, EveryPositionSurvivesItsValue) {
    for (const TrackBarRule& r : TRACKBAR_RULES)
        for (int p = r.min; p <= r.max; ++p)
            EXPECT_EQ(r.position(r.value(p)), p) << "TrackBar" << r.number << " at " << p;
}

TEST(TuningRules, ValuesAtTheEndsOfEachRange) {
    struct Case {
        int number;
        double first, last;
    };
    const Case cases[] = {{5, 0.01, 0.2},  {6, 40, 350},   {7, 0, 0.2},     {8, 0.1, 1},
                          {9, 0.1, 1},     {10, 0.3, 1.2}, {11, 0, 0.01},   {12, 0.05, 1},
                          {14, 0, 1},      {16, 10, 100},  {18, 0.001, 0.0195}, {20, 50, 2500},
                          {25, 0.6, 1}};
    for (const Case& c : cases) {
        const TrackBarRule& r = trackBarRule(c.number);
        EXPECT_DOUBLE_EQ(r.value(r.min), c.first) << c.number;
        EXPECT_DOUBLE_EQ(r.value(r.max), c.last) << c.number;
    }
}

TEST(TuningRules, OffStepAndOutOfRangeValues) {
    EXPECT_EQ(trackBarRule(1).position(5.5), 5);
    EXPECT_EQ(trackBarRule(6).position(30), -1);  // the trackbar clamps it to 1
    EXPECT_EQ(trackBarRule(20).position(375), 7);
    EXPECT_EQ(trackBarRule(20).position(1e300), 1000000000 / 50);  // no overflow
    EXPECT_EQ(trackBarRule(5).position(0.0199), 2);  // lifted by the added 0.001
}

TEST(TuningRules, CaptionsWrittenOnChange) {
    EXPECT_EQ(changeCaption(trackBarRule(10), 2, 0.325, 0.3, '.'), "Soil moisture W4 0.325 (0.3)");
    EXPECT_EQ(changeCaption(trackBarRule(20), 7, 350, 500, '.'), "Root depth 350 (500)");
    EXPECT_EQ(changeCaption(trackBarRule(1), 5, 5, 5.5, ','), "Min temperature T1 5 (5,5)");
    EXPECT_EQ(changeCaption(trackBarRule(13), 70, 0.7, 0.75, '.'),
              "Fraction of precip. penetrating soil (not caught by crown) C1 0.7 (0.75)");
    EXPECT_TRUE(trackBarRule(25).lastChanged.empty());
    for (const TrackBarRule& r : TRACKBAR_RULES) EXPECT_EQ(tunableOf(r).key, r.key);
}
