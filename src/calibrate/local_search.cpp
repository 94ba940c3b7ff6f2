#include "calibrate/local_search.hpp"

#include "calibrate/seed_bits.hpp"

#include <algorithm>
#include <random>

namespace arbolab {

Scored compassSearch(Fitting& fit, Scored at, const std::vector<std::size_t>& moving, int divisor, long& budget) {
    const auto& free = fit.runs().objective().free();
    while (budget > 0 && !fit.stopped()) {
        std::vector<std::vector<int>> moves;
        bool unitSteps = true;
        for (std::size_t f : moving) {
            const int step = std::max(1, (free[f]->max - free[f]->min) / divisor);
            unitSteps = unitSteps && step == 1;
            for (int sign : {-1, 1}) {
                std::vector<int> p = at.positions;
                p[f] = std::clamp(p[f] + sign * step, free[f]->min, free[f]->max);
                if (p[f] != at.positions[f]) moves.push_back(std::move(p));
            }
        }
        if (static_cast<long>(moves.size()) > budget) moves.resize(static_cast<std::size_t>(budget));
        budget -= static_cast<long>(moves.size());
        bool improved = false;
        for (Scored& s : fit.evaluate(std::move(moves)))
            if (s.score > at.score) at = std::move(s), improved = true;
        if (!improved) {
            if (unitSteps) break;
            divisor *= 2;
        }
    }
    return at;
}

Scored polish(Fitting& fit, Scored best, const std::vector<std::size_t>& moving, long budget, std::uint64_t seed) {
    if (moving.empty()) return best;
    const auto& free = fit.runs().objective().free();
    std::mt19937 random(seed32(seed));
    best = compassSearch(fit, std::move(best), moving, 8, budget);
    while (budget > 0 && !fit.stopped()) {
        std::vector<int> kicked = best.positions;
        for (int k = 0; k < std::min<int>(3, static_cast<int>(moving.size())); ++k) {
            const std::size_t f = moving[std::uniform_int_distribution<std::size_t>(0, moving.size() - 1)(random)];
            const int reach = std::max(1, (free[f]->max - free[f]->min) / 8);
            kicked[f] = std::clamp(kicked[f] + std::uniform_int_distribution<int>(-reach, reach)(random), free[f]->min, free[f]->max);
        }
        --budget;
        Scored top = compassSearch(fit, fit.evaluate(std::move(kicked)), moving, 16, budget);
        if (top.score > best.score) best = std::move(top);
    }
    return best;
}

}  // namespace arbolab
