#include "calibrate/calibration.hpp"

// The optimiser. Candidates tried on the sample and on a harder case (a
// 100-year site fitted from a far start), best r against runs over five
// seeds: the extended ant colony (gaco) reached the best r soonest and
// steadiest; improved harmony search (ihs) and the genetic algorithm (sga)
// trailed it, differential evolution (de) ignores that the positions are
// whole numbers. All four stay selectable (--algorithm).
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
#include <limits>
#include <memory>
#include <mutex>
#include <random>
#include <thread>

#include "io/climate_file.hpp"
#include "io/parameter_file.hpp"
#include "platform/errors.hpp"
#include "platform/number_text.hpp"
#include "plots/statistics.hpp"
#include "run/climate_years.hpp"
#include "run/growth.hpp"
#include "run/tunables.hpp"
#include "run/tuning_rules.hpp"

namespace arbolab {

namespace {

constexpr double WORST = 2.0;  // the objective is -r; an undefined index scores below any r

using Clock = std::chrono::steady_clock;

struct Evaluated {
    std::vector<int> positions;
    double r;  // over the calibration years; NaN when undefined
};

// The positions of the four temperature trackbars keep T1 <= T2 <= T3 <= T4
// as the panel keeps them: a bar left below its left neighbour is pushed to
// one step above it, within its own range.
void orderTemperatures(std::vector<int>& all) {
    for (int n = 2; n <= 4; ++n) {
        const TrackBarRule& rule = trackBarRule(n);
        int& p = all[static_cast<std::size_t>(n - 1)];
        const int left = all[static_cast<std::size_t>(n - 2)];
        if (left > p) p = std::min(left + 1, rule.max);
    }
}

Agreement agreementOver(const RunState& st, YearRange range) {
    REAL100 x, y;
    int n = 0;
    for (int i = 1; i <= st.NUM; ++i)
        if (st.YEARS_ARRAY[i] >= range.first && st.YEARS_ARRAY[i] <= range.last) {
            ++n;
            x[n] = st.GR_MIDDLE[i];
            y[n] = st.GR_INI[i];
        }
    Agreement a;
    a.years = n;
    a.r = n >= 2 ? pearson(n, x, y) : std::numeric_limits<double>::quiet_NaN();
    a.synch = n >= 2 ? synchronicityPercent(n, x, y) : std::numeric_limits<double>::quiet_NaN();
    return a;
}

// RE and CE of the simulated index rescaled to the chronology by least
// squares over the calibration years.
std::pair<double, double> reductionOfError(const RunState& st, YearRange cal, YearRange ver) {
    double sx = 0, sy = 0, sxx = 0, sxy = 0, n = 0;
    for (int i = 1; i <= st.NUM; ++i)
        if (st.YEARS_ARRAY[i] >= cal.first && st.YEARS_ARRAY[i] <= cal.last) {
            const double x = st.ANOTHER_GR_MIDDLE[i], y = st.GR_INI[i];
            sx += x, sy += y, sxx += x * x, sxy += x * y, n += 1;
        }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double det = n * sxx - sx * sx;
    if (n < 2 || det == 0) return {nan, nan};
    const double b = (n * sxy - sx * sy) / det, a = (sy - b * sx) / n, calMean = sy / n;
    double sse = 0, sCal = 0, vy = 0, vn = 0;
    for (int i = 1; i <= st.NUM; ++i)
        if (st.YEARS_ARRAY[i] >= ver.first && st.YEARS_ARRAY[i] <= ver.last) vy += st.GR_INI[i], vn += 1;
    if (vn < 2) return {nan, nan};
    const double verMean = vy / vn;
    double sVer = 0;
    for (int i = 1; i <= st.NUM; ++i)
        if (st.YEARS_ARRAY[i] >= ver.first && st.YEARS_ARRAY[i] <= ver.last) {
            const double y = st.GR_INI[i], e = y - (a + b * st.ANOTHER_GR_MIDDLE[i]);
            sse += e * e;
            sCal += (y - calMean) * (y - calMean);
            sVer += (y - verMean) * (y - verMean);
        }
    return {sCal > 0 ? 1 - sse / sCal : nan, sVer > 0 ? 1 - sse / sVer : nan};
}

// Everything read once and shared read-only by the evaluating threads, and
// the record of every set evaluated.
class Search {
public:
    Search(const PreparedSite& site, const CalibrationSettings& s, const std::atomic<bool>* stop)
        : site_(site), stop_(stop) {
        parameters_ = readParameterFile(site.inputs.parameters);
        parameters_.PC[16] = parameters_.KC[8];
        GrowthOptions read = site.options(false);
        climate_ = std::make_unique<PreparedClimate>(read, site.inputs.climate, textToInt(site.inputs.endYear),
                                                     parameters_.P);
        base_.K1 = s.soilMelting ? 1 : 0;
        base_.MEAN_RATES = s.meanRates ? 1 : 0;
        base_.DECIMAL_SEPARATOR = '.';
        applyTunedValues(base_, s.tuned);
        for (const TrackBarRule& rule : TRACKBAR_RULES) {
            const bool isFree = s.freeKeys.empty() ||
                                std::find(s.freeKeys.begin(), s.freeKeys.end(), std::string(rule.key)) != s.freeKeys.end();
            if (isFree) free_.push_back(&rule);
        }
    }

