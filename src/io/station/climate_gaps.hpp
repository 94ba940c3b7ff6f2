#pragma once
// The gap report of a climate record: missing years and runs of missing days.
#include <string>
#include <vector>

#include "io/climate_file.hpp"
#include "io/climate_record.hpp"

namespace arbolab {

// The gaps of per-year files as a run read them, as climateGaps says them:
// which days each year's file marks missing (years not listed are absent).
std::vector<std::string> yearFileGaps(int firstYear, int lastYear, const MissingDaysByYear& years);

// Runs of 7 or more consecutive days missing one element, and missing
// years (absent, or without a temperature or a precipitation), between the
// two years: one line each with its dates. Then the dates given twice with
// different values and the days whose minimum is above the maximum.
std::vector<std::string> climateGaps(const ClimateRecord& record, int firstYear, int lastYear);

}  // namespace arbolab
