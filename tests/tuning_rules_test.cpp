#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/number_text.hpp"
#include "run/parameter_table.hpp"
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

// T2..T4 each pushed to one step above its left neighbour where it stands
// below it, in that order, as the panel pushes them; equal is in order.
TEST(TuningRules, TemperaturesPushedOneStepAboveTheirLeftNeighbour) {
    const struct {
        std::array<int, 4> given, ordered;
    } cases[] = {
        {{12, 10, 15, 10}, {12, 13, 15, 16}},
        {{20, 5, 5, 5}, {20, 21, 22, 23}},
        {{35, 1, 1, 1}, {35, 36, 37, 38}},  // each at the top of its own range
        {{3, 8, 2, 30}, {3, 8, 9, 30}},
        {{1, 1, 1, 1}, {1, 1, 1, 1}},
        {{30, 30, 12, 31}, {30, 30, 31, 31}},
    };
    for (const auto& c : cases) {
        std::vector<int> all(TRACKBAR_RULES.size(), 7);
        std::copy(c.given.begin(), c.given.end(), all.begin());
        orderTemperaturePositions(all);
        EXPECT_EQ(std::vector<int>(all.begin(), all.begin() + 4), std::vector<int>(c.ordered.begin(), c.ordered.end()))
            << c.given[0] << " " << c.given[1] << " " << c.given[2] << " " << c.given[3];
        EXPECT_EQ(std::count(all.begin() + 4, all.end(), 7), static_cast<long>(all.size() - 4));  // the others stay
    }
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

// The table of the 21 parameters: one row per tunable in key order, spans
// and steps of the trackbars worked out by hand from their rules, and the
// README holds it as the code makes it.
TEST(ParameterTable, RowsStepsAndTheReadme) {
    const std::vector<ParameterDescription>& table = parameterTable();
    ASSERT_EQ(table.size(), TUNABLES.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(table[i].key, TUNABLES[i].key);
        EXPECT_FALSE(table[i].unit.empty() || table[i].meaning.empty() || table[i].name.empty()) << table[i].key;
        EXPECT_EQ(table[i].name.find("\u0421"), std::string::npos) << table[i].key;  // Latin C1..C3
    }
    const struct {
        const char* key;
        const char* name;
        double low, high, step;
    } cases[] = {
        {"P1", "Min temperature T1", 1, 35, 1},          {"P22", "Temperature sum Tbeg", 40, 350, 5},
        {"P5", "Soil moisture W4", 0.3, 1.2, 0.025},     {"P13", "Root depth", 50, 2500, 50},
        {"P9", "Second coefficient of soil melting Sm2", 0.001, 0.0195, 0.0005},
        {"P14", "First coefficient for calculation of transpiration C2", 0, 1, 0.0025},
        {"P17", "Minimum soil moisture for tree growth, relative to saturated soil W1", 0, 0.2, 0.0025},
        {"PC1", "Critical growth rate Vcr", 0.01, 0.2, 0.01}, {"P31", "Coefficient for solar modification", 0.6, 1, 0.01},
    };
    for (const auto& c : cases) {
        const ParameterDescription& p = describeParameter(c.key);
        EXPECT_EQ(p.name, c.name);
        EXPECT_DOUBLE_EQ(p.low, c.low) << c.key;
        EXPECT_DOUBLE_EQ(p.high, c.high) << c.key;
        EXPECT_NEAR(p.step, c.step, 1e-12) << c.key;
    }
    EXPECT_EQ(parameterLabel(describeParameter("P1")), "Min temperature T1 (°C)");
    EXPECT_EQ(parameterLabel(describeParameter("PC1")), "Critical growth rate Vcr");  // dimensionless: no unit
    EXPECT_THROW(describeParameter("P6"), std::out_of_range);

    std::ifstream readme(std::string(ARBOLAB_SOURCE) + "/README.md", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(readme)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find(parameterTableMarkdown()), std::string::npos) << "README: put in the table as made:\n"
                                                                       << parameterTableMarkdown();
}

// Tuned values print as the decimal a trackbar stands for and read back to
// its exact value, so `--tuned` with a printed value runs what was printed.
TEST(TuningRules, TunedValuesPrintShortAndReadBackExactly) {
    const double w2 = trackBarRule(8).value(6);  // 6 × 0.025
    ASSERT_NE(w2, 0.15);                         // 0.15000000000000002
    EXPECT_EQ(tunedValueText("P18", w2), "0.15");
    EXPECT_EQ(tunedValueOf("P18", 0.15), w2);
    EXPECT_EQ(tunedValueOf("P1", 5.5), 5.5);     // between two positions: as typed
    EXPECT_EQ(tunedValueText("P1", 5.5), "5.5");
    EXPECT_EQ(tunedValueOf("P18", 0.1500001), 0.1500001);
    EXPECT_EQ(tunedValueText("P18", 0.1 + 0.2), "0.3");                  // 12 × 0.025 is that very double
    EXPECT_EQ(tunedValueText("P1", 0.1 + 0.2), "0.30000000000000004");   // no trackbar value: the double's own text
    for (const TrackBarRule& r : TRACKBAR_RULES)
        for (int p = r.min; p <= r.max; ++p) {
            const double v = r.value(p);
            const std::string text = tunedValueText(r.key, v);
            EXPECT_EQ(tunedValueOf(r.key, *parseRealToken(text)), v) << r.key << " at " << p << ": " << text;
            EXPECT_LE(text.size(), shortestRoundTrip(v).size()) << r.key << " at " << p;
            EXPECT_LE(text.size(), 7u) << r.key << " at " << p << ": " << text;  // "0.0195", "2500", "0.6175"
        }
}
