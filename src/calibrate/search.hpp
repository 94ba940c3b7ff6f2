#pragma once
// The global search of a calibration: pagmo's optimisers on whole trackbar
// positions, one island per thread.
#include <functional>
#include <string_view>
#include <vector>

#include "calibrate/objective.hpp"

namespace arbolab {

// The optimisers `--algorithm` names; gaco is the default.
inline constexpr std::string_view ALGORITHMS = "gaco, ihs, sga or de";
bool isAlgorithm(std::string_view name) noexcept;

// Spends `budget` runs of `objective` on one island per thread, each with
// its share and its own seed from settings.seed; the first island starts
// from `start`. `progress` is called about ten times a second until done.
void searchIslands(Objective& objective, const CalibrationSettings& settings, const std::vector<int>& start, long budget,
                   int threads, const std::function<void()>& progress);

}  // namespace arbolab
