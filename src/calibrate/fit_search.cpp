#include "calibrate/fit_search.hpp"

#include <pagmo/algorithm.hpp>
#include <pagmo/algorithms/gaco.hpp>
#include <pagmo/bfe.hpp>
#include <pagmo/population.hpp>
#include <pagmo/problem.hpp>

#include <algorithm>
#include <cmath>
#include <random>

namespace arbolab {

Fitting::Fitting(CandidateRuns& runs, YearMask years, double penalty, std::function<void()> afterBatch, int norm)
    : runs_(runs), years_(std::move(years)), penalty_(penalty), norm_(norm), afterBatch_(std::move(afterBatch)) {
    yearCount_ = static_cast<int>(std::count(years_.begin(), years_.end(), 1));
}

double Fitting::penaltyOf(const std::vector<int>& positions) const {
    if (penalty_ == 0) return 0;
    const auto& free = runs_.objective().free();
    const auto& start = runs_.objective().startPositions();
    double d = 0;
    for (std::size_t f = 0; f < free.size(); ++f) {
        const double u = static_cast<double>(positions[f] - start[f]) / std::max(1, free[f]->max - free[f]->min);
        d += norm_ == 1 ? std::abs(u) : u * u;
    }
    return penalty_ * d;
}

std::vector<Scored> Fitting::evaluate(std::vector<std::vector<int>> candidates, std::vector<Simulated>* series) {
    for (std::vector<int>& c : candidates) runs_.objective().keepSoilWaterOrder(c);
    std::vector<Simulated> own;
    std::vector<Simulated>& sims = series ? *series : own;
    runs_.run(candidates, sims);
    std::vector<Scored> out(candidates.size());
    for (std::size_t c = 0; c < candidates.size(); ++c) {
        out[c].positions = std::move(candidates[c]);
        out[c].r = runs_.objective().r(sims[c], years_);
        out[c].score = std::isnan(out[c].r) ? WORST_SCORE : out[c].r - penaltyOf(out[c].positions);
    }
    if (keepLog_) log_.insert(log_.end(), out.begin(), out.end());
    if (afterBatch_) afterBatch_();
    return out;
}

Scored Fitting::evaluate(std::vector<int> candidate, Simulated* series) {
    std::vector<Simulated> sims;
    Scored s = std::move(evaluate(std::vector<std::vector<int>>{std::move(candidate)}, &sims).front());
    if (series) *series = sims.front();
    return s;
}

bool betterScored(const Scored& a, const Scored& b) {
    if (a.score != b.score) return a.score > b.score;
    return a.positions < b.positions;
}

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

Scored polish(Fitting& fit, Scored best, const std::vector<std::size_t>& moving, long budget, unsigned seed) {
    if (moving.empty()) return best;
    const auto& free = fit.runs().objective().free();
    std::mt19937 random(seed);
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

namespace {

// The problem as the ant colony sees it: whole positions of the moving
// bars, the negative score to minimise. Batches come through `Batch`.
struct ColonyProblem {
    Fitting* fit = nullptr;
    const Scored* base = nullptr;
    const std::vector<std::size_t>* moving = nullptr;

    std::vector<int> candidate(const double* x) const {
        std::vector<int> p = base->positions;
        for (std::size_t m = 0; m < moving->size(); ++m) p[(*moving)[m]] = static_cast<int>(std::lround(x[m]));
        return p;
    }
    pagmo::vector_double fitness(const pagmo::vector_double& x) const { return {-fit->evaluate(candidate(x.data())).score}; }
    std::pair<pagmo::vector_double, pagmo::vector_double> get_bounds() const {
        pagmo::vector_double lo, hi;
        for (std::size_t f : *moving) lo.push_back(fit->runs().objective().free()[f]->min), hi.push_back(fit->runs().objective().free()[f]->max);
        return {lo, hi};
    }
    pagmo::vector_double::size_type get_nix() const { return moving->size(); }
};

// A generation's new members run together; past the budget, or once
// stopped, they score as undefined.
struct Batch {
    Fitting* fit = nullptr;
    const ColonyProblem* problem = nullptr;
    long* budget = nullptr;
    Scored* best = nullptr;

    pagmo::vector_double operator()(const pagmo::problem&, const pagmo::vector_double& dvs) const {
        const std::size_t n = problem->moving->size(), count = dvs.size() / n;
        std::vector<std::vector<int>> candidates;
        for (std::size_t c = 0; c < count && static_cast<long>(c) < *budget && !fit->stopped(); ++c)
            candidates.push_back(problem->candidate(&dvs[c * n]));
        *budget -= static_cast<long>(candidates.size());
        pagmo::vector_double f(count, -WORST_SCORE);
        std::vector<Scored> scored = fit->evaluate(std::move(candidates));
        for (std::size_t c = 0; c < scored.size(); ++c) {
            f[c] = -scored[c].score;
            if (betterScored(scored[c], *best)) *best = scored[c];
        }
        return f;
    }
};

}  // namespace

Scored antColony(Fitting& fit, const Scored& start, const std::vector<std::size_t>& moving, long budget, unsigned seed) {
    Scored best = start;
    if (moving.empty() || budget <= 0) return best;
    const unsigned size = static_cast<unsigned>(std::min<long>(24, budget));
    ColonyProblem problem{&fit, &start, &moving};
    pagmo::problem prob{problem};
    pagmo::population pop{prob, 0u, seed};
    // The first members: the start and random positions, run as one batch.
    std::vector<pagmo::vector_double> members{[&] {
        pagmo::vector_double x;
        for (std::size_t f : moving) x.push_back(start.positions[f]);
        return x;
    }()};
    while (members.size() < size) members.push_back(pop.random_decision_vector());
    pagmo::vector_double flat;
    for (const auto& m : members) flat.insert(flat.end(), m.begin(), m.end());
    Batch batch{&fit, &problem, &budget, &best};
    const pagmo::vector_double f = batch(prob, flat);
    for (std::size_t m = 0; m < members.size(); ++m) pop.push_back(members[m], {f[m]});
    if (budget < static_cast<long>(size) || size < 4 || fit.stopped()) return best;
    const unsigned gens = static_cast<unsigned>(budget / size);
    pagmo::gaco colony(gens, size, 1.0, 0., 0.01, 1u, 7u, 100000u, 100000u, 0., false, seed);
    colony.set_bfe(pagmo::bfe{batch});
    (void)colony.evolve(pop);
    return best;
}

}  // namespace arbolab
