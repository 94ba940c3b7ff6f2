#include "calibrate/calibration.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <thread>

#include "calibrate/candidate_runs.hpp"
#include "calibrate/climate_bars.hpp"
#include "calibrate/cross_validation.hpp"
#include "calibrate/fitting.hpp"
#include "calibrate/identifiable.hpp"
#include "calibrate/local_search.hpp"
#include "calibrate/objective.hpp"
#include "calibrate/posterior_predictive.hpp"
#include "calibrate/procedures.hpp"
#include "calibrate/run_budget.hpp"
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
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

YearRange periodOf(const PreparedSite& site) {
    return {climateFileYear(site.inputs.climate), textToInt(site.inputs.endYear)};
}

// The soil-thaw parameters: without "Soil Melting" the run never reads them.
bool thawOnly(std::string_view key) { return key == "P7" || key == "P8" || key == "P9"; }

// The years a fit needs per free parameter before a warning: fewer, and the
// fit can follow the noise of the calibration years.
constexpr int YEARS_PER_PARAMETER = 10;

// Positions of each free bar the sensitivity sweep runs (every position of
// the shorter bars): a few hundred runs in all.
constexpr int SWEEP_STEPS = 40;

// Sets tried in the fit whose r over the calibration years is not
// significantly below the best r: their ranges are what the data cannot
// tell apart. Two correlations with the same chronology are dependent, so
// each is tested against the best with the correlation of the two
// simulations (Meng, Rosenthal & Rubin 1992), which means running again the
// sets near the top (at most `cap` of them).
std::vector<std::vector<int>> setsNotWorse(CandidateRuns& runs, std::vector<Scored> log, const YearMask& years, int n,
                                           std::size_t cap) {
    std::sort(log.begin(), log.end(), [](const Scored& a, const Scored& b) {
        const bool da = !std::isnan(a.r), db = !std::isnan(b.r);
        if (da != db) return da;
        if (da && a.r != b.r) return a.r > b.r;
        return a.positions < b.positions;
    });
    log.erase(std::unique(log.begin(), log.end(), [](const Scored& a, const Scored& b) { return a.positions == b.positions; }),
              log.end());
    while (!log.empty() && std::isnan(log.back().r)) log.pop_back();
    if (log.size() > cap) log.resize(cap);
    if (log.empty()) return {};
    std::vector<std::vector<int>> candidates;
    for (const Scored& s : log) candidates.push_back(s.positions);
    std::vector<Simulated> sims;
    runs.run(candidates, sims);
    if (!sims.front().defined) return {};  // the budget ran out first
    const Objective& o = runs.objective();
    const std::vector<double> best = o.series(sims.front());
    std::vector<std::vector<int>> out;
    for (std::size_t c = 0; c < log.size(); ++c) {
        if (!sims[c].defined) continue;
        const double rx = correlationOver(o.series(sims[c]), best, years);
        if (!significantlyBelow(log[c].r, log.front().r, rx, n)) out.push_back(candidates[c]);
    }
    return out;
}

// Sets along each free bar's profile: the bar set to one value after
// another, outward from the best set, and the other bars climbed again from
// the set before (a compass search of `runsPerPoint` runs), for as long as
// the climbed set is not significantly below the best (two misses in a row
// end a direction) (the dependent-
// correlation test, Meng, Rosenthal & Rubin 1992). The search keeps one
// combination where two parameters make up for each other; the profile
// follows the ridge they make, which is what the data cannot tell apart
// (the profile likelihood, Venzon & Moolgavkar 1988, with the test in place
// of the likelihood ratio).
std::vector<std::vector<int>> profileNotWorse(CandidateRuns& runs, const YearMask& years, int n, const std::vector<int>& best,
                                              long runsPerPoint, const std::function<void()>& tick) {
    Fitting fit(runs, years);
    Simulated bestSim;
    const Scored top = fit.evaluate(best, &bestSim);
    if (std::isnan(top.r)) return {};
    const Objective& o = runs.objective();
    const std::vector<double> bestSeries = o.series(bestSim);
    const auto& bars = o.free();
    std::vector<std::vector<int>> found;
    for (std::size_t f = 0; f < bars.size() && !runs.stopped(); ++f) {
        std::vector<std::size_t> others;
        for (std::size_t g = 0; g < bars.size(); ++g)
            if (g != f) others.push_back(g);
        const int step = std::max(1, (bars[f]->max - bars[f]->min) / 10);
        // Two climbs: one starting with coarse steps, one with fine steps, as
        // a ridge may be wide or narrow; each finds sets the other misses.
        for (const auto& [direction, divisor] : {std::pair{-1, 8}, {1, 8}, {-1, 32}, {1, 32}}) {
            Scored at = top;
            int misses = 0;  // the climb may find the ridge again one step on
            for (int v = top.positions[f] + direction * step; v >= bars[f]->min && v <= bars[f]->max && misses < 2 &&
                                                              !runs.stopped();
                 v += direction * step) {
                std::vector<int> p = at.positions;
                p[f] = v;
                long budget = runsPerPoint;
                at = compassSearch(fit, fit.evaluate(std::move(p)), others, divisor, budget);
                tick();
                Simulated sim = runs.run(at.positions);
                if (std::isnan(at.r) || !sim.defined ||
                    significantlyBelow(at.r, top.r, correlationOver(o.series(sim), bestSeries, years), n)) {
                    ++misses;
                    continue;
                }
                misses = 0;
                found.push_back(at.positions);
            }
        }
    }
    return found;
}

