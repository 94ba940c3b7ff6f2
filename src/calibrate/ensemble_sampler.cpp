#include "calibrate/ensemble_sampler.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include "platform/split_mix64.hpp"

namespace arbolab {
namespace {


double finiteOrLowest(double v) { return std::isnan(v) ? -std::numeric_limits<double>::infinity() : v; }

}  // namespace

EnsembleChain ensembleSample(const LogDensityBatch& logDensity, std::vector<std::vector<double>> walkers, int steps,
                             unsigned long long seed, double a, const std::function<bool()>& stop) {
    const std::size_t n = walkers.size();
    if (n < 4 || n % 2) throw std::invalid_argument("the ensemble needs an even number of at least 4 walkers");
    const std::size_t dim = walkers.front().size();
    SplitMix64 random(seed);
    EnsembleChain chain;
    std::vector<double> logp;
    logDensity(walkers, logp);
    for (double& v : logp) v = finiteOrLowest(v);
    chain.points.push_back(walkers);
    chain.logDensity.push_back(logp);
    long taken = 0, proposed = 0;
    const std::size_t half = n / 2;
    for (int step = 0; step < steps; ++step) {
        for (std::size_t part = 0; part < 2; ++part) {
            if (stop && stop()) {
                chain.stopped = true;
                return chain;
            }
            // Each walker of this half stretched along the line through a
            // walker of the other half: Y = X_j + Z (X_k - X_j), Z drawn
            // from g(z) ~ 1/sqrt(z) on [1/a, a].
            const std::size_t first = part * half, other = (1 - part) * half;
            std::vector<std::vector<double>> proposals(half, std::vector<double>(dim));
            std::vector<double> z(half), u(half);
            for (std::size_t w = 0; w < half; ++w) {
                const std::size_t j = other + static_cast<std::size_t>(random.uniform() * static_cast<double>(half));
                const double r = random.uniform();
                z[w] = std::pow((a - 1) * r + 1, 2) / a;
                u[w] = random.uniform();
                for (std::size_t d = 0; d < dim; ++d)
                    proposals[w][d] = walkers[j][d] + z[w] * (walkers[first + w][d] - walkers[j][d]);
            }
            std::vector<double> proposedLogp;
            logDensity(proposals, proposedLogp);
            for (std::size_t w = 0; w < half; ++w) {
                ++proposed;
                const double q = (static_cast<double>(dim) - 1) * std::log(z[w]) + finiteOrLowest(proposedLogp[w]) - logp[first + w];
                if (std::log(std::max(u[w], 1e-300)) < q) {
                    walkers[first + w] = proposals[w];
                    logp[first + w] = finiteOrLowest(proposedLogp[w]);
                    ++taken;
                }
            }
        }
        chain.points.push_back(walkers);
        chain.logDensity.push_back(logp);
    }
    chain.acceptance = proposed ? static_cast<double>(taken) / static_cast<double>(proposed) : 0;
    return chain;
}

double splitRHat(const std::vector<std::vector<double>>& chains) {
    std::vector<std::vector<double>> halves;
    for (const std::vector<double>& c : chains) {
        const std::size_t h = c.size() / 2;
        if (h < 2) return std::numeric_limits<double>::quiet_NaN();
        halves.emplace_back(c.end() - static_cast<std::ptrdiff_t>(2 * h), c.end() - static_cast<std::ptrdiff_t>(h));
        halves.emplace_back(c.end() - static_cast<std::ptrdiff_t>(h), c.end());
    }
    if (halves.size() < 2) return std::numeric_limits<double>::quiet_NaN();
    const double m = static_cast<double>(halves.size()), len = static_cast<double>(halves.front().size());
    std::vector<double> means;
    double within = 0;
    for (const std::vector<double>& c : halves) {
        double mean = 0;
        for (double v : c) mean += v;
        mean /= len;
        double s2 = 0;
        for (double v : c) s2 += (v - mean) * (v - mean);
        within += s2 / (len - 1) / m;
        means.push_back(mean);
    }
    double grand = 0;
    for (double v : means) grand += v / m;
    double between = 0;
    for (double v : means) between += (v - grand) * (v - grand);
    between *= len / (m - 1);
    if (within <= 0) return between <= 0 ? 1.0 : std::numeric_limits<double>::infinity();
    const double pooled = (len - 1) / len * within + between / len;
    return std::sqrt(pooled / within);
}

double largestRHat(const EnsembleChain& chain, std::size_t from) {
    if (chain.points.size() <= from) return std::numeric_limits<double>::quiet_NaN();
    const std::size_t walkers = chain.points.front().size(), dim = chain.points.front().front().size();
    double worst = 0;
    for (std::size_t d = 0; d < dim; ++d) {
        std::vector<std::vector<double>> chains(walkers);
        for (std::size_t i = from; i < chain.points.size(); ++i)
            for (std::size_t w = 0; w < walkers; ++w) chains[w].push_back(chain.points[i][w][d]);
        const double r = splitRHat(chains);
        if (std::isnan(r)) return r;
        worst = std::max(worst, r);
    }
    return worst;
}

}  // namespace arbolab
