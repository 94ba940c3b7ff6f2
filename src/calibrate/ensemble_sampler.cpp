#include "calibrate/ensemble_sampler.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace arbolab {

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
