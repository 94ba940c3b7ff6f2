#pragma once
// Station records from sources other than one file: day columns handed over
// in memory (a package's data frame) and a run of per-year climate files.
#include <string>
#include <vector>

#include "io/climate_record.hpp"

namespace arbolab {

// Day columns as a caller holds them: days since 1970-01-01 in increasing
// order, temperatures in °C and precipitation in mm, NaN where missing.
// tmean, or tmax and tmin, may be left empty; the others match `date`.
struct DayColumns {
    std::vector<int> date;
    std::vector<double> tmean, tmax, tmin, prcp;
};

// The record of the columns, named `name` in messages, as the plain CSV of
// the same values would read: each value taken as the exact decimal of its
// shortest text (what a CSV written from it holds), mean temperature tmean
// where the day has it, else (tmax + tmin) / 2, rounded once to tenths.
// Throws InputError for columns of different lengths, dates not
// increasing, a value out of range.
ClimateRecord recordOfColumns(const DayColumns& columns, const std::string& name);

// The record of the per-year files from `firstFile` on: every later year
// whose file is found by name within the 100 years a run can cover, days
// the calendar lacks (February 29 of a century year) left out.
ClimateRecord recordOfYearFiles(const std::string& firstFile);

}  // namespace arbolab