// The posterior's index over every year, from its thinned draws and its
// median, within the runs the budget leaves (the ranges take what is left
// after): the median and as many draws as fit, 2 at the least.
PosteriorPredictive predictiveOf(CandidateRuns& runs, const ProcedureResult& fitted, const YearMask& calibration,
                                 const YearMask& verification, long room, unsigned long long seed) {
    if (room < 3) return {};
    std::vector<PosteriorDraw> draws = fitted.draws;
    if (static_cast<long>(draws.size()) > room - 1) {
        // Evenly over the thinned draws, as they are over the chain.
        std::vector<PosteriorDraw> fewer;
        const std::size_t keep = static_cast<std::size_t>(room - 1);
        for (std::size_t k = 0; k < keep; ++k) fewer.push_back(draws[k * draws.size() / keep]);
        draws = std::move(fewer);
    }
    const CandidateRuns::Cap cap(runs, static_cast<long>(draws.size()) + 1);
    return posteriorPredictive(runs, draws, fitted.best.positions, calibration, verification, seed);
}

// The years a fit and its folds need, `years` of the calibration period
// counted as `counted` says: its length (""), or its years with climate data.
void checkCalibrationYears(YearRange calibration, int years, int folds, const std::string& counted) {
    const std::string period = yearRangeText(calibration);
    if (years < 10)
        throw InputError("The calibration period " + period + " has " + std::to_string(years) + " years" + counted +
                         "; a fit needs at least 10");
    if (folds > years)
        throw InputError(std::to_string(folds) + " folds are more than the " + std::to_string(years) + " years" + counted +
                         " of the calibration period " + period);
    if (folds > 0 && years / folds < 3)
        throw InputError(std::to_string(folds) + " folds over the " + std::to_string(years) + " calibration years" + counted + " " +
                         period + " leave a fold of " + std::to_string(years / folds) + (years / folds == 1 ? " year" : " years") +
                         "; a fold needs at least 3 (at most " + std::to_string(years / 3) + " folds)");
}

}  // namespace

