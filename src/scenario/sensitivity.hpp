#pragma once
// How much a site's answer hangs on each parameter: elementary effects and,
// when asked, Sobol' indices of r, mean growth and season length to the
// parameters, each over its whole trackbar span.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "run/site_inputs.hpp"
#include "scenario/morris.hpp"
#include "scenario/scenario_run.hpp"

namespace arbolab {

struct SensitivitySettings {
    TunedValues tuned;                // the site's set
    bool soilMelting = false, meanRates = false;
    std::vector<std::string> keys;    // the parameters varied; empty: all 21
    double range = 1;                 // each bar within range × its span of where it stands; 1: the whole trackbar
    int trajectories = 20;            // radial rows of the elementary effects
    int sobol = 0;                    // base rows of the Sobol' indices; 0: none
    std::uint64_t seed = 1;
    int threads = 0;
    bool lockstep = true;             // the runs eight at a time in lockstep; false: one at a time the plain way
};

inline const std::vector<std::string> SENSITIVITY_OUTPUTS{"r", "relative_growth", "season_length"};

struct SensitivityResult {
    std::vector<std::string> keys;    // the inputs, in TRACKBAR_RULES order
    MorrisEffects morris;             // [output][input], effects per whole trackbar span
    std::optional<SobolIndices> sobol;
    long runs = 0;
    long withoutGrowth = 0;           // runs without growth in any year
};

// InputError for a key that is not one of the 21, before any run.
SensitivityResult siteSensitivity(const PreparedSite& site, const SensitivitySettings& settings);

// The three outputs at points of the unit cube (one coordinate per varied
// parameter, in TRACKBAR_RULES order), as siteSensitivity measures them.
std::vector<std::vector<double>> sensitivityValues(const PreparedSite& site, const SensitivitySettings& settings,
                                                   const std::vector<std::vector<double>>& points);

// CSV: method,output,key,statistic,value (mu_star, mu, sigma; first, total).
std::string sensitivityTable(const SensitivityResult& result);
// The parameters ranked by mu* of each output, one line each.
std::string sensitivitySummary(const SensitivityResult& result);

}  // namespace arbolab
