#pragma once
// The local search of a calibration: compass steps on whole trackbar
// positions, restarted from random kicks near the top.
#include <cstdint>
#include <vector>

#include "calibrate/fitting.hpp"

namespace arbolab {

// Compass search (Torczon 1997; Kolda, Lewis & Torczon 2003) on whole
// trackbar steps over the `moving` bars: each moved up and down by its
// step, the best move taken, the steps halved when none improves, until
// single steps fail too. Spends at most `budget` runs (less what it spent).
Scored compassSearch(Fitting& fit, Scored from, const std::vector<std::size_t>& moving, int divisor, long& budget);

// The compass search from `best`, then, while budget is left, kicks (a few
// bars moved at random) and climbs again, keeping what is better: the fit's
// surface has many small tops near the best one (iterated local search,
// Lourenço, Martin & Stützle 2003).
Scored polish(Fitting& fit, Scored best, const std::vector<std::size_t>& moving, long budget, std::uint64_t seed);

}  // namespace arbolab
