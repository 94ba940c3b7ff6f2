#pragma once
// An ensemble of Markov chains as a sampler returns them (dream_zs.hpp),
// the log-densities it asks for in batches, and the convergence diagnostic
// the chains need, the potential scale reduction R-hat.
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

// Split R-hat (Gelman & Rubin 1992; split as in Gelman et al. 2013, BDA3
// 11.4) of one quantity: each chain (a row) cut into its two halves, the
// halves taken as chains. Near 1 where the chains have mixed; 1.1 and
// above: not converged. NaN for fewer than 4 draws a chain.
double splitRHat(const std::vector<std::vector<double>>& chains);

// The largest split R-hat over every coordinate of the walkers' steps
// from `from` on, each walker taken as a chain.
double largestRHat(const EnsembleChain& chain, std::size_t from);

}  // namespace arbolab