    const std::vector<const TrackBarRule*>& free() const { return free_; }
    bool stopped() const { return stop_ && stop_->load(std::memory_order_relaxed); }
    long runs() const { return runs_.load(std::memory_order_relaxed); }
    double bestR() const {
        std::lock_guard lock(mutex_);
        return bestR_;
    }
    void setCalibration(YearRange r) { calibration_ = r; }

    // The state a run of these free positions leaves; false when its index is undefined.
    bool run(const std::vector<int>& freePositions, RunState& st) const {
        st = base_;
        std::vector<int> all(TRACKBAR_RULES.size());
        std::vector<bool> set(TRACKBAR_RULES.size(), false);
        for (std::size_t k = 0; k < TRACKBAR_RULES.size(); ++k) {
            const TrackBarRule& rule = TRACKBAR_RULES[k];
            const Tunable& t = tunableOf(rule);
            all[k] = rule.position(st.*t.mark ? st.*t.value : valueInFile(t));
        }
        for (std::size_t f = 0; f < free_.size(); ++f) {
            const std::size_t k = static_cast<std::size_t>(free_[f] - TRACKBAR_RULES.data());
            all[k] = std::clamp(freePositions[f], free_[f]->min, free_[f]->max);
            set[k] = true;
        }
        const std::vector<int> before = all;
        orderTemperatures(all);
        for (std::size_t k = 0; k < all.size(); ++k) {
            if (!set[k] && all[k] == before[k]) continue;
            const Tunable& t = tunableOf(TRACKBAR_RULES[k]);
            st.*t.value = TRACKBAR_RULES[k].value(all[k]);
            st.*t.mark = true;
        }
        GrowthOptions o = site_.options(false);
        o.parameters = &parameters_;
        o.years = climate_.get();
        o.skipProtocol = true;
        try {
            GROWTH(st, site_.inputs.parameters, site_.inputs.climate, site_.inputs.chronology, site_.inputs.latitude,
                   site_.inputs.endYear, o);
        } catch (const InputError& e) {
            if (std::string_view(e.what()).find("index series is undefined") == std::string_view::npos) throw;
            return false;
        }
        return true;
    }

    // -r over the calibration years, recorded.
    double evaluate(const std::vector<int>& freePositions) {
        RunState st;
        double r = std::numeric_limits<double>::quiet_NaN();
        if (run(freePositions, st)) r = agreementOver(st, calibration_).r;
        runs_.fetch_add(1, std::memory_order_relaxed);
        std::lock_guard lock(mutex_);
        log_.push_back({freePositions, r});
        if (!std::isnan(r) && r > bestR_) bestR_ = r;
        return std::isnan(r) ? WORST : -r;
    }

    void putBack(std::vector<Evaluated> earlier) {
        std::lock_guard lock(mutex_);
        for (Evaluated& e : log_) earlier.push_back(std::move(e));
        log_ = std::move(earlier);
    }

    std::vector<Evaluated> takeLog() {
        std::lock_guard lock(mutex_);
        return std::move(log_);
    }

    double valueInFile(const Tunable& t) const { return t.inPC ? parameters_.PC[t.index] : parameters_.P[t.index]; }
    const RunState& base() const { return base_; }

private:
    const PreparedSite& site_;
    const std::atomic<bool>* stop_;
    ParameterSet parameters_;
    std::unique_ptr<PreparedClimate> climate_;
    RunState base_;
    std::vector<const TrackBarRule*> free_;
    YearRange calibration_;
    std::atomic<long> runs_{0};
    mutable std::mutex mutex_;
    std::vector<Evaluated> log_;
    double bestR_ = -std::numeric_limits<double>::infinity();
};

// The problem as the optimiser sees it: whole trackbar positions, -r to minimise.
struct Problem {
    Search* search = nullptr;
    long budget = 0;  // of this island
    mutable long evaluations = 0;

