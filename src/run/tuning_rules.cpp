#include "run/tuning_rules.hpp"

#include <algorithm>

#include <cmath>
#include <optional>
#include <stdexcept>

#include "platform/number_text.hpp"
#include "platform/truncate.hpp"

namespace arbolab {
namespace {

// trunc toward zero; the trackbar then clamps the result into its range.
constexpr int trunc(double x) { return truncToInt(x); }

// Each rule is evaluated in double arithmetic in the written order; sums and
// products of the position with whole numbers stay integer.
double same(int p) { return p; }

}  // namespace

// Label captions that begin with "С" use the Cyrillic capital Es (U+0421),
// which the changed captions replace by a Latin C.
const std::array<TrackBarRule, 21> TRACKBAR_RULES{{
    {1, 9, 27, 96, 210, 27, 72, "Min temperature T1", 1, 35, 1, "Min temperature T1 ",
     ShownValue::Position, "Last changed paramereter is T1", "P1", same, trunc},
    {2, 10, 24, 160, 210, 28, 136, "Temperature T2", 1, 36, 1, "Temperature T2 ",
     ShownValue::Position, "Last changed paramereter is T2", "P2", same, trunc},
    {3, 11, 27, 224, 210, 28, 200, "Temperature T3", 1, 37, 1, "Temperature T3 ",
     ShownValue::Position, "Last changed paramereter is T3", "P3", same, trunc},
    {4, 12, 24, 288, 210, 28, 261, "Maximum temperature T4", 1, 38, 1, "Maximum temperature T4 ",
     ShownValue::Position, "Last changed paramereter is T4", "P4", same, trunc},
    {5, 13, 24, 352, 210, 28, 328, "Critical growth rate Vcr", 1, 20, 1,
     "Critical growth rate Vcr ", ShownValue::Value, "Last changed paramereter is Vcr", "PC1",
     [](int p) { return p / 100.0; }, [](double v) { return trunc((v + 0.001) * 100); }},
    {6, 14, 27, 416, 220, 27, 392, "Temperature sum Tbeg", 1, 63, 1, "Temperature sum Tbeg ",
     ShownValue::Value, "Last changed paramereter is Tbeg", "P22",
     [](int p) { return static_cast<double>((p - 1) * 5 + 40); },
     [](double v) { return trunc((v - 40) / 5 + 1); }},
    {7, 15, 252, 96, 330, 248, 72,
     "Minimum soil moisture for tree growth, relative to saturated soil W1", 0, 80, 1,
     "Minimum soil moisture for tree growth, relative to saturated soil W1 ", ShownValue::Value,
     "Last changed paramereter is W1", "P17", [](int p) { return p * 0.0025; },
     [](double v) { return trunc((v + 0.001) / 0.0025); }},
    {8, 16, 252, 160, 332, 252, 136, "Soil moisture W2", 4, 40, 4, "Soil moisture W2 ",
     ShownValue::Value, "Last changed paramereter is W2", "P18", [](int p) { return p * 0.025; },
     [](double v) { return trunc((v + 0.001) / 0.025); }},
    {9, 17, 252, 224, 332, 252, 200, "Soil moisture W3", 1, 37, 1, "Soil moisture W3 ",
     ShownValue::Value, "Last changed paramereter is W3", "P19",
     [](int p) { return ((p - 1) * 25 + 100) / 1000.0; },
     [](double v) { return trunc(((v + 0.001) * 1000 - 100) / 25 + 1); }},
    {10, 18, 252, 288, 330, 252, 261, "Soil moisture W4", 1, 37, 1, "Soil moisture W4 ",
     ShownValue::Value, "Last changed paramereter is W4", "P5",
     [](int p) { return (p - 1) * 25 / 1000.0 + 0.3; },
     [](double v) { return trunc((v + 0.001 - 0.3) * 40) + 1; }},
    {11, 19, 688, 160, 274, 688, 136, "the rate of drenage water from soil", 0, 10, 1,
     "the rate of drenage water from soil q ", ShownValue::Value, "Last changed paramereter is q",
     "P21", [](int p) { return p / 1000.0; }, [](double v) { return trunc((v + 0.0001) * 1000); }},
    {12, 20, 688, 224, 274, 688, 200, "Initial soil moisture W0", 1, 39, 1,
     "Initial soil moisture W0 ", ShownValue::Value, "Last changed paramereter is W0", "P10",
     [](int p) { return (p + 1) * 0.025; }, [](double v) { return trunc((v + 0.001) / 0.025 - 1); }},
    {13, 21, 248, 352, 532, 252, 328,
     "Fraction of precip. penetrating soil (not caught by crown) \u04211", 1, 100, 1,
     "Fraction of precip. penetrating soil (not caught by crown) C1 ", ShownValue::Value,
     "Last changed paramereter is C1", "P16", [](int p) { return p / 100.0; },
     [](double v) { return trunc((v + 0.001) * 100); }},
    {14, 22, 252, 416, 530, 252, 392, "First coefficient for calculation of transpiration \u04212",
     1, 401, 1, "First coefficient for calculation of transpiration C2 ", ShownValue::Value,
     "Last changed paramereter is C2", "P14", [](int p) { return (p - 1) * 0.0025; },
     [](double v) { return trunc((v + 0.001) / 0.0025 + 1); }},
    {15, 23, 252, 480, 532, 252, 456, "Second coefficient for calculation of transpiration \u04213",
     0, 200, 1, "Second coefficient for calculation of transpiration C3 ", ShownValue::Value,
     "Last changed paramereter is C3", "P15", [](int p) { return p * 0.005; },
     [](double v) { return trunc((v + 0.001) / 0.005); }},
    {16, 24, 28, 624, 210, 28, 600, "Sum of temperature for start soil melting Tm", 1, 10, 1,
     "Sum of temperature for start soil melting Tm ", ShownValue::Value,
     "Last changed paramereter is Tm", "P7", [](int p) { return static_cast<double>(p * 10); },
     [](double v) { return trunc(v / 10); }},
    {17, 25, 28, 688, 210, 28, 664, "First coefficient of soil melting Sm1", 1, 20, 1,
     "First coefficient of soil melting Sm1 ", ShownValue::Value,
     "Last changed paramereter is Sm1", "P8", same, trunc},
    {18, 26, 36, 752, 197, 28, 728, "Second coefficient of soil melting Sm2", 1, 38, 1,
     "Second coefficient of soil melting Sm2 ", ShownValue::Value,
     "Last changed paramereter is Sm2", "P9", [](int p) { return (p + 1) * 0.0005; },
     [](double v) { return trunc(v / 0.0005 - 1); }},
    {19, 27, 688, 96, 274, 688, 72, "Maximum daily precipitation for saturated soil Pmax", 20, 100,
     20, "Maximum daily precipitation for saturated soil Pmax ", ShownValue::Position,
     "Last changed paramereter is Pmax", "P11", same, trunc},
    {20, 28, 688, 288, 274, 688, 261, "Rooth depth", 1, 50, 1, "Root depth ",
     ShownValue::PositionTimes50, "Last changed paramereter is Root depth", "P13",
     [](int p) { return static_cast<double>(p * 50); }, [](double v) { return trunc(v) / 50; }},
    {25, 3, 28, 824, 436, 28, 800, "Coefficient for solar modification", 0, 40, 40,
     "Coefficient for solar modification ", ShownValue::Value, "", "P31",
     [](int p) { return p * 0.01 + 0.6; }, [](double v) { return trunc((v - 0.6) * 100 + 0.001); }},
}};

const TrackBarRule& trackBarRule(int number) {
    for (const TrackBarRule& r : TRACKBAR_RULES)
        if (r.number == number) return r;
    throw std::out_of_range("no TrackBar" + std::to_string(number));
}

const Tunable& tunableOf(const TrackBarRule& rule) {
    const Tunable* t = findTunable(rule.key);
    if (!t) throw std::out_of_range("no tunable " + std::string(rule.key));
    return *t;
}

std::string changeCaption(const TrackBarRule& rule, int position, double value, double previous,
                          char decimalSeparator) {
    std::string s(rule.prefix);
    switch (rule.shown) {
        case ShownValue::Position: s += std::to_string(position); break;
        case ShownValue::PositionTimes50: s += std::to_string(position * 50); break;
        case ShownValue::Value: s += formatGeneral15(value, decimalSeparator); break;
    }
    s += " (";
    s += formatGeneral15(previous, decimalSeparator);
    s += ')';
    return s;
}

namespace {

const TrackBarRule* ruleOfKey(std::string_view key) {
    for (const TrackBarRule& r : TRACKBAR_RULES)
        if (r.key == key) return &r;
    return nullptr;
}

}  // namespace

double tunedValueOf(std::string_view key, double typed) {
    const TrackBarRule* rule = ruleOfKey(key);
    if (!rule || !std::isfinite(typed)) return typed;
    const std::string shown = formatGeneral15(typed, '.');
    // position() truncates: the position meant is the one found or the next.
    const int p = std::clamp(rule->position(typed), rule->min, rule->max);
    for (const int q : {p, p + 1, p - 1})
        if (q >= rule->min && q <= rule->max && formatGeneral15(rule->value(q), '.') == shown) return rule->value(q);
    return typed;
}

std::string tunedValueText(std::string_view key, double value) {
    const std::string decimal = formatGeneral15(value, '.');
    const std::optional<double> back = parseRealToken(decimal);
    if (back && tunedValueOf(key, *back) == value) {
        const std::string shortest = shortestRoundTrip(value);
        return decimal.size() < shortest.size() ? decimal : shortest;
    }
    return shortestRoundTrip(value);
}

void orderTemperaturePositions(std::vector<int>& all) {
    for (int n = 2; n <= 4; ++n) {
        const TrackBarRule& rule = trackBarRule(n);
        int& p = all[static_cast<std::size_t>(n - 1)];
        const int left = all[static_cast<std::size_t>(n - 2)];
        if (left > p) p = std::min(left + 1, rule.max);
    }
}

void orderSoilWaterPositions(std::vector<int>& all, const std::vector<bool>& movable) {
    for (int n = 8; n <= 10; ++n) {
        const std::size_t k = static_cast<std::size_t>(&trackBarRule(n) - TRACKBAR_RULES.data());
        if (!movable.empty() && !movable[k]) continue;
        const TrackBarRule& left = trackBarRule(n - 1);
        const double floor = left.value(all[static_cast<std::size_t>(&left - TRACKBAR_RULES.data())]);
        const TrackBarRule& rule = TRACKBAR_RULES[k];
        while (all[k] < rule.max && rule.value(all[k]) < floor) ++all[k];
    }
}

}  // namespace arbolab
