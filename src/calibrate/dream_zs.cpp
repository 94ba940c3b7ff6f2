#include "calibrate/dream_zs.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "platform/split_mix64.hpp"

namespace arbolab {
namespace {

constexpr double MINUS_INFINITY = -std::numeric_limits<double>::infinity();
// The random part of each difference move: a relative spread of the
// difference and a tiny absolute one, which keep the chain ergodic
// (Vrugt 2016, eq. 29: b = 0.05, b* = 1e-6).
constexpr double RELATIVE_SPREAD = 0.05, ABSOLUTE_SPREAD = 1e-6;
// The snooker move's scale, uniform on [1.2, 2.2] (ter Braak & Vrugt 2008).
constexpr double SNOOKER_LOW = 1.2, SNOOKER_HIGH = 2.2;

double finiteOrLowest(double v) { return std::isnan(v) ? MINUS_INFINITY : v; }

std::size_t below(SplitMix64& random, std::size_t n) {
    return std::min(n - 1, static_cast<std::size_t>(random.uniform() * static_cast<double>(n)));
}

double normal(SplitMix64& random) {  // Box & Muller (1958)
    const double u = std::max(random.uniform(), 1e-300), v = random.uniform();
    return std::sqrt(-2 * std::log(u)) * std::cos(2 * M_PI * v);
}

// k different indices of the archive.
std::vector<std::size_t> distinct(SplitMix64& random, std::size_t n, std::size_t k) {
    std::vector<std::size_t> out;
    while (out.size() < k) {
        const std::size_t i = below(random, n);
        if (std::find(out.begin(), out.end(), i) == out.end()) out.push_back(i);
    }
    return out;
}

}  // namespace

EnsembleChain dreamZs(const LogDensityBatch& logDensity, std::vector<std::vector<double>> chains,
                      std::vector<std::vector<double>> archive, const DreamSettings& s, unsigned long long seed,
                      const std::function<bool()>& stop) {
    const std::size_t n = chains.size();
    if (n < 2) throw std::invalid_argument("DREAM(ZS) needs at least 2 chains");
    const std::size_t pairsMost = static_cast<std::size_t>(std::max(1, s.pairsMost));
    if (archive.size() < std::max<std::size_t>(3, 2 * pairsMost))
        throw std::invalid_argument("DREAM(ZS) needs an archive of at least 3 states and two for each pair");
    const std::size_t dim = chains.front().size();
    std::vector<std::size_t> moving;  // the coordinates sampled
    for (std::size_t d = 0; d < dim; ++d)
        if (d >= s.held.size() || !s.held[d]) moving.push_back(d);
    if (moving.empty()) throw std::invalid_argument("DREAM(ZS) needs a coordinate that moves");
    SplitMix64 random(seed);

    std::vector<double> logp;
    logDensity(chains, logp);
    for (double& v : logp) v = finiteOrLowest(v);
    EnsembleChain out;
    out.points.push_back(chains);
    out.logDensity.push_back(logp);
    long taken = 0, proposed = 0;
    for (int g = 0; g < s.generations; ++g) {
        if (stop && stop()) {
            out.stopped = true;
            break;
        }
        std::vector<std::vector<double>> proposals(n);
        std::vector<double> logJacobian(n, 0.0);
        for (std::size_t c = 0; c < n; ++c) {
            const std::vector<double>& x = chains[c];
            std::vector<double> y = x;
            if (random.uniform() < s.snooker) {
                // Snooker: along the line through x and an archived z, by the
                // difference of two more archived states projected onto it.
                const std::vector<std::size_t> k = distinct(random, archive.size(), 3);
                const std::vector<double>&z = archive[k[0]], &z1 = archive[k[1]], &z2 = archive[k[2]];
                double ee = 0, de = 0;
                for (std::size_t d : moving) ee += (x[d] - z[d]) * (x[d] - z[d]), de += (z1[d] - z2[d]) * (x[d] - z[d]);
                if (ee > 0) {
                    const double gamma = SNOOKER_LOW + (SNOOKER_HIGH - SNOOKER_LOW) * random.uniform();
                    double yy = 0;
                    for (std::size_t d : moving) {
                        y[d] = x[d] + gamma * de / ee * (x[d] - z[d]);
                        yy += (y[d] - z[d]) * (y[d] - z[d]);
                    }
                    // The move's Jacobian, (|y - z| / |x - z|)^(d - 1).
                    logJacobian[c] = 0.5 * (static_cast<double>(moving.size()) - 1) * std::log(yy / ee);
                }
            } else {
                // Parallel direction: the sum of differences of archived
                // pairs, over a random subset of the coordinates (crossover).
                const std::size_t pairs = 1 + below(random, pairsMost);
                const std::vector<std::size_t> k = distinct(random, archive.size(), 2 * pairs);
                const double cr = static_cast<double>(1 + below(random, static_cast<std::size_t>(std::max(1, s.crossoverValues)))) /
                                  std::max(1, s.crossoverValues);
                std::vector<char> moved(dim, 0);
                std::size_t count = 0;
                for (std::size_t d : moving)
                    if (random.uniform() < cr) moved[d] = 1, ++count;
                if (count == 0) moved[moving[below(random, moving.size())]] = 1, count = 1;
                const double gamma = random.uniform() < s.unitJump
                                         ? 1.0
                                         : 2.38 / std::sqrt(2.0 * static_cast<double>(pairs) * static_cast<double>(count));
                for (std::size_t d = 0; d < dim; ++d) {
                    if (!moved[d]) continue;
                    double diff = 0;
                    for (std::size_t p = 0; p < pairs; ++p) diff += archive[k[2 * p]][d] - archive[k[2 * p + 1]][d];
                    y[d] = x[d] + (1 + RELATIVE_SPREAD * (2 * random.uniform() - 1)) * gamma * diff + ABSOLUTE_SPREAD * normal(random);
                }
            }
            proposals[c] = std::move(y);
        }
        std::vector<double> proposedLogp;
        logDensity(proposals, proposedLogp);
        for (std::size_t c = 0; c < n; ++c) {
            ++proposed;
            const double q = finiteOrLowest(proposedLogp[c]);
            if (q == MINUS_INFINITY) continue;
            if (logp[c] == MINUS_INFINITY || std::log(std::max(random.uniform(), 1e-300)) < q - logp[c] + logJacobian[c]) {
                chains[c] = std::move(proposals[c]);
                logp[c] = q;
                ++taken;
            }
        }
        out.points.push_back(chains);
        out.logDensity.push_back(logp);
        if ((g + 1) % std::max(1, s.archiveEvery) == 0) archive.insert(archive.end(), chains.begin(), chains.end());
    }
    out.acceptance = proposed ? static_cast<double>(taken) / static_cast<double>(proposed) : 0;
    return out;
}

}  // namespace arbolab