    pagmo::vector_double fitness(const pagmo::vector_double& x) const {
        if (evaluations >= budget || search->stopped()) return {WORST};
        ++evaluations;
        std::vector<int> p(x.size());
        for (std::size_t i = 0; i < x.size(); ++i) p[i] = static_cast<int>(std::lround(x[i]));
        return {search->evaluate(p)};
    }
    std::pair<pagmo::vector_double, pagmo::vector_double> get_bounds() const {
        pagmo::vector_double lo, hi;
        for (const TrackBarRule* r : search->free()) lo.push_back(r->min), hi.push_back(r->max);
        return {lo, hi};
    }
    pagmo::vector_double::size_type get_nix() const { return search->free().size(); }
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

bool better(const Evaluated& a, const Evaluated& b) {
    const bool da = !std::isnan(a.r), db = !std::isnan(b.r);
    if (da != db) return da;
    if (da && a.r != b.r) return a.r > b.r;
    return a.positions < b.positions;
}

// z of a correlation, kept finite at |r| = 1.
double fisherZ(double r) { return std::atanh(std::clamp(r, -0.999999, 0.999999)); }

SetStatistics statisticsOf(const RunState& st, YearRange cal, std::optional<YearRange> ver) {
    SetStatistics s;
    s.calibration = agreementOver(st, cal);
    s.whole = agreementOver(st, {st.BEGYEAR, st.ENDYEAR});
    s.RE = s.CE = std::numeric_limits<double>::quiet_NaN();
    if (ver) {
        s.verification = agreementOver(st, *ver);
        std::tie(s.RE, s.CE) = reductionOfError(st, cal, *ver);
    } else {
        s.verification.r = s.verification.synch = std::numeric_limits<double>::quiet_NaN();
    }
    return s;
}

// r of each candidate, run on the given number of threads; the order of the
// answers is the order of the candidates, whatever thread ran them.
std::vector<double> evaluateAll(Search& search, const std::vector<std::vector<int>>& candidates, int threads) {
    std::vector<double> r(candidates.size());
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < threads; ++w)
        workers.emplace_back([&] {
            for (std::size_t c; (c = next.fetch_add(1)) < candidates.size();) r[c] = -search.evaluate(candidates[c]);
        });
    for (std::thread& w : workers) w.join();
    return r;
}

// The ant colonies find the region of the best fit but are slow to climb its
// last steps. A compass search on whole trackbar steps does that cheaply:
// every free trackbar moved up and down by its step, the best move taken,
// the steps halved when none improves, until moves of one step fail too.
// Returns the top it reached; spends at most budget runs.
Evaluated climb(Search& search, Evaluated at, int divisor, long& budget, int threads) {
    const auto& free = search.free();
    while (budget > 0 && !search.stopped()) {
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
        const std::vector<double> rs = evaluateAll(search, moves, threads);
        std::size_t bestMove = moves.size();
        for (std::size_t m = 0; m < moves.size(); ++m)
            if (rs[m] > at.r) at.r = rs[m], bestMove = m;
        if (bestMove < moves.size()) at.positions = moves[bestMove];
        else if (unitSteps) break;
        else divisor *= 2;
    }
    return at;
}

// Climbs from the islands' best, then, while budget is left, kicks the top
// (a few trackbars moved at random) and climbs again, keeping what is better:
// the fit's surface has many small tops near the best one.
void polish(Search& search, Evaluated best, long budget, int threads, unsigned seed) {
    const auto& free = search.free();
    std::mt19937 random(seed);
    best = climb(search, std::move(best), 8, budget, threads);
    while (budget > 0 && !search.stopped()) {
        Evaluated kicked = best;
        for (int k = 0; k < 3; ++k) {
            const std::size_t f = std::uniform_int_distribution<std::size_t>(0, free.size() - 1)(random);
            const int reach = std::max(1, (free[f]->max - free[f]->min) / 8);
            kicked.positions[f] = std::clamp(kicked.positions[f] + std::uniform_int_distribution<int>(-reach, reach)(random),
                                             free[f]->min, free[f]->max);
        }
        kicked.r = -search.evaluate(kicked.positions);
        --budget;
        Evaluated top = climb(search, std::move(kicked), 16, budget, threads);
        if (top.r > best.r) best = std::move(top);
    }
}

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
    auto text = [](YearRange r) { return std::to_string(r.first) + "-" + std::to_string(r.last); };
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

    Search search(site, settings, stop);
    search.setCalibration(result.calibration);
    const auto& free = search.free();

