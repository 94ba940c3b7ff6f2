#include "calibrate/calibration.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include "calibrate/local_search.hpp"
#include "calibrate/objective.hpp"
#include "calibrate/search.hpp"
#include "calibrate/skill.hpp"
#include "io/climate_file.hpp"
#include "platform/errors.hpp"
#include "platform/number_text.hpp"
#include "run/tunables.hpp"
#include "run/tuning_rules.hpp"

namespace arbolab {
namespace {

using Clock = std::chrono::steady_clock;

YearRange periodOf(const PreparedSite& site) {
    return {climateFileYear(site.inputs.climate), textToInt(site.inputs.endYear)};
}

}  // namespace

CalibrationResult calibrate(const PreparedSite& site, const CalibrationSettings& settings, const std::atomic<bool>* stop,
                            const std::function<void(const CalibrationProgress&)>& progress) {
    const auto started = Clock::now();
    // The settings first: every mistake before any work.
    for (const std::string& key : settings.freeKeys)
        if (!findTunable(key))
            throw InputError("Unknown parameter key \"" + key +
                             "\" in --free; the keys are " + tunableKeys());
    if (settings.budget < 1) throw InputError("The budget must be at least 1 run");
    if (!isAlgorithm(settings.algorithm))
        throw InputError("Unknown algorithm \"" + settings.algorithm + "\"; the algorithms are " + std::string(ALGORITHMS));
    const YearRange period = periodOf(site);
    CalibrationResult result;
    if (settings.calibration) {
        result.calibration = *settings.calibration;
    } else if (settings.noVerification) {
        result.calibration = period;
    } else {
        result.calibration = {period.first, period.first + period.years() / 2 - 1};
    }
    if (!settings.noVerification)
        result.verification = settings.verification ? *settings.verification
                                                    : YearRange{result.calibration.last + 1, period.last};
    auto inside = [&](YearRange r) { return r.first <= r.last && r.first >= period.first && r.last <= period.last; };
    auto text = [](YearRange r) { return yearRangeText(r); };
    if (!inside(result.calibration))
        throw InputError("The calibration period " + text(result.calibration) + " is not within the run's years " + text(period));
    if (result.calibration.years() < 10)
        throw InputError("The calibration period " + text(result.calibration) + " has " +
                         std::to_string(result.calibration.years()) + " years; a fit needs at least 10");
    if (result.verification) {
        if (!inside(*result.verification))
            throw InputError("The verification period " + text(*result.verification) + " is not within the run's years " + text(period));
        if (result.verification->first <= result.calibration.last && result.calibration.first <= result.verification->last)
            throw InputError("The calibration period " + text(result.calibration) + " and the verification period " +
                             text(*result.verification) + " overlap: verification years must not influence the fit");
    }

    Objective objective(site, settings, stop);
    objective.setCalibration(result.calibration);
    const auto& free = objective.free();

    // The starting set: where the trackbars stand before the objective.
    std::vector<int> startPositions;
    for (const TrackBarRule* rule : free) {
        const Tunable& t = tunableOf(*rule);
        const RunState& b = objective.base();
        startPositions.push_back(std::clamp(rule->position(b.*t.mark ? b.*t.value : objective.valueInFile(t)), rule->min, rule->max));
    }
    RunState startState;
    const bool startDefined = objective.run(startPositions, startState);  // input errors end the calibration here
    result.start = startDefined ? statisticsOf(startState, result.calibration, result.verification) : SetStatistics{};
    if (!startDefined) result.start.calibration.r = result.start.verification.r = std::numeric_limits<double>::quiet_NaN();

    // The search: one island per thread, each with its share of half the
    // budget and its own seed; the other half polishes the islands' best.
    const int threads = settings.threads > 0 ? settings.threads : std::max(1u, std::thread::hardware_concurrency());
    const long polishBudget = settings.budget / 2, islandBudget = settings.budget - polishBudget;
    searchIslands(objective, settings, startPositions, islandBudget, threads, [&] {
        if (progress)
            progress({objective.runs(), settings.budget, objective.bestR(), std::chrono::duration<double>(Clock::now() - started).count()});
    });
    {
        std::vector<Evaluated> found = objective.takeLog();
        const auto top = std::min_element(found.begin(), found.end(), better);
        if (top != found.end() && !std::isnan(top->r)) polish(objective, *top, polishBudget, threads, static_cast<unsigned>(settings.seed));
        objective.putBack(std::move(found));
    }

    // Every parameter moved alone over its whole range, the others at the best.
    std::vector<Evaluated> log = objective.takeLog();
    std::sort(log.begin(), log.end(), better);
    if (log.empty() || std::isnan(log.front().r)) {
        if (objective.stopped()) throw InputError("The calibration was stopped before any set with growth was found");
        throw InputError("No parameter set tried gave growth in any year: the index is undefined for all " +
                         std::to_string(log.size()) + " runs");
    }
    const Evaluated searchBest = log.front();
    std::vector<double> sensitivity(free.size(), 0);
    if (!objective.stopped()) {
        std::vector<std::vector<int>> sweep;
        std::vector<std::size_t> ofParameter;
        for (std::size_t f = 0; f < free.size(); ++f) {
            const TrackBarRule& rule = *free[f];
            const int steps = std::min(10, rule.max - rule.min);
            for (int s = 0; s <= steps; ++s) {
                std::vector<int> p = searchBest.positions;
                p[f] = rule.min + (rule.max - rule.min) * s / steps;
                sweep.push_back(std::move(p));
                ofParameter.push_back(f);
            }
        }
        const std::vector<double> rs = evaluateAll(objective, sweep, threads);
        std::vector<double> lo(free.size(), std::numeric_limits<double>::infinity()), hi(free.size(), -lo[0]);
        for (std::size_t c = 0; c < sweep.size(); ++c) {
            const std::size_t f = ofParameter[c];
            lo[f] = std::min(lo[f], rs[c]), hi[f] = std::max(hi[f], rs[c]);
        }
        for (std::size_t f = 0; f < free.size(); ++f) sensitivity[f] = hi[f] - lo[f];
        for (Evaluated& e : objective.takeLog()) log.push_back(std::move(e));
        std::sort(log.begin(), log.end(), better);
    }
    const Evaluated& best = log.front();
    result.runs = static_cast<long>(log.size()) + 1;
    result.stopped = objective.stopped();
    for (const Evaluated& e : log) result.undefinedRuns += std::isnan(e.r);

    // Sets not significantly worse than the best: a one-sided test of the
    // Fisher-z difference at 5 %, n the calibration years.
    const int n = result.calibration.years();
    std::vector<int> lowPos(free.size(), std::numeric_limits<int>::max()), highPos(free.size(), std::numeric_limits<int>::min());
    for (const Evaluated& e : log) {
        if (std::isnan(e.r) || significantlyBelow(e.r, best.r, n)) continue;
        ++result.setsNotWorse;
        for (std::size_t f = 0; f < free.size(); ++f)
            lowPos[f] = std::min(lowPos[f], e.positions[f]), highPos[f] = std::max(highPos[f], e.positions[f]);
    }

    RunState bestState;
    (void)objective.run(best.positions, bestState);
    result.best = statisticsOf(bestState, result.calibration, result.verification);
    for (std::size_t f = 0; f < free.size(); ++f) {
        const TrackBarRule& rule = *free[f];
        ParameterResult p;
        p.key = std::string(rule.key);
        p.trackBar = rule.number;
        p.startPosition = startPositions[f];
        // As the run used it: a temperature pushed above its left neighbour counts where it went.
        const Tunable& t = tunableOf(rule);
        p.best = bestState.*t.mark ? bestState.*t.value : rule.value(best.positions[f]);
        p.bestPosition = rule.position(p.best);
        p.start = rule.value(p.startPosition);
        p.low = rule.value(lowPos[f]);
        p.high = rule.value(highPos[f]);
        p.spanLow = rule.value(rule.min);
        p.spanHigh = rule.value(rule.max);
        p.sensitivity = sensitivity[f];
        p.identifiable = (highPos[f] - lowPos[f]) * 2 <= (rule.max - rule.min) && (result.stopped || sensitivity[f] >= 0.005);
        result.parameters.push_back(p);
    }
    // Every tuned value of the best set, T1..T4 as ordered, for a run and SAVE RESULT.
    for (const Tunable& t : TUNABLES)
        if (bestState.*t.mark) result.bestTuned.push_back({std::string(t.key), bestState.*t.value});
    if (result.verification && !std::isnan(result.best.verification.r)) {
        result.overfitted = verificationSignificantlyBelow(result.best.calibration.r, n, result.best.verification.r,
                                                           result.verification->years());
    }
    result.seconds = std::chrono::duration<double>(Clock::now() - started).count();
    return result;
}

}  // namespace arbolab
