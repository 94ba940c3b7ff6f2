#include "calibrate/procedures.hpp"

#include "calibrate/local_search.hpp"
#include "calibrate/posterior.hpp"
#include "calibrate/search.hpp"
#include "calibrate/skill.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/errors.hpp"

namespace arbolab {

namespace {

// Each method and what it charges for moving away from the starting set.
struct Method {
    std::string_view name;
    Penalty penalty;
};
constexpr Penalty SPARSE_PENALTY = {0.1, 2, 0.01};
constexpr Method METHODS[] = {
    {"sparse", SPARSE_PENALTY}, {"shrunk", {0.1, 2, 0}}, {"forward", {}}, {"full", {}}, {"start", {}},
    {"posterior", {}},
};

std::vector<std::size_t> everyBar(const Objective& o) {
    std::vector<std::size_t> all(o.free().size());
    for (std::size_t f = 0; f < all.size(); ++f) all[f] = f;
    return all;
}

std::vector<std::size_t> movedBars(const Objective& o, const Scored& best) {
    std::vector<std::size_t> moved;
    for (std::size_t f = 0; f < o.free().size(); ++f)
        if (best.positions[f] != o.startPositions()[f]) moved.push_back(f);
    return moved;
}

// Backward elimination (as in stepwise regression, Efroymson 1960): each
// moved bar in turn put back where it started;
// the one whose return lowers r least goes back for good where that r is
// not significantly below the current one (one-sided test of the two
// dependent correlations at 5 %, Meng, Rosenthal & Rubin 1992), until every
// moved bar is needed. What stays moved is what the data ask for.
Scored pruned(Fitting& fit, Scored current) {
    if (fit.stopped()) return current;  // what is run now would come back undefined
    const Objective& o = fit.runs().objective();
    Simulated currentSeries;
    current = fit.evaluate(current.positions, &currentSeries);
    while (!fit.stopped()) {
        std::vector<std::vector<int>> back;
        for (std::size_t f = 0; f < o.free().size(); ++f)
            if (current.positions[f] != o.startPositions()[f]) {
                back.push_back(current.positions);
                back.back()[f] = o.startPositions()[f];
            }
        if (back.empty()) break;
        std::vector<Simulated> series;
        const std::vector<Scored> scored = fit.evaluate(std::move(back), &series);
        // A bar pushed back into order by its neighbour has not gone back.
        const std::size_t moved = movedBars(o, current).size();
        std::size_t least = scored.size();
        for (std::size_t c = 0; c < scored.size(); ++c)
            if (!std::isnan(scored[c].r) && movedBars(o, scored[c]).size() < moved &&
                (least == scored.size() || scored[c].r > scored[least].r))
                least = c;
        if (least == scored.size()) break;
        const double rx = correlationOver(o.series(series[least]), o.series(currentSeries), fit.years());
        if (significantlyBelow(scored[least].r, current.r, rx, fit.yearCount())) break;
        current = scored[least];
        currentSeries = series[least];
    }
    return current;
}

// Forward selection (Efroymson 1960): each step moves every bar not yet freed alone over
// its range from the current set, takes the one that raises r most, and
// refits it together with the bars freed before. The step is kept only
// where the new r is significantly above the old one: a one-sided test of
// the two dependent correlations (Meng, Rosenthal & Rubin 1992) at `alpha`
// divided by the number of bars tried (Bonferroni), since the best of
// many tries looks better than it is.
ProcedureResult forward(const ProcedureSettings& s, Fitting& fit) {
    const Objective& o = fit.runs().objective();
    const auto& free = o.free();
    long budget = s.budget;
    Simulated currentSeries;
    ProcedureResult result;
    result.best = fit.evaluate(o.startPositions(), &currentSeries);
    --budget;
    const std::vector<char>& years = fit.years();
    while (static_cast<int>(result.freed.size()) < s.maxFreed && budget > 0 && !fit.stopped()) {
        std::vector<std::size_t> remaining;
        for (std::size_t f = 0; f < free.size(); ++f)
            if (std::find(result.freed.begin(), result.freed.end(), f) == result.freed.end()) remaining.push_back(f);
        if (remaining.empty()) break;
        // Each remaining bar alone, at up to 21 positions evenly over its range.
        std::vector<std::vector<int>> sweep;
        std::vector<std::size_t> bar;
        for (std::size_t f : remaining) {
            const int span = free[f]->max - free[f]->min, steps = std::min(20, span);
            for (int k = 0; k <= steps; ++k) {
                std::vector<int> p = result.best.positions;
                p[f] = free[f]->min + span * k / steps;
                if (p[f] == result.best.positions[f]) continue;
                sweep.push_back(std::move(p));
                bar.push_back(f);
            }
        }
        if (static_cast<long>(sweep.size()) > budget) break;
        budget -= static_cast<long>(sweep.size());
        const std::vector<Scored> swept = fit.evaluate(std::move(sweep));
        std::size_t top = swept.size();
        for (std::size_t c = 0; c < swept.size(); ++c)
            if (top == swept.size() || betterScored(swept[c], swept[top])) top = c;
        if (top == swept.size() || !(swept[top].score > result.best.score)) break;
        std::vector<std::size_t> moving = result.freed;
        moving.push_back(bar[top]);
        const long before = fit.runs().runs();
        // One run kept back for the refit's own series.
        Scored refit = polish(fit, swept[top], moving, std::min(budget - 1, 60L * static_cast<long>(moving.size()) + 100),
                              s.seed + moving.size());
        budget -= fit.runs().runs() - before;
        Simulated refitSeries;
        refit = fit.evaluate(refit.positions, &refitSeries);
        --budget;
        const double rx = correlationOver(o.series(refitSeries), o.series(currentSeries), years);
        const double p = upperNormalP(dependentCorrelationZ(refit.r, result.best.r, rx, fit.yearCount()));
        if (!(p < s.alpha / static_cast<double>(remaining.size()))) break;
        result.best = std::move(refit);
        currentSeries = refitSeries;
        result.freed = std::move(moving);
    }
    return result;
}

// The sparse fit with `budget` runs: half of what it searches with on the
// ant colony over the whole space, half on polishing its best, keeping back
// what putting every bar back can take (a round per moved bar, one run per
// bar still moved), then pruned. `measuredStart`: the start, already run;
// `startOut`, where given, gets the start as measured.
Scored sparseAnswer(const ProcedureSettings& s, Fitting& fit, long budget, const Scored* measuredStart = nullptr,
                    Scored* startOut = nullptr) {
    const Objective& o = fit.runs().objective();
    const long before = fit.runs().runs();
    const Scored start = measuredStart ? *measuredStart : fit.evaluate(o.startPositions());
    if (startOut) *startOut = start;
    const long bars = static_cast<long>(o.free().size());
    const long search = budget - std::min(budget / 10, bars * (bars + 1) / 2 + 1) - (fit.runs().runs() - before);
    const long searchStart = fit.runs().runs();
    Scored best = globalSearch(fit, start, everyBar(o), search / 2, s.seed, s.algorithm);
    best = polish(fit, best, everyBar(o), search - (fit.runs().runs() - searchStart), s.seed);
    return pruned(fit, best);
}

}  // namespace

long posteriorLeastFitRuns() {
    long f = 1;
    while (f - f * 2 / 5 < posteriorLeastRuns()) ++f;
    return f;
}

std::string procedureNames() {
    std::string out;
    for (const Method& m : METHODS) out += (out.empty() ? "" : ", ") + std::string(m.name);
    return out;
}

bool isProcedure(std::string_view name) noexcept {
    return std::find_if(std::begin(METHODS), std::end(METHODS), [&](const Method& m) { return m.name == name; }) != std::end(METHODS);
}

ProcedureResult runProcedure(const ProcedureSettings& s, CandidateRuns& runs, const YearMask& years,
                             const std::function<void(const Fitting&)>& afterBatch, std::vector<Scored>* log) {
    const auto method = std::find_if(std::begin(METHODS), std::end(METHODS), [&](const Method& m) { return m.name == s.method; });
    if (method == std::end(METHODS)) throw InputError("Unknown method \"" + s.method + "\"; the methods are " + procedureNames());
    const Objective& o = runs.objective();
    Penalty penalty = method->penalty;
    if (s.penalty != 0) penalty.weight = s.penalty;
    if (s.perBar >= 0) penalty.perBar = s.perBar;
    // Every run of the procedure, its search, polishing and pruning, within its budget.
    const CandidateRuns::Cap cap(runs, s.budget);
    Fitting fit(runs, years, penalty, afterBatch);
    fit.keepLog(log != nullptr);
    ProcedureResult result;
    if (s.method == "forward") {
        result = forward(s, fit);
    } else if (s.method == "posterior") {
        // The sparse fit first, with two fifths of the budget: the
        // posterior samples only the bars it moved, from chains started
        // about it and about the start. Over every free bar, 25-40 years
        // leave a posterior whose chains do not mix within the budget.
        // The sparse fit runs the start first, so whatever the budget
        // leaves the chains, a set that grows where the start does stands
        // in for a posterior that could not be sampled.
        const long before = runs.runs();
        Fitting sparseFit(runs, years, SPARSE_PENALTY, afterBatch);
        Scored start;
        const Scored anchor = sparseAnswer(s, sparseFit, s.budget * 2 / 5, nullptr, &start);
        PosteriorFit posterior = posteriorFit(fit, s.budget - (runs.runs() - before), s.seed, s.priorWidth, anchor.positions);
        result.rHat = posterior.rHat;
        if (!std::isnan(posterior.answer.r)) {
            result.best = std::move(posterior.answer);
            result.low = std::move(posterior.low);
            result.high = std::move(posterior.high);
            result.draws = std::move(posterior.draws);
        } else {
            result.fallbackWhy = fit.runs().interrupted()           ? POSTERIOR_STOPPED
                                 : posterior.answer.positions.empty() ? POSTERIOR_TOO_SHORT
                                                                      : POSTERIOR_NO_GROWTH;
            const bool anchored = !std::isnan(anchor.r) && anchor.positions != start.positions;
            result.fallbackTo = anchored ? "the sparse fit's answer" : "the start";
            // Measured on the same years with no charge, as the posterior's own answer.
            result.best = anchored ? anchor : start;
            result.best.score = std::isnan(result.best.r) ? WORST_SCORE : result.best.r;
        }
        result.freed = movedBars(o, result.best);
    } else {
        const Scored start = fit.evaluate(o.startPositions());
        if (s.method == "start") {
            result.best = start;
        } else {
            // Half the budget on the ant colony over the whole space, half on
            // polishing its best.
            if (s.method == "sparse") {
                result.best = sparseAnswer(s, fit, s.budget, &start);
            } else {
                const long before = runs.runs();
                Scored best = globalSearch(fit, start, everyBar(o), s.budget / 2, s.seed, s.algorithm);
                result.best = polish(fit, best, everyBar(o), s.budget - (runs.runs() - before), s.seed);
            }
        }
        result.freed = movedBars(o, result.best);
    }
    if (log) *log = fit.log();
    return result;
}

}  // namespace arbolab
