#pragma once
// Our own synthetic site: daily weather, a parameter file and a
// pseudo-observed chronology made by the model itself under a known "true"
// parameter set plus red noise. Deterministic for a given seed.
#include <cstdint>
#include <string>
#include <vector>

#include "run/growth.hpp"

namespace arbolab {

struct SampleOptions {
    std::uint64_t seed = 20261215;
    int firstYear = 1950;
    int years = 50;
    double latitude = 55.0;
    std::string areaName = "site";
};

// Climate file texts of the site, keyed by "<dir>/<area><year>.cli".
ClimateCache makeSampleClimate(const std::string& dir, const SampleOptions& options);

// Writes into `dir` (created if missing): the climate files, "sample.par"
// (the starting parameters), "truth.par" (the parameters the chronology was
// made with) and "sample.crn". Returns the paths written.
std::vector<std::string> writeSampleData(const std::string& dir, const SampleOptions& options);

// The two parameter file texts.
std::string sampleParameterText(bool truth);

}  // namespace arbolab
