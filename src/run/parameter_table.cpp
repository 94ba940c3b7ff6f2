#include "run/parameter_table.hpp"

#include <algorithm>
#include <stdexcept>

#include "platform/number_text.hpp"
#include "run/tuning_rules.hpp"

namespace arbolab {
namespace {

// Units and meanings as the model uses each value. Precipitation, soil water
// and depths are in mm (the climate files' tenths of mm, scaled), so soil
// water = relative moisture × thawed depth is in mm too; temperatures are the
// day's mean in °C, and the temperature sums add those means up (°C·d).
struct Physics {
    std::string_view key, unit, meaning;
};
constexpr Physics PHYSICS[] = {
    {"P1", "°C", "Lowest breakpoint of the temperature response: at or below it the growth rate by temperature is 0. "
                 "Growth can start only on a day warmer than T1."},
    {"P2", "°C", "Second breakpoint of the temperature response: from T1 to T2 the growth rate by temperature rises "
                 "linearly from 0 to 1."},
    {"P3", "°C", "Third breakpoint of the temperature response: from T2 to T3 the growth rate by temperature is 1."},
    {"P4", "°C", "Highest breakpoint of the temperature response: from T3 to T4 the growth rate by temperature falls "
                 "linearly to 0, and it is 0 at or above T4."},
    {"P5", "v/vs", "Highest breakpoint of the soil-water response (the rate falls linearly from W3 to 0 at W4), and "
                   "the upper bound of the soil moisture."},
    {"P7", "°C·d", "With soil thawing on: thawing starts after the first 11 days whose temperatures add up to Tm "
                   "or more (the ground is frozen before)."},
    {"P8", "mm/(°C·d)", "With soil thawing on: the thawed depth grows each day by Sm1 × the day's temperature × "
                        "exp(−Sm2 × depth), and shrinks on frosty days."},
    {"P9", "1/mm", "With soil thawing on: how fast thawing slows with depth (the exponent's coefficient, see Sm1)."},
    {"P10", "v/vs", "Soil moisture on the first day of the first year; each later year starts with the moisture of "
                    "the last day of the year before."},
    {"P11", "mm/d", "Daily cap on the precipitation, and on the melt water, that infiltrates the soil."},
    {"P13", "mm", "Depth of the root zone: the thawed depth never exceeds it, and soil water = moisture × depth."},
    {"P14", "mm/d", "Transpiration = C2 × the daily growth rate × exp(C3 × temperature), taken from the soil water "
                    "each day."},
    {"P15", "1/°C", "How transpiration rises with temperature (the exponent's coefficient, see C2)."},
    {"P16", "1", "Fraction of the day's precipitation that reaches the soil (the rest is caught by the crown)."},
    {"P17", "v/vs", "Lowest breakpoint of the soil-water response: at or below it the growth rate by water is 0; "
                    "also the lower bound of the soil moisture."},
    {"P18", "v/vs", "Second breakpoint of the soil-water response: from W1 to W2 the growth rate by water rises "
                    "linearly from 0 to 1."},
    {"P19", "v/vs", "Third breakpoint of the soil-water response: from W2 to W3 the growth rate by water is 1."},
    {"P21", "1/d", "Drainage: the fraction of the soil water that leaves the root zone each day."},
    {"P22", "°C·d", "Growth starts on the first day whose temperatures over 10 days (it and the 9 before) add up to "
                    "more than Tbeg and that is warmer than T1; the season cannot end while a later 10-day sum still "
                    "reaches Tbeg."},
    {"PC1", "1", "Critical daily growth rate (relative, 0–1): the season ends on the first of two days in a row "
                 "below it, at least 14 days after the start; a year in which no end is found is given Vcr as its growth."},
    {"P31", "1", "Multiplies the solar factor (the day's insolation relative to the year's sunniest day, 0–1)."},
};

// The tab's caption as it writes it on a change, without the value: Latin
// letters throughout, so the name can be searched for as typed.
std::string captionName(const TrackBarRule& rule) {
    std::string name(rule.prefix);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
}

std::string number(double v) { return formatGeneral(v, 6, '.'); }

std::string padded(std::string s, std::size_t width) {
    // Widths count characters: the units' "°" and "·" take two bytes each.
    std::size_t chars = 0;
    for (const char c : s) chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    if (chars < width) s.append(width - chars, ' ');
    return s;
}

std::vector<ParameterDescription> makeTable() {
    std::vector<ParameterDescription> table;
    for (const Tunable& t : TUNABLES) {
        const TrackBarRule* rule = nullptr;
        for (const TrackBarRule& r : TRACKBAR_RULES)
            if (r.key == t.key) rule = &r;
        const Physics* physics = nullptr;
        for (const Physics& p : PHYSICS)
            if (p.key == t.key) physics = &p;
        if (!rule || !physics) throw std::logic_error("no trackbar or description for " + std::string(t.key));
        // Every rule is linear in the position: one step is the same everywhere.
        const double a = rule->value(rule->min), b = rule->value(rule->max);
        table.push_back({t.key, captionName(*rule), physics->unit, std::min(a, b), std::max(a, b),
                         rule->value(rule->min + 1) - a, physics->meaning});
    }
    return table;
}

}  // namespace

const std::vector<ParameterDescription>& parameterTable() {
    static const std::vector<ParameterDescription> table = makeTable();
    return table;
}

const ParameterDescription& describeParameter(std::string_view key) {
    for (const ParameterDescription& p : parameterTable())
        if (p.key == key) return p;
    // The climate's two entries a calibration may free (--free P27,P28).
    static const ParameterDescription CLIMATE[] = {
        {"P27", "Temperature offset", "°C", -50, 50, 0.1,
         "Added to every daily temperature (T = P26 T + P27): the stand's climate from the station's."},
        {"P28", "Precipitation factor", "1", 0, 10, 0.05,
         "Multiplies every daily precipitation (P = P28 P + P29): the stand's rain from the gauge's."},
    };
    for (const ParameterDescription& p : CLIMATE)
        if (p.key == key) return p;
    throw std::out_of_range("no parameter " + std::string(key));
}

std::string parameterLabel(const ParameterDescription& p) {
    return p.name + (p.unit == "1" ? std::string() : " (" + std::string(p.unit) + ")");
}

std::string parameterTableText() {
    std::size_t nameWidth = 0;
    for (const ParameterDescription& p : parameterTable()) nameWidth = std::max(nameWidth, p.name.size());
    std::string out = padded("key", 5) + padded("name", nameWidth + 2) + padded("unit", 11) + "span, step\n";
    for (const ParameterDescription& p : parameterTable())
        out += padded(std::string(p.key), 5) + padded(p.name, nameWidth + 2) + padded(std::string(p.unit), 11) +
               number(p.low) + " to " + number(p.high) + ", " + number(p.step) + "\n";
    return out;
}

std::string parameterTableMarkdown() {
    std::string out = "| key | name | unit | span | step | meaning |\n|---|---|---|---|---|---|\n";
    for (const ParameterDescription& p : parameterTable())
        out += "| " + std::string(p.key) + " | " + p.name + " | " + std::string(p.unit) + " | " + number(p.low) + " – " +
               number(p.high) + " | " + number(p.step) + " | " + std::string(p.meaning) + " |\n";
    return out;
}

}  // namespace arbolab
