#pragma once
// A climate model's daily series for the future, adjusted against the
// station record over the years both have (Maraun 2016), and run as the
// site: the same figures for the future period as for the station's.
#include <optional>
#include <string>
#include <vector>

#include "run/year_range.hpp"
#include "scenario/scenario_run.hpp"

namespace arbolab {

enum class FutureAdjustment {
    // Each calendar month's mean of the model over the shared years moved
    // onto the station's: temperature by the difference, precipitation by
    // the ratio (linear scaling).
    Delta,
    // Each value of a month taken to the station's value of the same
    // empirical quantile over the shared years (empirical quantile
    // mapping, e.g. Gudmundsson et al. 2012).
    QuantileMapping,
};
// "delta" or "quantile"; InputError otherwise.
FutureAdjustment parseAdjustment(const std::string& text);

// The value of the station sample at the quantile `x` has in the model
// sample (both sorted), Hazen plotting positions, linear between them; tied
// model values take their middle rank. Beyond the model's range the value
// keeps its distance to the nearest end (`additive`, temperature) or its
// ratio to it (precipitation).
double quantileMapped(double x, const std::vector<double>& modelSorted, const std::vector<double>& stationSorted, bool additive);

struct FutureOutcome {
    std::string path;
    FutureAdjustment adjustment = FutureAdjustment::Delta;
    YearRange shared, period, station;   // the years adjusted on, simulated, and the station's run
    int sharedYears = 0;                 // of the shared span that both have
    SeasonFigures baseline, future;      // the site's set on the station's period and on the future
};

// Reads the future file as the site's climate is read (its units and
// columns), adjusts it and runs it over `years` (default: the years after
// the site's period that the file has, at most 100). InputError before any
// run where the file shares fewer than 10 years with the station's period,
// or the years asked for are not in it.
FutureOutcome runFuture(const PreparedSite& site, const ScenarioSettings& settings, const std::string& path,
                        FutureAdjustment adjustment, std::optional<YearRange> years = std::nullopt);

// CSV: period,years,adjustment,figure,value; and a line each for a terminal.
std::string futureTable(const FutureOutcome& outcome);
std::string futureSummary(const FutureOutcome& outcome);

}  // namespace arbolab
