#include "calibrate/procedures.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/errors.hpp"
#include "calibrate/fit_skill.hpp"

namespace arbolab {

namespace {

constexpr const char* NAMES[] = {"forward", "penalized", "full", "start"};

std::vector<double> seriesOf(const Simulated& s, int years) {
    std::vector<double> x(static_cast<std::size_t>(years) + 1, 0);
    for (int i = 1; i <= years; ++i) x[static_cast<std::size_t>(i)] = s.growth[i];
    return x;
}

std::vector<std::size_t> everyBar(const CalibrationObjective& o) {
    std::vector<std::size_t> all(o.free().size());
    for (std::size_t f = 0; f < all.size(); ++f) all[f] = f;
    return all;
}

std::vector<std::size_t> movedBars(const CalibrationObjective& o, const Scored& best) {
    std::vector<std::size_t> moved;
    for (std::size_t f = 0; f < o.free().size(); ++f)
        if (best.positions[f] != o.startPositions()[f]) moved.push_back(f);
    return moved;
}

// Forward selection: each step moves every bar not yet freed alone over
// its range from the current set, takes the one that raises r most, and
// refits it together with the bars freed before. The step is kept only
// where the new r is significantly above the old one: a one-sided test of
// the two dependent correlations (Meng, Rosenthal & Rubin 1992) at `alpha`
// divided by the number of bars tried (Bonferroni), since the best of
// many tries looks better than it is.
ProcedureResult forward(const ProcedureSettings& s, Fitting& fit) {
    const CalibrationObjective& o = fit.runs().objective();
    const auto& free = o.free();
    long budget = s.budget;
    Simulated currentSeries;
    ProcedureResult result{fit.evaluate(o.startPositions(), &currentSeries), {}};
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
        Scored refit = polish(fit, swept[top], moving, std::min(budget, 60L * static_cast<long>(moving.size()) + 100),
                              s.seed + static_cast<unsigned>(moving.size()));
        budget -= fit.runs().runs() - before;
        Simulated refitSeries;
        refit = fit.evaluate(refit.positions, &refitSeries);
        --budget;
        const double rx = correlationOver(seriesOf(refitSeries, o.years()), seriesOf(currentSeries, o.years()), years);
        const double p = upperNormalP(dependentCorrelationZ(refit.r, result.best.r, rx, fit.yearCount()));
        if (!(p < s.alpha / static_cast<double>(remaining.size()))) break;
        result.best = std::move(refit);
        currentSeries = refitSeries;
        result.freed = std::move(moving);
    }
    return result;
}

}  // namespace

std::string procedureNames() {
    std::string out;
    for (const char* n : NAMES) out += (out.empty() ? "" : " ") + std::string(n);
    return out;
}

bool isProcedure(const std::string& name) {
    return std::find_if(std::begin(NAMES), std::end(NAMES), [&](const char* n) { return name == n; }) != std::end(NAMES);
}

ProcedureResult runProcedure(const ProcedureSettings& s, CandidateRuns& runs, const YearMask& years,
                             const std::function<void()>& afterBatch, std::vector<Scored>* log) {
    if (!isProcedure(s.method)) throw InputError("Unknown method \"" + s.method + "\"; the methods are " + procedureNames());
    const CalibrationObjective& o = runs.objective();
    Fitting fit(runs, years, s.method == "penalized" ? s.penalty : 0, afterBatch, s.penaltyNorm);
    fit.keepLog(log != nullptr);
    ProcedureResult result;
    if (s.method == "forward") {
        result = forward(s, fit);
    } else {
        const Scored start = fit.evaluate(o.startPositions());
        if (s.method == "start") {
            result.best = start;
        } else if (s.method == "full") {
            const long colony = s.budget / 2;
            Scored best = antColony(fit, start, everyBar(o), colony, s.seed);
            result.best = polish(fit, best, everyBar(o), s.budget - colony, s.seed);
        } else {
            result.best = polish(fit, start, everyBar(o), s.budget, s.seed);
        }
        result.freed = movedBars(o, result.best);
    }
    if (log) *log = fit.log();
    return result;
}

std::vector<YearMask> foldsOf(const YearMask& calibration, int folds) {
    std::vector<std::size_t> years;
    for (std::size_t i = 0; i < calibration.size(); ++i)
        if (calibration[i]) years.push_back(i);
    std::vector<YearMask> out;
    for (int f = 0; f < folds; ++f) {
        YearMask m(calibration.size(), 0);
        const std::size_t from = years.size() * static_cast<std::size_t>(f) / static_cast<std::size_t>(folds);
        const std::size_t to = years.size() * static_cast<std::size_t>(f + 1) / static_cast<std::size_t>(folds);
        for (std::size_t k = from; k < to; ++k) m[years[k]] = 1;
        out.push_back(std::move(m));
    }
    return out;
}

CrossValidation crossValidate(const ProcedureSettings& settings, CandidateRuns& runs, const YearMask& calibration, int folds,
                              const std::function<void()>& afterBatch) {
    const CalibrationObjective& o = runs.objective();
    const std::size_t n = static_cast<std::size_t>(o.years()) + 1;
    std::vector<double> chronology(n, 0);
    for (int i = 1; i <= o.years(); ++i) chronology[static_cast<std::size_t>(i)] = o.chronology()[i];
    CrossValidation cv;
    cv.predicted.assign(n, std::numeric_limits<double>::quiet_NaN());
    int f = 0;
    for (const YearMask& held : foldsOf(calibration, folds)) {
        YearMask train = calibration;
        for (std::size_t i = 0; i < n; ++i)
            if (held[i]) train[i] = 0;
        ProcedureSettings s = settings;
        s.seed = settings.seed + static_cast<unsigned>(++f);
        ProcedureResult fitted = runProcedure(s, runs, train, afterBatch);
        const std::vector<double> prediction = standardized(seriesOf(runs.run(fitted.best.positions), o.years()), train);
        for (std::size_t i = 0; i < n; ++i)
            if (held[i]) cv.predicted[i] = prediction[i];
        cv.folds.push_back(std::move(fitted));
    }
    cv.r = correlationOver(cv.predicted, chronology, calibration);
    return cv;
}

}  // namespace arbolab
