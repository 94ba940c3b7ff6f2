#pragma once
// The site list of a batch: one CSV line per site with its inputs and options.
#include <string>
#include <vector>

#include "run/site_inputs.hpp"

namespace arbolab {

struct BatchSite {
    std::string name;
    RunInputs inputs;  // paths made relative to the list's folder
    SiteOptions options;
    bool soilMelting = false, meanRates = false;
    std::string calibration, verification;  // as typed: "Y1-Y2", "none" or empty for the defaults
};

// The site list: a CSV with the columns site, parameters, climate,
// chronology, latitude and end_year, and optionally first_year,
// soil_melting, mean_rates, calibration, verification, chronology_series,
// climate_units and climate_columns. Every line is checked before any work:
// one InputError names each line at fault, for a cell that cannot be read,
// a file that is not there, a site name that cannot be a folder name, and a
// name used twice.
std::vector<BatchSite> readSiteList(const std::string& path);

}  // namespace arbolab