    // The starting set: where the trackbars stand before the search.
    std::vector<int> startPositions;
    for (const TrackBarRule* rule : free) {
        const Tunable& t = tunableOf(*rule);
        const RunState& b = search.base();
        startPositions.push_back(std::clamp(rule->position(b.*t.mark ? b.*t.value : search.valueInFile(t)), rule->min, rule->max));
    }
    RunState startState;
    const bool startDefined = search.run(startPositions, startState);  // input errors end the calibration here
    result.start = startDefined ? statisticsOf(startState, result.calibration, result.verification) : SetStatistics{};
    if (!startDefined) result.start.calibration.r = result.start.verification.r = std::numeric_limits<double>::quiet_NaN();

    // The search: one island per thread, each with its share of the budget and
    // its own seed; a fifth of the budget is kept to polish the islands' best.
    const int threads = settings.threads > 0 ? settings.threads : std::max(1u, std::thread::hardware_concurrency());
    const unsigned population = 24;
    const long polishBudget = settings.budget / 2, islandBudget = settings.budget - polishBudget;
    pagmo::archipelago islands;
    for (int i = 0; i < threads; ++i) {
        const long share = islandBudget / threads + (i < islandBudget % threads ? 1 : 0);
        if (share < 1) continue;
        Problem problem{&search, share};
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
        if (progress)
            progress({search.runs(), settings.budget, search.bestR(), std::chrono::duration<double>(Clock::now() - started).count()});
    }
    islands.wait_check();
    {
        std::vector<Evaluated> found = search.takeLog();
        const auto top = std::min_element(found.begin(), found.end(), better);
        if (top != found.end() && !std::isnan(top->r)) polish(search, *top, polishBudget, threads, static_cast<unsigned>(settings.seed));
        search.putBack(std::move(found));
    }

    // Every parameter moved alone over its whole range, the others at the best.
    std::vector<Evaluated> log = search.takeLog();
    std::sort(log.begin(), log.end(), better);
    if (log.empty() || std::isnan(log.front().r)) {
        if (search.stopped()) throw InputError("The calibration was stopped before any set with growth was found");
        throw InputError("No parameter set tried gave growth in any year: the index is undefined for all " +
                         std::to_string(log.size()) + " runs");
    }
    const Evaluated searchBest = log.front();
    std::vector<double> sensitivity(free.size(), 0);
    if (!search.stopped()) {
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
        const std::vector<double> rs = evaluateAll(search, sweep, threads);
        std::vector<double> lo(free.size(), std::numeric_limits<double>::infinity()), hi(free.size(), -lo[0]);
        for (std::size_t c = 0; c < sweep.size(); ++c) {
            const std::size_t f = ofParameter[c];
            lo[f] = std::min(lo[f], rs[c]), hi[f] = std::max(hi[f], rs[c]);
        }
        for (std::size_t f = 0; f < free.size(); ++f) sensitivity[f] = hi[f] - lo[f];
        for (Evaluated& e : search.takeLog()) log.push_back(std::move(e));
        std::sort(log.begin(), log.end(), better);
    }
    const Evaluated& best = log.front();
    result.runs = static_cast<long>(log.size()) + 1;
    result.stopped = search.stopped();
    for (const Evaluated& e : log) result.undefinedRuns += std::isnan(e.r);

    // Sets not significantly worse than the best: a one-sided test of the
    // Fisher-z difference at 5 %, n the calibration years.
    const int n = result.calibration.years();
    const double zBest = fisherZ(best.r), se = std::sqrt(2.0 / (n - 3));
    std::vector<int> lowPos(free.size(), std::numeric_limits<int>::max()), highPos(free.size(), std::numeric_limits<int>::min());
    for (const Evaluated& e : log) {
        if (std::isnan(e.r) || (zBest - fisherZ(e.r)) / se > 1.6448536269514722) continue;
        ++result.setsNotWorse;
        for (std::size_t f = 0; f < free.size(); ++f)
            lowPos[f] = std::min(lowPos[f], e.positions[f]), highPos[f] = std::max(highPos[f], e.positions[f]);
    }

    RunState bestState;
    (void)search.run(best.positions, bestState);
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
        const double d = (fisherZ(result.best.calibration.r) - fisherZ(result.best.verification.r)) /
                         std::sqrt(1.0 / (n - 3) + 1.0 / (result.verification->years() - 3));
        result.overfitted = d > 1.6448536269514722;
    }
    result.seconds = std::chrono::duration<double>(Clock::now() - started).count();
    return result;
}

}  // namespace arbolab
