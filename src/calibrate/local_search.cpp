#include "calibrate/local_search.hpp"

#include <algorithm>
#include <atomic>
#include <random>
#include <thread>

namespace arbolab {

// Hooke, R. & Jeeves, T. A. (1961). "Direct search" solution of numerical
// and statistical problems. Journal of the ACM 8, 212-229. Kolda, T. G.,
// Lewis, R. M. & Torczon, V. (2003). Optimization by direct search: new
// perspectives on some classical and modern methods. SIAM Review 45,
// 385-482. Lourenço, H. R., Martin, O. C. & Stützle, T. (2003). Iterated
// local objective. In Handbook of Metaheuristics, Kluwer, 321-353.

std::vector<double> evaluateAll(Objective& objective, const std::vector<std::vector<int>>& candidates, int threads) {
    std::vector<double> r(candidates.size());
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < threads; ++w)
        workers.emplace_back([&] {
            for (std::size_t c; (c = next.fetch_add(1)) < candidates.size();) r[c] = -objective.evaluate(candidates[c]);
        });
    for (std::thread& w : workers) w.join();
    return r;
}

namespace {

// The ant colonies find the region of the best fit but are slow to climb its
// last steps. A compass search on whole trackbar steps does that cheaply
// (the pattern search of Hooke & Jeeves 1961 in its compass form; Kolda,
// Lewis & Torczon 2003): every free trackbar moved up and down by its step,
// the best move taken, the steps halved when none improves, until moves of
// one step fail too.
// Returns the top it reached; spends at most budget runs.
Evaluated climb(Objective& objective, Evaluated at, int divisor, long& budget, int threads) {
    const auto& free = objective.free();
    while (budget > 0 && !objective.stopped()) {
        std::vector<std::vector<int>> moves;
        bool unitSteps = true;
        for (std::size_t f = 0; f < free.size(); ++f) {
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
        const std::vector<double> rs = evaluateAll(objective, moves, threads);
        std::size_t bestMove = moves.size();
        for (std::size_t m = 0; m < moves.size(); ++m)
            if (rs[m] > at.r) at.r = rs[m], bestMove = m;
        if (bestMove < moves.size()) at.positions = moves[bestMove];
        else if (unitSteps) break;
        else divisor *= 2;
    }
    return at;
}

}  // namespace

// The fit's surface has many small tops near the best one: kicked restarts
// of the climb (iterated local search; Lourenço, Martin & Stützle 2003).
void polish(Objective& objective, Evaluated best, long budget, int threads, unsigned seed) {
    const auto& free = objective.free();
    std::mt19937 random(seed);
    best = climb(objective, std::move(best), 8, budget, threads);
    while (budget > 0 && !objective.stopped()) {
        Evaluated kicked = best;
        for (int k = 0; k < 3; ++k) {
            const std::size_t f = std::uniform_int_distribution<std::size_t>(0, free.size() - 1)(random);
            const int reach = std::max(1, (free[f]->max - free[f]->min) / 8);
            kicked.positions[f] = std::clamp(kicked.positions[f] + std::uniform_int_distribution<int>(-reach, reach)(random),
                                             free[f]->min, free[f]->max);
        }
        kicked.r = -objective.evaluate(kicked.positions);
        --budget;
        Evaluated top = climb(objective, std::move(kicked), 16, budget, threads);
        if (top.r > best.r) best = std::move(top);
    }
}

}  // namespace arbolab
