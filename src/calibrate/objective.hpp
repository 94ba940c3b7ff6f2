#pragma once
// What a calibration maximises: the correlation between the simulated index
// of a set of free trackbar positions and the chronology over the
// calibration years. Everything a run needs is read once and shared
// read-only by the evaluating threads; every set evaluated is recorded.
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "calibrate/calibration.hpp"
#include "io/parameter_file.hpp"
#include "run/tuning_rules.hpp"

namespace arbolab {

class PreparedClimate;

// The objective is -r; an undefined index scores below any r.
inline constexpr double WORST = 2.0;

// A set of free positions and its r over the calibration years; NaN when
// its index is undefined.
struct Evaluated {
    std::vector<int> positions;
    double r;
};

// Defined sets before undefined ones, higher r first, ties by positions.
bool better(const Evaluated& a, const Evaluated& b);

// The agreement of the run in `state` over the years of `range`.
Agreement agreementOver(const RunState& state, YearRange range);

class Objective {
public:
    Objective(const PreparedSite& site, const CalibrationSettings& settings, const std::atomic<bool>* stop);
    ~Objective();

    const std::vector<const TrackBarRule*>& free() const { return free_; }
    bool stopped() const { return stop_ && stop_->load(std::memory_order_relaxed); }
    long runs() const { return runs_.load(std::memory_order_relaxed); }
    double bestR() const;
    void setCalibration(YearRange r) { calibration_ = r; }

    // The state a run of these free positions leaves; false when its index is undefined.
    bool run(const std::vector<int>& freePositions, RunState& state) const;
    // -r over the calibration years, recorded.
    double evaluate(const std::vector<int>& freePositions);

    // The record of every set evaluated, taken out and put back.
    std::vector<Evaluated> takeLog();
    void putBack(std::vector<Evaluated> earlier);

    // A tunable's value in the parameter file, before any tuning.
    double valueInFile(const Tunable& t) const;
    // The run state every run starts from: the switches and the fixed tuned values.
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
    double bestR_;
};

}  // namespace arbolab
