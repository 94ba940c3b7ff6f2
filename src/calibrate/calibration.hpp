#pragma once
// Automatic calibration: the free trackbar parameters fitted to the
// chronology over calibration years, judged on verification years it was
// not fitted on, with the range of values the data cannot tell apart.
#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/run_state.hpp"
#include "run/provenance.hpp"
#include "run/site_inputs.hpp"
#include "run/year_range.hpp"
#include "run/tunables.hpp"

namespace arbolab {

struct CalibrationSettings {
    std::vector<std::string> freeKeys;           // tunables keys; empty: all 21
    std::vector<std::pair<std::string, double>> tuned;  // fixed tuned values (KEY, value)
    bool soilMelting = false, meanRates = false;
    std::optional<YearRange> calibration;        // default: the earlier half of the period
    std::optional<YearRange> verification;       // default: the later half
    bool noVerification = false;                 // fit on every year
    long budget = 24000;                          // runs of the search
    unsigned long long seed = 1;
    int threads = 0;                             // 0: every core
    std::string algorithm = "gaco";
};

// The agreement of one parameter set over some years.
struct Agreement {
    double r = 0;       // Pearson; NaN when undefined
    double synch = 0;   // percent
    int years = 0;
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
};

struct CalibrationResult {
    YearRange calibration;
    std::optional<YearRange> verification;
    std::vector<ParameterResult> parameters;  // the free ones, in trackbar order
    SetStatistics start, best;
    long runs = 0;            // every evaluation, the search's and the sensitivity sweeps'
    long undefinedRuns = 0;   // sets without any growth: scored as the worst
    double seconds = 0;
    bool stopped = false;     // interrupted: the best so far
    bool overfitted = false;
    int setsNotWorse = 0;     // sets whose r is not significantly below the best
    std::vector<std::pair<std::string, double>> bestTuned;  // every tuned value of the best set, for a run
};

struct CalibrationProgress {
    long runs = 0, budget = 0;
    double bestR = 0, seconds = 0;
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
