#pragma once
// The site list of a batch: one CSV line per site with its inputs and options.
#include <string>
#include <vector>

#include "calibrate/site_settings.hpp"

namespace arbolab {

struct BatchSite {
    std::string name;
    SiteSettings settings;  // the line as typed, paths made relative to the list's folder
    // As the front door read them, for a look before any work.
    RunInputs inputs;
    SiteOptions options;
    bool soilMelting = false, meanRates = false;
};

// The site list: a CSV with the columns site, parameters, climate,
// chronology, latitude and end_year, and optionally a column for any other
// setting of a site under its name (settingFields(): first_year,
// soil_melting, mean_rates, calibration, verification, chronology_series,
// climate_units, climate_columns, detrend, min_depth, tuned, ...; not out).
// Every line is checked before any work: one InputError names each line at
// fault, for a cell that cannot be read, a file that is not there, a site
// name that cannot be a folder name, and a name used twice.
std::vector<BatchSite> readSiteList(const std::string& path);

}  // namespace arbolab
