#include "calibrate/search.hpp"

// The optimiser. Candidates tried on the sample and on a harder case (a
// 100-year site fitted from a far start), best r against runs over five
// seeds: the extended ant colony (gaco; Schlüter, Egea & Banga 2009)
// reached the best r soonest and steadiest; improved harmony search (ihs;
// Mahdavi, Fesanghary & Damangir 2007) and the genetic algorithm (sga)
// trailed it, differential evolution (de; Storn & Price 1997) ignores that
// the positions are whole numbers. All four stay selectable (--algorithm).
#include <pagmo/algorithm.hpp>
#include <pagmo/algorithms/de.hpp>
#include <pagmo/algorithms/gaco.hpp>
#include <pagmo/algorithms/ihs.hpp>
#include <pagmo/algorithms/sga.hpp>
#include <pagmo/archipelago.hpp>
#include <pagmo/islands/thread_island.hpp>
#include <pagmo/population.hpp>
#include <pagmo/problem.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace arbolab {
namespace {

// The problem as the optimiser sees it: whole trackbar positions, -r to minimise.
struct Problem {
    Objective* objective = nullptr;
    long budget = 0;  // of this island
    mutable long evaluations = 0;

    pagmo::vector_double fitness(const pagmo::vector_double& x) const {
        if (evaluations >= budget || objective->stopped()) return {WORST};
        ++evaluations;
        std::vector<int> p(x.size());
        for (std::size_t i = 0; i < x.size(); ++i) p[i] = static_cast<int>(std::lround(x[i]));
        return {objective->evaluate(p)};
    }
    std::pair<pagmo::vector_double, pagmo::vector_double> get_bounds() const {
        pagmo::vector_double lo, hi;
        for (const TrackBarRule* r : objective->free()) lo.push_back(r->min), hi.push_back(r->max);
        return {lo, hi};
    }
    pagmo::vector_double::size_type get_nix() const { return objective->free().size(); }
    pagmo::thread_safety get_thread_safety() const { return pagmo::thread_safety::basic; }
};

pagmo::algorithm makeAlgorithm(const std::string& name, long budget, unsigned population, unsigned seed) {
    const long perGeneration = name == "ihs" ? 1 : population;
    const unsigned gens = static_cast<unsigned>(std::max(1L, (budget - population) / perGeneration + 1));
    if (name == "ihs") return pagmo::algorithm{pagmo::ihs(gens, 0.85, 0.35, 0.99, 1e-5, 1., seed)};
    if (name == "sga") return pagmo::algorithm{pagmo::sga(gens, .9, 1., .1, 1., 2u, "exponential", "uniform", "tournament", seed)};
    if (name == "de") return pagmo::algorithm{pagmo::de(gens, 0.8, 0.9, 2u, 1e-6, 1e-6, seed)};
    return pagmo::algorithm{pagmo::gaco(gens, population, 1.0, 0., 0.01, 1u, 7u, 100000u, 100000u, 0., false, seed)};
}

}  // namespace

bool isAlgorithm(std::string_view name) noexcept { return name == "gaco" || name == "ihs" || name == "sga" || name == "de"; }

void searchIslands(Objective& objective, const CalibrationSettings& settings, const std::vector<int>& startPositions, long islandBudget,
                   int threads, const std::function<void()>& progress) {
    const unsigned population = 24;
    pagmo::archipelago islands;
    for (int i = 0; i < threads; ++i) {
        const long share = islandBudget / threads + (i < islandBudget % threads ? 1 : 0);
        if (share < 1) continue;
        Problem problem{&objective, share};
        const unsigned seed = static_cast<unsigned>(settings.seed * 1000003ULL + static_cast<unsigned long long>(i));
        const unsigned size = static_cast<unsigned>(std::min<long>(population, share));
        // The first island starts from where the trackbars stand, the rest at random.
        pagmo::population pop{pagmo::problem{problem}, 0u, seed};
        for (unsigned k = 0; k < size; ++k)
            pop.push_back(i == 0 && k == 0 ? pagmo::vector_double(startPositions.begin(), startPositions.end())
                                           : pop.random_decision_vector());
        // A share no larger than a population is spent on the population itself.
        if (share <= static_cast<long>(size) || size < 4) continue;
        islands.push_back(pagmo::thread_island{}, makeAlgorithm(settings.algorithm, share, size, seed), std::move(pop));
    }
    islands.evolve();
    while (islands.status() == pagmo::evolve_status::busy) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        progress();
    }
    islands.wait_check();
}

}  // namespace arbolab
