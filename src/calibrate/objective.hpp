#pragma once
// What a calibration measures a candidate set by: the site read once, each
// candidate given as positions of the free trackbars, turned into the
// parameters a run takes, and run, eight at a time in lockstep, into its
// yearly growth. The plain run of a candidate (the run's own code) gives the
// same growth to the last bit.
#include <atomic>
#include <array>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "io/parameter_file.hpp"
#include "model/lockstep.hpp"
#include "platform/array1.hpp"
#include "platform/run_state.hpp"
#include "calibrate/calibration.hpp"
#include "run/site_inputs.hpp"
#include "run/tuning_rules.hpp"

namespace arbolab {

class PreparedClimate;
struct ProtocolColumns;
struct YearlyTable;

// The yearly growth of one candidate over the run's years.
struct Simulated {
    bool defined = false;  // false: no growth at all, the index is undefined
    REAL100 growth;        // GR_MIDDLE, 1..years
};

// Which of the run's years (1..years) take part.
using YearMask = std::vector<char>;

class Objective {
public:
    // Reads the parameter file and the climate once and runs the starting
    // set the plain way; its input errors end the calibration here.
    Objective(const PreparedSite& site, const CalibrationSettings& settings);
    ~Objective();

    // Every model run of this objective (lockstep and plain), and of all
    // objectives in this process: the calibration's true count.
    long runs() const noexcept { return runs_.load(std::memory_order_relaxed); }
    static long runsInProcess() noexcept;

    // The free parameters: the free trackbars in trackbar order, then the
    // climate's temperature offset (P27) and precipitation factor (P28)
    // where named (climate_bars.hpp), whose rules are this objective's own.
    const std::vector<const TrackBarRule*>& free() const noexcept { return free_; }
    // The value free parameter f takes at a position (a climate one's is its
    // centre plus the rule's step).
    double valueOf(std::size_t f, int position) const;
    // Free parameter f is one of the climate's (P27, P28).
    bool isClimate(std::size_t f) const noexcept { return f >= bars_; }
    // The prior's deviation of free parameter f, in positions: a climate
    // one's own (1 °C, 0.2), a trackbar's `spans` of its span.
    double priorDeviation(std::size_t f, double spans) const;
    // Which climate a candidate runs on: candidates of one key share it.
    int climateKey(const std::vector<int>& freePositions) const noexcept;
    bool climateFree() const noexcept { return free_.size() > bars_; }
    // Where the free trackbars stand before any search.
    const std::vector<int>& startPositions() const noexcept { return start_; }
    int years() const noexcept { return years_; }
    int year(int i) const noexcept { return yearList_[i]; }
    const REAL100& chronology() const noexcept { return chronology_; }
    YearMask mask(int firstYear, int lastYear) const;

    // A candidate as the run takes it, in place: the free soil-water bars in
    // order (W1 <= W2 <= W3 <= W4, orderSoilWaterPositions), the temperature
    // bars pushed into order as the panel pushes them. The search proposes
    // nothing else.
    void keepSoilWaterOrder(std::vector<int>& freePositions) const;

    // Every tuned value of a candidate as a run takes it: the free trackbars
    // at their positions, the temperature bars pushed into order as the
    // panel pushes them, the others where they stand.
    std::vector<std::pair<std::string, double>> tunedValues(const std::vector<int>& freePositions) const;

    // The plain run of a candidate; false when its index is undefined.
    // `days` and `table`, where given, keep its protocol and yearly table.
    bool runPlain(const std::vector<int>& freePositions, RunState& st, ProtocolColumns* days = nullptr,
                  YearlyTable* table = nullptr) const;

    // Runs candidates in lockstep. One per thread.
    class Evaluator {
    public:
        explicit Evaluator(const Objective& objective);
        void run(const std::vector<std::vector<int>>& candidates, std::vector<Simulated>& out);
        // The water balance of one candidate, for the warning about it.
        LockstepWater water(const std::vector<int>& freePositions);

    private:
        LockstepModel& modelOf(int key);
        const Objective& o_;
        LockstepModel model_;  // of the starting climate
        // Of the other climates met lately: each model holds its climate.
        struct Other {
            int key;
            std::shared_ptr<const LockstepClimate> climate;
            std::unique_ptr<LockstepModel> model;
        };
        std::vector<Other> others_;
        std::vector<double> growth_;
    };

    // What a candidate is scored by: Pearson r of the growth and the
    // chronology over the masked years, as the run computes it; with several
    // chronologies, their r combined (combinedR). NaN when undefined.
    double r(const Simulated& s, const YearMask& years) const;
    // The r of chronology k alone (0: the run's own, then the others in order).
    double rOf(const Simulated& s, const YearMask& years, int k) const;
    int chronologies() const noexcept { return 1 + static_cast<int>(others_.size()); }
    // Each chronology's r combined, weighted equally; one r is itself.
    static double combinedR(const std::vector<double>& rs);

    // The growth and the chronology as plain series, entries 1..years.
    std::vector<double> series(const Simulated& s) const;
    std::vector<double> chronologySeries(int k = 0) const;

private:
    std::shared_ptr<const LockstepClimate> lockstepClimate(int key) const;
    ParameterSet fileOf(int key) const;
    std::vector<int> allPositions(const std::vector<int>& freePositions, std::vector<bool>& moved) const;
    void parametersOf(const std::vector<int>& freePositions, ParameterSet& set) const;
    bool defined(const REAL100& growth) const;
    void counted(long n) const noexcept;

    const PreparedSite& site_;
    ParameterSet file_;
    std::unique_ptr<PreparedClimate> climate_;
    RunState base_;
    std::vector<const TrackBarRule*> free_;
    std::size_t bars_ = 0;  // the trackbars among free_: the climate's follow
    std::array<TrackBarRule, 2> climateRules_;
    std::array<double, 2> climateCentre_{};
    int offsetAt_ = -1, factorAt_ = -1;  // in free_, or -1
    std::vector<int> start_;
    LockstepClimate lockstep_;
    int startKey_ = 0;
    // Climates other than the start's, built as candidates ask for them; the
    // oldest dropped past an eighth of a gigabyte (an evaluator keeps what it uses).
    mutable std::mutex climatesMutex_;
    mutable std::map<int, std::shared_ptr<const LockstepClimate>> climates_;
    mutable std::deque<int> climateOrder_;
    int years_ = 0;
    INTEGER100 yearList_;
    REAL100 chronology_;
    std::vector<REAL100> others_;  // the site's other chronologies over the run's years
    mutable std::atomic<long> runs_{0};
};

}  // namespace arbolab
