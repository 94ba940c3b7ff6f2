#pragma once
// What a posterior says about the index itself: a thinned set of its
// draws, each run over every year of the period, gives the
// posterior-predictive mean of the standardised simulated index, the band
// of that mean (the parameters' uncertainty), and the predictive band that
// adds each draw's AR(1) noise (sigma, phi).
#include <cstdint>
#include <vector>

#include "calibrate/candidate_runs.hpp"
#include "calibrate/posterior_index.hpp"
#include "calibrate/ensemble_sampler.hpp"
#include "run/tuning_rules.hpp"

namespace arbolab {

// One draw of the posterior: the free bars' positions (rounded to the
// bars as the likelihood rounds them), the noise's deviation and persistence.
struct PosteriorDraw {
    std::vector<int> positions;
    double sigma = 1, phi = 0;
};

// The draws the predictive is computed from: at most this many.
inline constexpr std::size_t PREDICTIVE_DRAWS = 200;

// Walkers stuck where the density is low are a known failure of this
// sampler (Hou et al. 2012 prune them before using the chains): their
// draws would pull the mean index toward sets the data reject. Kept: the
// walkers whose mean log-density over the steps from `from` on is within
// STUCK_DEVIATIONS deviations of a converged ensemble's log-density (about
// sqrt(dim/2), as -2 log-density is near chi-square with dim degrees of
// freedom about the mode) of the best walker's. In a chain that has mixed
// every walker is kept. The best walker always is.
inline constexpr double STUCK_DEVIATIONS = 3;
std::vector<std::size_t> walkersNotStuck(const EnsembleChain& chain, std::size_t from, std::size_t dim);

// Up to `count` draws evenly spaced over the steps from `from` on (the
// first half is burn-in) of the walkers not stuck; coordinates 0..d-1 the
// bars', d log sigma, d+1 phi.
std::vector<PosteriorDraw> thinnedDraws(const EnsembleChain& chain, std::size_t from,
                                        const std::vector<const TrackBarRule*>& bars, std::size_t count);

// Every index is standardised over the calibration years (the likelihood's
// scale: the chronology there has mean 0 and deviation 1). `median` is the
// posterior median's positions. The noise is drawn from `seed`. Empty where
// the runs were stopped or no draw has growth.
PosteriorPredictive posteriorPredictive(CandidateRuns& runs, const std::vector<PosteriorDraw>& draws,
                                        const std::vector<int>& median, const YearMask& calibration,
                                        const YearMask& verification, std::uint64_t seed);

}  // namespace arbolab
