#pragma once
// What limits growth, day by day and over the growth seasons: temperature,
// or soil water, told apart as too dry (moisture below W2, on the rising
// limb of the water response) and too wet (above W3, on its falling limb).
// The seasons figure, its CSV and the report's summary share these numbers.
#include <string>
#include <vector>

#include "io/result_tables.hpp"
#include "model/day_limit.hpp"
#include "report/report_inputs.hpp"

namespace arbolab {


// The file the report writes them to, beside its figures.
inline constexpr const char* SEASONS_CSV = "seasons.csv";

// One day of the year over all years.
struct SeasonDay {
    int day = 0;
    double temperatureMean = 0, temperatureP10 = 0, temperatureP90 = 0;
    double waterMean = 0, waterP10 = 0, waterP90 = 0;
    double temperatureShare = 0, tooDryShare = 0, tooWetShare = 0, frozenShare = 0;  // of the years
};

// Days 1 to the last every year has (365 where a year is not a leap year).
std::vector<SeasonDay> seasonDays(const RunResults& res, double w2, double w3);

// Over the growth seasons, each year's days from its growth start to its
// end; a year without a growth start has none.
struct SeasonLimits {
    int seasonDays = 0;
    int temperature = 0, tooDry = 0, tooWet = 0, frozen = 0;  // days limited so
    std::vector<int> yearsWithoutStart;
};
SeasonLimits seasonLimits(const RunResults& res, double w2, double w3);

// The seasons figure's numbers as CSV: a header, then one line per day.
std::string seasonsCsv(const std::vector<SeasonDay>& days);

// One paragraph of text: the shares of season days each factor limits.
std::string seasonSummary(const SeasonLimits& limits, double w2, double w3);

// The breakpoints of a report's inputs; InputError where they were not given.
void requireBreakpoints(const ReportInputs& in);

}  // namespace arbolab
