#pragma once
// Differential-evolution Markov chains sampling from an archive of past
// states, with snooker updates: DREAM(ZS) (ter Braak & Vrugt 2008; Vrugt
// 2016). A proposal is a difference of archived states, so its size and
// direction follow the target's own shape, and the jumps with the scale
// set to 1 and the snooker moves carry chains between modes, which a
// stretch of the current walkers, confined to the region they already
// span, does not reach. The chains move together, each against the archive
// alone, so every generation's proposals are asked for in one batch.
#include <functional>
#include <vector>

#include "calibrate/ensemble_sampler.hpp"

namespace arbolab {

struct DreamSettings {
    int generations = 1000;
    double snooker = 0.1;     // share of snooker updates
    int archiveEvery = 10;    // generations between the chains' states added to the archive
    double unitJump = 0.2;    // share of parallel-direction moves with the scale 1 (jumps between modes)
    int crossoverValues = 3;  // the crossover probability drawn from 1/n, 2/n, ..., 1
    int pairsMost = 3;        // pairs of archived states in a difference, drawn from 1..pairsMost
    std::vector<char> held;   // coordinates that never move (1), where given: the target is over the others
};

// Runs the chains from `chains` (their first states, at least 2) with the
// archive `archive` (at least 3 states and two a pair, e.g. draws from the
// prior; it costs no evaluations) for `settings.generations` generations.
// The same seed gives the same chains. `stop`, where given, is asked
// before each generation.
EnsembleChain dreamZs(const LogDensityBatch& logDensity, std::vector<std::vector<double>> chains,
                      std::vector<std::vector<double>> archive, const DreamSettings& settings, unsigned long long seed,
                      const std::function<bool()>& stop = {});

}  // namespace arbolab
