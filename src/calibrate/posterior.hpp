#pragma once
// The Bayesian fit of the free trackbars: a posterior over their positions
// and the noise of the chronology about the simulated index, sampled by
// DREAM(ZS); its median is the answer, its quantiles the ranges.
#include <optional>
#include <vector>

#include "calibrate/fitting.hpp"
#include "calibrate/posterior_predictive.hpp"
#include "calibrate/procedures.hpp"

namespace arbolab {

struct PosteriorFit {
    // The draw nearest the predictive mean (or the median), rounded and ordered; none (no
    // positions, r NaN) where the chains were too short for R-hat (rHat NaN).
    Scored answer;
    std::vector<int> low, high;  // 95 % credible interval of each bar's position
    double rHat = 0;             // the largest split R-hat over every coordinate's second half
    double acceptance = 0;
    int walkers = 0, steps = 0;  // the chains and their generations
    std::vector<PosteriorDraw> draws;  // thinned from the second half, for the predictive index
};

// Log-likelihood of the chronology y given the simulated index x over the
// masked years, both standardised there, y = x + e with AR(1) errors
// e_t = phi e_{t-1} + u_t, u_t ~ N(0, sigma^2), the first year of each run
// of consecutive years drawn from the stationary distribution (the
// estimator of Tolwinski-Ward et al. 2013 for a monthly growth model, here
// with the persistence a parameter too). -infinity where x is constant.
double ar1LogLikelihood(const std::vector<double>& x, const std::vector<double>& y, const YearMask& years, double sigma,
                        double phi);

// The least runs with which posteriorFit's chains sample long enough for
// R-hat: their first states, six generations and the answer's run.
long posteriorLeastRuns();

// The draw whose index, standardised over the fitted years, correlates
// best over every year with the draws' mean index: the posterior's
// predictive mean as a set one can run, save and move on the trackbars.
// A median taken bar by bar can fall between the posterior's modes, where
// no draw is; the mean of the draws' indices is the posterior-predictive
// mean (the Bayes estimate under squared error), and the draw nearest it
// is a medoid of the draws (Kaufman & Rousseeuw 1990). Runs the draws;
// nothing where none has growth.
std::optional<std::vector<int>> nearestToPredictiveMean(Fitting& fit, const std::vector<PosteriorDraw>& draws);

// Samples the posterior of the free bars' positions (prior: normal about
// the start with `priorWidth` of each bar's span as deviation, truncated to
// the bar; 0: uniform over the bar), log sigma (flat on [log 0.05, log 5])
// and phi (uniform on (-0.95, 0.95)), with `budget` runs in all.
// The climate's offset and factor, where free, have their own normal
// priors about their centres (Objective::priorDeviation) whatever the width.
// With an `anchor` (a fitted set of every free bar), only the bars it moved
// are sampled, the others held at the start, and half the chains start
// about the anchor, half about the start. The answer is the draw nearest
// the draws' mean index (nearestToPredictiveMean), or the median of the
// chains bar by bar where no draw has growth; the intervals hold it.
PosteriorFit posteriorFit(Fitting& fit, long budget, unsigned long long seed, double priorWidth,
                          const std::vector<int>& anchor = {});

}  // namespace arbolab
