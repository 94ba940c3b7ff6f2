#pragma once
// What a run says about the growth season and the factor that limits it,
// year by year and on average: the figures a scenario is compared by.
#include <array>
#include <string_view>
#include <vector>

#include "io/result_tables.hpp"
#include "model/daily_protocol.hpp"

namespace arbolab {

// What limits growth on a day of the season. The day's rate is the lower
// of the rate by temperature and the rate by soil water: temperature where
// it is the lower, soil water where that is, and then too dry where the
// moisture is below W2 (the rising limb of the water response) or too wet
// where it is above W3 (the falling limb). Days on which neither is lower,
// or on which the water rate is lower with the moisture between W2 and W3
// (a partly thawed root zone), count in no share of the three.
enum Limitation { ByTemperature, TooDry, TooWet, OtherInSeason, OutsideSeason, LIMITATIONS };
inline constexpr std::array<std::string_view, LIMITATIONS> LIMITATION_NAMES{"temperature", "dry", "wet", "other",
                                                                           "outside"};

struct SeasonFigures {
    int years = 0;
    double r = 0;                 // with the chronology, as the run computes it (NaN: undefined)
    double meanGrowth = 0;        // the yearly growth (the season's integral of daily rates), mean over the years
    double seasonStart = 0, seasonEnd = 0, seasonLength = 0;  // days; means over the years that have them (NaN: none)
    double shareTemperature = 0, shareDry = 0, shareWet = 0;  // of all growth-season days
    double indexSd = 0;           // standard deviation (n - 1) of the growth divided by its mean
    double meanSensitivity = 0;   // Fritts (1976): mean of |x(t) - x(t-1)| / ((x(t) + x(t-1)) / 2)
    // Per month (1..12) and class: the share of the month's days over all years.
    std::array<std::array<double, LIMITATIONS>, 13> monthly{};
};

// From the yearly growth (entries 1..years), r, the yearly table and the
// daily protocol's columns of a run, with the W2 and W3 of its set.
SeasonFigures seasonFigures(const std::vector<double>& growth, double r, const YearlyTable& table,
                            const ProtocolColumns& days, double W2, double W3);

}  // namespace arbolab
