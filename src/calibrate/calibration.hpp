#pragma once
// Automatic calibration: the free trackbar parameters fitted to the
// chronology over calibration years, judged on verification years it was
// not fitted on, with the range of values the data cannot tell apart.
#include <atomic>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "calibrate/posterior_index.hpp"
#include "platform/run_state.hpp"
#include "run/provenance.hpp"
#include "run/site_inputs.hpp"
#include "run/year_range.hpp"
#include "run/tunables.hpp"

namespace arbolab {

struct CalibrationSettings {
    std::vector<std::string> freeKeys;           // tunables keys, and P27, P28 (climate_bars.hpp); empty: all 21
    std::vector<std::pair<std::string, double>> tuned;  // fixed tuned values (KEY, value)
    bool soilMelting = false, meanRates = false;
    std::optional<YearRange> calibration;        // default: the earlier half of the period
    std::optional<YearRange> verification;       // default: the later half
    bool noVerification = false;                 // fit on every year
    std::string method;                          // the fitting procedure; empty: the default
    int folds = 5;                               // of the cross-validation over the calibration years; 0: none
    long budget = 150000;                         // every model run of the calibration (run_budget.hpp)
    unsigned long long seed = 1;
    int threads = 0;                             // 0: every core
    std::string algorithm = "gaco";              // of the global search ("full")
    // How the answer is chosen between the start and the fit: "cv", the fit
    // only where its cross-validated r beats the start's; "significant",
    // only where it beats it significantly; "none", the fit.
    std::string decision = "cv";
    double priorWidth = 0.1;                     // "posterior": the prior's deviation about the start, in spans
    bool ranges = true;                          // the sensitivity sweep and the ranges; the answer does not depend on them
};

// The agreement of one parameter set over some years.
struct Agreement {
    double r = 0;       // Pearson; NaN when undefined
    double synch = 0;   // percent
    int years = 0;
    double p = 0;       // two-sided p-value of r (t test, years - 2 degrees of freedom)
};

struct SetStatistics {
    Agreement calibration, verification, whole;
    double RE = 0, CE = 0;  // of the index rescaled over the calibration years; NaN without verification
};

struct ParameterResult {
    std::string key;
    int trackBar = 0;
    int startPosition = 0, bestPosition = 0;
    double start = 0, best = 0;
    double low = 0, high = 0;       // range among sets not significantly worse than the best
    double spanLow = 0, spanHigh = 0;  // the trackbar's whole range, in values
    double sensitivity = 0;         // largest change of r moving it alone over its range
    bool identifiable = true;
    bool freed = false;             // moved by the procedure
    int atLimit = 0;                // the best value at the trackbar's lower (-1) or upper (+1) end
    // What the range is of: "answer" (it holds the value reported), "fit not
    // kept" (the fitted set's, which the start beat: it need not hold the
    // start's value), "not computed" (stopped first: low = high = best).
    std::string rangeOf = "answer";
};

// The daily water balance of a set, over the growth seasons of all years.
struct WaterBalance {
    int seasonDays = 0;
    double overdrawnShare = 0;  // of season days: transpiration above the soil's water plus the day's intake
    double floorShare = 0;      // of season days: soil moisture at its floor W1 all day
    double largestTranspiration = 0;
    bool implausible = false;
};

// One chronology's agreement where several were fitted together.
struct ChronologyFit {
    std::string path, series;
    double startR = 0;         // the starting set's r over the calibration years
    double calibrationR = 0;   // the answer's, over the calibration years
    double verificationR = 0;  // the answer's, over the verification years; NaN without them
};

struct CalibrationResult {
    YearRange calibration;
    std::optional<YearRange> verification;
    std::vector<ParameterResult> parameters;  // the free ones, in trackbar order
    SetStatistics start, best;
    long budget = 0;          // as given
    long runs = 0;            // every model run, within the budget: the sum of the phases'
    struct PhaseRuns {
        long fit = 0, crossValidation = 0, ranges = 0, plain = 0;
        long predictive = 0;  // "posterior": the thinned draws and the median run over every year
    } phaseRuns;
    bool rangesCut = false;   // the budget ran out in the ranges: they may be narrower than the data allow
    long undefinedRuns = 0;   // sets without any growth: scored as the worst
    double seconds = 0;
    bool stopped = false;     // interrupted: the best so far
    bool overfitted = false;  // a fitted set whose verification r is significantly below its calibration r
    int setsNotWorse = 0;     // sets whose r is not significantly below the best
    std::vector<std::pair<std::string, double>> bestTuned;  // every tuned value of the best set, for a run
    // The climate's offset P27 and factor P28 of the best set, where freed:
    // the parameter file's entries a run of it takes (--tuned P27=…).
    std::vector<std::pair<std::string, double>> bestClimate;

    int calibrationN = 0;     // the calibration years with climate data: the n of the statistics over them
    unsigned long long seed = 0;  // of the search, as given

    std::string method;       // the procedure that fitted
    int folds = 0;            // of the cross-validation; 0: none
    // Blocked k-fold cross-validation over the calibration years: r of the
    // held-out predictions of the procedure, and of the starting set. The
    // answer's is the figure to quote before any verification.
    double expectedVerificationR = 0, startExpectedR = 0, fittedExpectedR = 0;
    double expectedP = 0;     // two-sided p-value of the expected r over the calibration years
    bool keptStart = false;   // the procedure did not beat the starting set in cross-validation
    std::vector<std::vector<std::string>> foldFreed;  // the keys each fold's fit moved
    // "posterior": the largest split R-hat of the fit's chain; infinity
    // where the budget left the chains too short to judge it.
    double rHat = std::numeric_limits<double>::quiet_NaN();
    std::vector<std::string> notes;                     // what the user should know: the warnings
    WaterBalance water;       // of the best set
    // With several chronologies (the first the run's own): each one's r.
    // The fit scored their r combined (Objective::combinedR), and
    // `combinedCalibrationR` is that score of the answer.
    std::vector<ChronologyFit> chronologies;
    double combinedCalibrationR = 0;
    // "posterior": the posterior-predictive index over every year of the
    // period (of the fit, also where the start was kept); no years where
    // not computed.
    PosteriorPredictive predictive;
};

struct CalibrationProgress {
    long runs = 0, budget = 0;  // so far, and planned over every phase
    double bestR = 0, seconds = 0;
    std::string phase;          // what is being done: "fit", "cross-validation 2 of 5", ...
    std::string note;           // where not empty: a line to show once (a warning before the search)
};

// Runs the calibration on the prepared site. Checks the settings first and
// throws InputError before any work. `stop`, when set, ends the search early
// with the best so far; `progress` is called now and then from a worker.
// The optimiser library costs a program about 80 ms to load, so the
// calibration lives in a library of its own (arbolab_calibration), which
// the headless command loads only to calibrate (calibration_module.hpp).
CalibrationResult calibrate(const PreparedSite& site, const CalibrationSettings& settings,
                            const std::atomic<bool>* stop = nullptr,
                            const std::function<void(const CalibrationProgress&)>& progress = {});
using CalibrateFunction = decltype(&calibrate);

// The calibration as JSON, for --report, with the provenance of its inputs
// (their files read once more for their digests).
std::string calibrationJson(const CalibrationResult& result, const PreparedSite& site, const CalibrationSettings& settings,
                            const Invocation& how = invocationNow());

// A few lines for a terminal.
std::string calibrationSummary(const CalibrationResult& result);

// Its first lines: the periods, the runs, r, synchronicity, RE and CE of the
// starting and the best set, and the overfitting warning where it applies.
std::string calibrationStatistics(const CalibrationResult& result);

}  // namespace arbolab
