#pragma once
// A Markov chain Monte Carlo sampler that needs no gradients and no tuning
// of proposal scales: the affine-invariant ensemble sampler of Goodman &
// Weare (2010), with the stretch move made parallel by updating one half of
// the walkers against the other (Foreman-Mackey et al. 2013), so that each
// half's log-densities are asked for in one batch. With the convergence
// diagnostic it needs, the potential scale reduction R-hat.
#include <functional>
#include <vector>

namespace arbolab {

// Log-densities of a batch of points (NaN or -infinity: outside the support).
using LogDensityBatch = std::function<void(const std::vector<std::vector<double>>& points, std::vector<double>& logDensity)>;

struct EnsembleChain {
    // points[i][w]: walker w after step i (step 0: the start); logDensity alike.
    std::vector<std::vector<std::vector<double>>> points;
    std::vector<std::vector<double>> logDensity;
    double acceptance = 0;   // share of proposals taken
    bool stopped = false;    // `stop` said so before the last step
};

// Runs `steps` steps of the ensemble from `start` (at least 2 walkers, an even
// number, in general position). `a` is the stretch move's scale (2 in the
// paper). The same seed gives the same chain. `stop`, where given, is asked
// before each half-step.
EnsembleChain ensembleSample(const LogDensityBatch& logDensity, std::vector<std::vector<double>> start, int steps,
                             unsigned long long seed, double a = 2.0, const std::function<bool()>& stop = {});

// Split R-hat (Gelman & Rubin 1992; split as in Gelman et al. 2013, BDA3
// 11.4) of one quantity: each chain (a row) cut into its two halves, the
// halves taken as chains. Near 1 where the chains have mixed; 1.1 and
// above: not converged. NaN for fewer than 4 draws a chain.
double splitRHat(const std::vector<std::vector<double>>& chains);

// The largest split R-hat over every coordinate of the walkers' steps
// from `from` on, each walker taken as a chain.
double largestRHat(const EnsembleChain& chain, std::size_t from);

}  // namespace arbolab
