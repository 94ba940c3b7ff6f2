#include "calibrate/search.hpp"

// The optimiser. Candidates tried on the sample and on a harder case (a
// 100-year site fitted from a far start), best r against runs over five
// seeds: the extended ant colony (gaco; Schlüter, Egea & Banga 2009)
// reached the best r soonest and steadiest; improved harmony search (ihs;
// Mahdavi, Fesanghary & Damangir 2007) and the genetic algorithm (sga)
// trailed it, differential evolution (de; Storn & Price 1997) ignores that
// the positions are whole numbers. All four stay selectable (--algorithm).
// The ant colony takes a generation's new members as one batch, which the
// lockstep model runs eight at a time; the other three ask one at a time.
#include <pagmo/algorithm.hpp>
#include <pagmo/algorithms/de.hpp>
#include <pagmo/algorithms/gaco.hpp>
#include <pagmo/algorithms/ihs.hpp>
#include <pagmo/algorithms/sga.hpp>
#include <pagmo/bfe.hpp>
#include <pagmo/population.hpp>
#include <pagmo/problem.hpp>

#include <algorithm>
#include <cmath>

#include "calibrate/seed_bits.hpp"

namespace arbolab {

namespace {

// What the optimiser spends and has found, shared by its copies of the problem.
struct SearchState {
    Fitting* fit = nullptr;
    const Scored* base = nullptr;
    const std::vector<std::size_t>* moving = nullptr;
    long budget = 0;
    Scored best;

    std::vector<int> candidate(const double* x) const {
        std::vector<int> p = base->positions;
        for (std::size_t m = 0; m < moving->size(); ++m) p[(*moving)[m]] = static_cast<int>(std::lround(x[m]));
        return p;
    }

    // Runs what the budget allows; the rest, and all once stopped, score as undefined.
    pagmo::vector_double measure(const pagmo::vector_double& dvs) {
        const std::size_t n = moving->size(), count = dvs.size() / n;
        std::vector<std::vector<int>> candidates;
        for (std::size_t c = 0; c < count && static_cast<long>(c) < budget && !fit->stopped(); ++c)
            candidates.push_back(candidate(&dvs[c * n]));
        budget -= static_cast<long>(candidates.size());
        pagmo::vector_double f(count, -WORST_SCORE);
        const std::vector<Scored> scored = fit->evaluate(std::move(candidates));
        for (std::size_t c = 0; c < scored.size(); ++c) {
            f[c] = -scored[c].score;
            if (betterScored(scored[c], best)) best = scored[c];
        }
        return f;
    }
};

// The problem as the optimiser sees it: whole positions of the moving bars,
// the negative score to minimise.
struct Problem {
    SearchState* state = nullptr;
    pagmo::vector_double fitness(const pagmo::vector_double& x) const { return state->measure(x); }
    std::pair<pagmo::vector_double, pagmo::vector_double> get_bounds() const {
        pagmo::vector_double lo, hi;
        for (std::size_t f : *state->moving) {
            const TrackBarRule& rule = *state->fit->runs().objective().free()[f];
            lo.push_back(rule.min), hi.push_back(rule.max);
        }
        return {lo, hi};
    }
    pagmo::vector_double::size_type get_nix() const { return state->moving->size(); }
};

// A generation's new members, run together.
struct Batch {
    SearchState* state = nullptr;
    pagmo::vector_double operator()(const pagmo::problem&, const pagmo::vector_double& dvs) const { return state->measure(dvs); }
};

pagmo::algorithm makeAlgorithm(std::string_view name, long budget, unsigned population, unsigned seed, SearchState& state) {
    const long perGeneration = name == "ihs" ? 1 : population;
    const unsigned gens = static_cast<unsigned>(std::max(1L, budget / perGeneration));
    if (name == "ihs") return pagmo::algorithm{pagmo::ihs(gens, 0.85, 0.35, 0.99, 1e-5, 1., seed)};
    if (name == "sga") return pagmo::algorithm{pagmo::sga(gens, .9, 1., .1, 1., 2u, "exponential", "uniform", "tournament", seed)};
    if (name == "de") return pagmo::algorithm{pagmo::de(gens, 0.8, 0.9, 2u, 1e-6, 1e-6, seed)};
    pagmo::gaco colony(gens, population, 1.0, 0., 0.01, 1u, 7u, 100000u, 100000u, 0., false, seed);
    colony.set_bfe(pagmo::bfe{Batch{&state}});
    return pagmo::algorithm{colony};
}

}  // namespace

bool isAlgorithm(std::string_view name) noexcept { return name == "gaco" || name == "ihs" || name == "sga" || name == "de"; }

Scored globalSearch(Fitting& fit, const Scored& start, const std::vector<std::size_t>& moving, long budget, std::uint64_t seed64,
                    std::string_view algorithm) {
    const unsigned seed = seed32(seed64);
    if (moving.empty() || budget <= 0) return start;
    SearchState state{&fit, &start, &moving, budget, start};
    const unsigned size = static_cast<unsigned>(std::min<long>(24, budget));
    pagmo::problem problem{Problem{&state}};
    pagmo::population pop{problem, 0u, seed};
    // The first members, the start among them, run as one batch.
    std::vector<pagmo::vector_double> members{[&] {
        pagmo::vector_double x;
        for (std::size_t f : moving) x.push_back(start.positions[f]);
        return x;
    }()};
    while (members.size() < size) members.push_back(pop.random_decision_vector());
    pagmo::vector_double flat;
    for (const auto& m : members) flat.insert(flat.end(), m.begin(), m.end());
    const pagmo::vector_double f = state.measure(flat);
    for (std::size_t m = 0; m < members.size(); ++m) pop.push_back(members[m], {f[m]});
    if (state.budget < static_cast<long>(size) || size < 4 || fit.stopped()) return state.best;
    (void)makeAlgorithm(algorithm, state.budget, size, seed, state).evolve(pop);
    return state.best;
}

}  // namespace arbolab
