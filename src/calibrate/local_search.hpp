#pragma once
// The last steps of a calibration: a compass search on whole trackbar steps
// from the best set the optimiser found, restarted from random kicks.
#include <vector>

#include "calibrate/objective.hpp"

namespace arbolab {

// r of each candidate, run on the given number of threads; the order of the
// answers is the order of the candidates, whatever thread ran them.
std::vector<double> evaluateAll(Objective& objective, const std::vector<std::vector<int>>& candidates, int threads);

// Climbs from `best`, then, while budget is left, kicks the top (a few
// trackbars moved at random) and climbs again, keeping what is better.
void polish(Objective& objective, Evaluated best, long budget, int threads, unsigned seed);

}  // namespace arbolab