CalibrationResult calibrate(const PreparedSite& site, const CalibrationSettings& given, const std::atomic<bool>* stop,
                            const std::function<void(const CalibrationProgress&)>& progress) {
    const auto started = Clock::now();
    CalibrationSettings settings = given;
    // The settings first: every mistake before any work.
    for (const std::string& key : settings.freeKeys)
        if (!findTunable(key) && !isClimateKey(key))
            throw InputError("Unknown parameter key \"" + key + "\" in --free; the keys are " + tunableKeys() + " and the climate's " +
                             std::string(TEMPERATURE_OFFSET_KEY) + " " + std::string(PRECIPITATION_FACTOR_KEY));
    if (settings.budget < 1) throw InputError("The budget must be at least 1 run");
    if (!isAlgorithm(settings.algorithm))
        throw InputError("Unknown algorithm \"" + settings.algorithm + "\"; the algorithms are " + std::string(ALGORITHMS));
    const std::string method = settings.method.empty() ? std::string(DEFAULT_METHOD) : settings.method;
    if (!isProcedure(method)) throw InputError("Unknown method \"" + method + "\"; the methods are " + procedureNames());
    if (settings.decision != "cv" && settings.decision != "significant" && settings.decision != "none")
        throw InputError("Unknown decision \"" + settings.decision + "\"; the decisions are cv, significant and none");
    if (settings.folds < 0 || settings.folds == 1)
        throw InputError("The cross-validation needs at least 2 folds (or 0 for none), not " + std::to_string(settings.folds));
    const YearRange period = periodOf(site);
    CalibrationResult result;
    result.method = method;
    result.folds = settings.folds;
    result.seed = settings.seed;
    result.budget = settings.budget;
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
    checkCalibrationYears(result.calibration, result.calibration.years(), settings.folds, "");
    if (result.verification) {
        if (!inside(*result.verification))
            throw InputError("The verification period " + text(*result.verification) + " is not within the run's years " + text(period));
        if (result.verification->first <= result.calibration.last && result.calibration.first <= result.verification->last)
            throw InputError("The calibration period " + text(result.calibration) + " and the verification period " +
                             text(*result.verification) + " overlap: verification years must not influence the fit");
    }

    // The free bars: those named, or all; never the soil-thaw ones without soil thaw.
    std::vector<std::string> free, leftOut;
    for (const TrackBarRule& rule : TRACKBAR_RULES) {
        const std::string key(rule.key);
        const bool named = settings.freeKeys.empty() ||
                           std::find(settings.freeKeys.begin(), settings.freeKeys.end(), key) != settings.freeKeys.end();
        if (!named) continue;
        if (!settings.soilMelting && thawOnly(key)) leftOut.push_back(key);
        else free.push_back(key);
    }
    // The climate's offset and factor only where named: off by default.
    for (const std::string_view key : {TEMPERATURE_OFFSET_KEY, PRECIPITATION_FACTOR_KEY})
        if (std::find(settings.freeKeys.begin(), settings.freeKeys.end(), std::string(key)) != settings.freeKeys.end())
            free.emplace_back(key);
    if (free.empty())
        throw InputError("No parameter is left to fit: " + [&] {
            std::string keys;
            for (const std::string& k : leftOut) keys += (keys.empty() ? "" : ", ") + k;
            return keys;
        }() + " act only with soil thaw (--soil-melting, the \"Soil Melting\" box)");
    if (!leftOut.empty() && !settings.freeKeys.empty()) {
        std::string keys;
        for (const std::string& k : leftOut) keys += (keys.empty() ? "" : ", ") + k;
        result.notes.push_back(keys + " not fitted: they act only with soil thaw (--soil-melting, the \"Soil Melting\" box)");
    }
    settings.freeKeys = free;

    auto seconds = [&] { return std::chrono::duration<double>(Clock::now() - started).count(); };
    const int threads = settings.threads > 0 ? settings.threads : std::max(1u, std::thread::hardware_concurrency());
    Objective objective(site, settings);  // runs the starting set: input errors end the calibration here
    const YearMask calibrationMask = objective.mask(result.calibration.first, result.calibration.last);
    // The n of every statistic over the calibration years: the years with
    // climate data, which a record with missing years has fewer of than
    // the period is long.
    const int calibrationYears = static_cast<int>(std::count(calibrationMask.begin(), calibrationMask.end(), 1));
    result.calibrationN = calibrationYears;
    if (calibrationYears < result.calibration.years())
        checkCalibrationYears(result.calibration, calibrationYears, settings.folds, " with climate data");
    CandidateRuns runs(objective, threads, stop);
    constexpr std::size_t RANGE_SETS = 3000;
    constexpr long PROFILE_RUNS_PER_POINT = 240;
    const RunShares shares = runShares(settings.budget, settings.folds);
    CalibrationProgress shown;
    shown.phase = "fit";
    shown.budget = settings.budget;
    auto lastShown = Clock::now() - std::chrono::seconds(1);
    auto show = [&](bool now) {
        if (!progress || (!now && Clock::now() - lastShown < std::chrono::milliseconds(100))) return;
        lastShown = Clock::now();
        shown.runs = runs.runs();
        shown.budget = std::max(shown.budget, shown.runs);
        shown.seconds = seconds();
        progress(shown);
        shown.note.clear();
    };
    if (static_cast<int>(free.size()) * YEARS_PER_PARAMETER > calibrationYears) {
        result.notes.push_back(std::to_string(free.size()) + " free parameters for " + std::to_string(calibrationYears) +
                               " calibration years (fewer than " + std::to_string(YEARS_PER_PARAMETER) +
                               " years each): a fit can follow the noise of those years. Quote the cross-validated r, "
                               "not the calibration r; fewer free parameters (--free) fit more steadily");
        shown.note = "warning: " + result.notes.back();
        show(true);
    }

    RunState startState;
    const bool startDefined = objective.runPlain(objective.startPositions(), startState);
    result.start = startDefined ? statisticsOf(startState, result.calibration, result.verification) : SetStatistics{};
    if (!startDefined) result.start.calibration.r = result.start.verification.r = NaN;
    // A chronology without variance over the years fitted on correlates
    // with nothing: said as such, not as a search that found no growth.
    {
        double low = INFINITY, high = -INFINITY;
        for (int i = 1; i <= startState.NUM; ++i)
            if (startState.YEARS_ARRAY[i] >= result.calibration.first && startState.YEARS_ARRAY[i] <= result.calibration.last) {
                low = std::min(low, startState.GR_INI[i]);
                high = std::max(high, startState.GR_INI[i]);
            }
        if (low == high)
            throw InputError("The chronology is flat over the calibration years " + yearRangeText(result.calibration) +
                             ": every index is " + shortestRoundTrip(low) +
                             ", so no correlation with it can be computed and nothing can be fitted to it");
    }

    // The fit on every calibration year.
    ProcedureSettings procedure;
    procedure.method = method;
    procedure.budget = shares.fit;
    procedure.seed = settings.seed;
    procedure.algorithm = settings.algorithm;
    procedure.priorWidth = settings.priorWidth;
    shown.phase = "fit";
    std::vector<Scored> log;
    long phaseStart = runs.runs();
    const ProcedureResult fitted = runProcedure(procedure, runs, calibrationMask, [&](const Fitting& fit) {
        shown.bestR = fit.best().r;
        show(false);
    }, &log);
    if (std::isnan(fitted.best.r)) {
        if (runs.stopped()) throw InputError("The calibration was stopped before any set with growth was found");
        throw InputError("No parameter set tried gave growth in any year: the index is undefined for all " +
                         std::to_string(log.size()) + " runs");
    }
    result.phaseRuns.fit = runs.runs() - phaseStart;
    std::vector<int> answer = fitted.best.positions;
    result.rHat = fitted.rHat;
    if (!fitted.fallbackWhy.empty()) {
        // The chains could not give the answer: said, with the budget that lets them sample.
        long least = settings.budget + 1;
        while (runShares(least, settings.folds).fit < posteriorLeastFitRuns()) ++least;
        const std::string instead = ": the answer is " + fitted.fallbackTo + ", without credible intervals";
        if (fitted.fallbackWhy == POSTERIOR_TOO_SHORT) {
            result.rHat = std::numeric_limits<double>::infinity();  // not reached: counted as not converged
            result.notes.push_back("the posterior was not sampled (R-hat not reached): a budget of " + std::to_string(settings.budget) +
                                   (settings.budget == 1 ? " run" : " runs") + " gives its fit " + std::to_string(shares.fit) +
                                   ", and its chains need " + std::to_string(posteriorLeastFitRuns()) +
                                   " for R-hat to be judged" + instead + "; --budget " + std::to_string(least) +
                                   " or more samples it, and convergence (R-hat below 1.1) takes more");
        } else if (fitted.fallbackWhy == POSTERIOR_NO_GROWTH)
            result.notes.push_back("the posterior's median set gives growth in no year" + instead);
        else
            result.notes.push_back("stopped before the posterior had an answer" + instead);
    } else if (fitted.rHat >= 1.1)
        result.notes.push_back("the posterior has not converged (largest R-hat " + fixed(fitted.rHat, 0, 2) +
                               ", 1.1 or above): its answer and intervals may still move; a larger --budget samples longer");
    std::vector<std::size_t> freed = fitted.freed;
    shown.bestR = fitted.best.r;
    show(true);  // the fit's last word, which a plot of its best r ends on

    // How well the procedure holds on years it was not fitted on, and
    // whether it beats the starting set there.
    result.expectedVerificationR = result.startExpectedR = result.fittedExpectedR = NaN;
    if (settings.folds > 0 && shares.fold == 0)
        result.notes.push_back("no cross-validation: a budget of " + std::to_string(settings.budget) + " runs leaves too few for " +
                               std::to_string(settings.folds) + " folds; a larger budget or fewer folds");
    phaseStart = runs.runs();
    if (shares.fold > 0 && !runs.stopped()) {
        const CandidateRuns::Cap cap(runs, settings.folds * (shares.fold + FOLD_EXTRA_RUNS));
        const CrossValidation cv = crossValidate(procedure, runs, calibrationMask, settings.folds, [&](int fold) {
            shown.phase = "cross-validation " + std::to_string(fold + 1) + " of " + std::to_string(settings.folds);
            show(true);
        }, [&](const Fitting&) { show(false); });
        ProcedureSettings none = procedure;
        none.method = "start";
        const CrossValidation startCv = crossValidate(none, runs, calibrationMask, settings.folds);
        const double startR = startCv.r;
        if (!runs.interrupted()) {  // the cap fits every fold: only a stop cuts one
            result.fittedExpectedR = cv.r;
            result.startExpectedR = startR;
            for (const ProcedureResult& f : cv.folds) {
                std::vector<std::string> keys;
                for (std::size_t b : f.freed) keys.emplace_back(objective.free()[b]->key);
                result.foldFreed.push_back(std::move(keys));
            }
            // "significant": the fit only where its cross-validated r is
            // significantly above the start's (one-sided, 5 %), the two r
            // with the same chronology over the same years, dependent
            // through the correlation of the two predictions (Meng,
            // Rosenthal & Rubin 1992). Fewer fits fall below the start, and
            // fewer gain.
            const bool significant = settings.decision == "significant";
            const bool beats = significant ? dependentCorrelationZ(cv.r, startR, correlationOver(cv.predicted, startCv.predicted, calibrationMask),
                                                                   calibrationYears) > Z_95
                                           : cv.r > startR;
            result.keptStart = settings.decision != "none" && method != "start" && !beats;
            if (result.keptStart) {
                answer = objective.startPositions();
                freed.clear();
                result.notes.push_back(std::string("kept the starting set: the fitted sets did not beat it") +
                                       (significant ? " significantly (one-sided, 5 %)" : "") +
                                       " on the years they were not fitted on (cross-validated r " + fixed(cv.r, 0, 3) +
                                       " against " + fixed(startR, 0, 3) + ")");
            }
            result.expectedVerificationR = result.keptStart ? startR : cv.r;
            result.expectedP = correlationP(result.expectedVerificationR, calibrationYears);
        }
    }
    result.phaseRuns.crossValidation = runs.runs() - phaseStart;
    phaseStart = runs.runs();
    if (!fitted.draws.empty() && !runs.stopped()) {
        shown.phase = "posterior-predictive index";
        show(true);
        result.predictive = predictiveOf(runs, fitted, calibrationMask,
                                         result.verification ? objective.mask(result.verification->first, result.verification->last)
                                                             : YearMask{},
                                         settings.budget - PLAIN_RUNS - runs.runs(), settings.seed);
    }
    result.phaseRuns.predictive = runs.runs() - phaseStart;
    phaseStart = runs.runs();
    // The ranges take what the fits left, less the plain runs.
    std::optional<CandidateRuns::Cap> rangesCap;
    rangesCap.emplace(runs, settings.budget - PLAIN_RUNS - runs.runs());

    // Every free bar moved alone over its whole range, the others at the answer.
    shown.phase = "sensitivity and ranges";
    show(true);
    const auto& bars = objective.free();
    std::vector<double> sensitivity(bars.size(), 0);
    std::vector<Scored> swept;
    if (settings.ranges && !runs.stopped()) {
        std::vector<std::vector<int>> sweep;
        std::vector<std::size_t> ofBar;
        for (std::size_t f = 0; f < bars.size(); ++f) {
            const TrackBarRule& rule = *bars[f];
            const int steps = std::min(SWEEP_STEPS, rule.max - rule.min);
            for (int s = 0; s <= steps; ++s) {
                std::vector<int> p = answer;
                p[f] = rule.min + (rule.max - rule.min) * s / steps;
                sweep.push_back(std::move(p));
                ofBar.push_back(f);
            }
        }
        Fitting sweepFit(runs, calibrationMask);
        swept = sweepFit.evaluate(sweep);
        std::vector<double> lo(bars.size(), std::numeric_limits<double>::infinity()), hi(bars.size(), -lo[0]);
        for (std::size_t c = 0; c < swept.size(); ++c) {
            if (std::isnan(swept[c].r)) continue;
            lo[ofBar[c]] = std::min(lo[ofBar[c]], swept[c].r), hi[ofBar[c]] = std::max(hi[ofBar[c]], swept[c].r);
        }
        for (std::size_t f = 0; f < bars.size(); ++f) sensitivity[f] = hi[f] >= lo[f] ? hi[f] - lo[f] : 0;
    }
    result.undefinedRuns = static_cast<long>(std::count_if(log.begin(), log.end(), [](const Scored& s) { return std::isnan(s.r); }));
    // The sweep is a profile of each bar: where the search never went, it
    // still shows which values the data cannot tell from the best.
    log.insert(log.end(), swept.begin(), swept.end());
    std::vector<int> lowPos(bars.size(), std::numeric_limits<int>::max()), highPos(bars.size(), std::numeric_limits<int>::min());
    std::vector<std::vector<int>> notWorse;
    if (settings.ranges) notWorse = setsNotWorse(runs, log, calibrationMask, calibrationYears, RANGE_SETS);
    if (!notWorse.empty()) {
        std::vector<std::vector<int>> profiled =
            profileNotWorse(runs, calibrationMask, calibrationYears, notWorse.front(), PROFILE_RUNS_PER_POINT, [&] { show(false); });
        notWorse.insert(notWorse.end(), std::make_move_iterator(profiled.begin()), std::make_move_iterator(profiled.end()));
    }
    for (const std::vector<int>& p : notWorse) {
        ++result.setsNotWorse;
        for (std::size_t f = 0; f < bars.size(); ++f) lowPos[f] = std::min(lowPos[f], p[f]), highPos[f] = std::max(highPos[f], p[f]);
    }
    for (std::size_t f = 0; f < bars.size(); ++f)
        if (lowPos[f] > highPos[f]) lowPos[f] = highPos[f] = answer[f];
    result.rangesCut = runs.stopped() && !runs.interrupted();
    if (result.rangesCut)
        result.notes.push_back("the budget ran out in the ranges: they may be narrower than the data allow; a larger budget "
                               "follows them further");
    rangesCap.reset();
    result.phaseRuns.ranges = runs.runs() - phaseStart;
    // A posterior's ranges are its 95 % credible intervals, and hold its
    // answer (the median, which keeping the soil-water order may move).
    if (fitted.low.size() == bars.size())
        for (std::size_t f = 0; f < bars.size(); ++f) {
            lowPos[f] = fitted.low[f], highPos[f] = fitted.high[f];
            if (!result.keptStart) lowPos[f] = std::min(lowPos[f], answer[f]), highPos[f] = std::max(highPos[f], answer[f]);
        }
    // Stopped before the ranges were done: none is claimed.
    const bool rangesDone = settings.ranges && !runs.stopped();
    result.stopped = runs.stopped();

    // The answer run the plain way: what `run --tuned` prints, to the last digit.
    RunState bestState;
    (void)objective.runPlain(answer, bestState);
    result.best = statisticsOf(bestState, result.calibration, result.verification);
    for (std::size_t f = 0; f < bars.size(); ++f) {
        const TrackBarRule& rule = *bars[f];
        ParameterResult p;
        p.key = std::string(rule.key);
        p.trackBar = rule.number;
        p.startPosition = objective.startPositions()[f];
        auto value = [&](int position) { return objective.valueOf(f, position); };
        if (objective.isClimate(f)) {
            p.bestPosition = std::clamp(answer[f], rule.min, rule.max);
            p.best = value(p.bestPosition);
            result.bestClimate.push_back({p.key, p.best});
        } else {
            // As the run used it: a temperature pushed above its left neighbour counts where it went.
            const Tunable& t = tunableOf(rule);
            p.best = bestState.*t.mark ? bestState.*t.value : rule.value(answer[f]);
            p.bestPosition = rule.position(p.best);
        }
        p.start = value(p.startPosition);
        p.low = value(lowPos[f]);
        p.high = value(highPos[f]);
        p.spanLow = value(rule.min);
        p.spanHigh = value(rule.max);
        p.sensitivity = sensitivity[f];
        p.identifiable = rangesDone && identifiable(rule, lowPos[f], highPos[f], sensitivity[f], result.stopped);
        if (!rangesDone) {
            p.rangeOf = "not computed";
            p.low = p.high = p.best;
        } else if (p.best < std::min(p.low, p.high) - 1e-12 || p.best > std::max(p.low, p.high) + 1e-12) {
            p.rangeOf = "fit not kept";  // only a kept start lies outside the sets near the fit
        }
        p.freed = std::find(freed.begin(), freed.end(), f) != freed.end();
        const int at = std::clamp(p.bestPosition, rule.min, rule.max);
        p.atLimit = at == rule.min ? -1 : at == rule.max ? 1 : 0;
        result.parameters.push_back(p);
    }
    std::string limits;
    for (const ParameterResult& p : result.parameters)
        if (p.freed && p.atLimit) limits += (limits.empty() ? "" : ", ") + p.key + (p.atLimit < 0 ? " (lower)" : " (upper)");
    if (!limits.empty())
        result.notes.push_back("fitted at the end of its trackbar: " + limits +
                               "; the best may lie beyond the range the panel offers, or the fit is leaning on that parameter");
    // Every tuned value of the answer, T1..T4 as ordered, for a run and SAVE RESULT.
    for (const Tunable& t : TUNABLES)
        if (bestState.*t.mark) result.bestTuned.push_back({std::string(t.key), bestState.*t.value});

    // The answer's daily water balance.
    {
        Objective::Evaluator evaluator(objective);
        const LockstepWater w = evaluator.water(answer);
        WaterBalance& b = result.water;
        b.seasonDays = w.seasonDays;
        b.overdrawnShare = w.seasonDays ? static_cast<double>(w.overdrawnDays) / w.seasonDays : 0;
        b.floorShare = w.seasonDays ? static_cast<double>(w.floorDays) / w.seasonDays : 0;
        b.largestTranspiration = w.largestTranspiration;
        b.implausible = b.overdrawnShare > 0.25 || b.floorShare > 0.5;
        if (b.implausible)
            result.notes.push_back("implausible water balance: on " + fixed(100 * b.overdrawnShare, 0, 0) +
                                   " % of growth-season days transpiration exceeds the soil's water and the day's intake, and on " +
                                   fixed(100 * b.floorShare, 0, 0) + " % soil moisture sits at its floor W1 (largest daily "
                                   "transpiration " + fixed(b.largestTranspiration, 0, 1) + "): the fit may rest on a model "
                                   "state no soil has; look at C2, C3 and the W thresholds");
    }
    if (result.verification && !std::isnan(result.best.verification.r)) {
        const bool below = verificationSignificantlyBelow(result.best.calibration.r, result.best.calibration.years,
                                                          result.best.verification.r, result.best.verification.years);
        // Overfitting is a fitted set's; the start was fitted on nothing.
        const bool answerFitted = !result.keptStart && method != "start";
        result.overfitted = below && answerFitted;
        if (below && !answerFitted)
            result.notes.push_back("the relationship changes between the halves: the starting set's verification r " +
                                   fixed(result.best.verification.r, 0, 3) + " is significantly below its calibration r " +
                                   fixed(result.best.calibration.r, 0, 3));
    }
    if (objective.chronologies() > 1) {
        const Simulated startRun = runs.run(objective.startPositions());
        const Simulated answerRun = runs.run(answer);
        const YearMask verificationMask =
            result.verification ? objective.mask(result.verification->first, result.verification->last) : YearMask{};
        for (int k = 0; k < objective.chronologies(); ++k) {
            ChronologyFit c;
            if (k == 0) {
                c.path = site.typed.chronology;
                c.series = site.chronologySeries;
            } else {
                c.path = site.otherChronologies[static_cast<std::size_t>(k - 1)].path;
                c.series = site.otherChronologies[static_cast<std::size_t>(k - 1)].series;
            }
            c.startR = objective.rOf(startRun, calibrationMask, k);
            c.calibrationR = objective.rOf(answerRun, calibrationMask, k);
            c.verificationR = result.verification ? objective.rOf(answerRun, verificationMask, k) : NaN;
            result.chronologies.push_back(c);
        }
        result.combinedCalibrationR = objective.r(answerRun, calibrationMask);
    }
    // Every model run: the candidates' and the plain runs (run_budget.hpp).
    result.phaseRuns.plain = objective.runs() - runs.runs();
    result.runs = objective.runs();
    result.seconds = seconds();
    return result;
}

}  // namespace arbolab
