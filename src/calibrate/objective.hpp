#pragma once
// What a calibration measures a candidate set by: the site read once, each
// candidate given as positions of the free trackbars, turned into the
// parameters a run takes, and run, eight at a time in lockstep, into its
// yearly growth. The plain run of a candidate (the run's own code) gives the
// same growth to the last bit.
#include <memory>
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

    const std::vector<const TrackBarRule*>& free() const noexcept { return free_; }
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
        const Objective& o_;
        LockstepModel model_;
        std::vector<double> growth_;
    };

    // Pearson r of the growth and the chronology over the masked years, as
    // the run computes it; NaN when undefined.
    double r(const Simulated& s, const YearMask& years) const;

    // The growth and the chronology as plain series, entries 1..years.
    std::vector<double> series(const Simulated& s) const;
    std::vector<double> chronologySeries() const;

private:
    std::vector<int> allPositions(const std::vector<int>& freePositions, std::vector<bool>& moved) const;
    void parametersOf(const std::vector<int>& freePositions, ParameterSet& set) const;
    bool defined(const REAL100& growth) const;

    const PreparedSite& site_;
    ParameterSet file_;
    std::unique_ptr<PreparedClimate> climate_;
    RunState base_;
    std::vector<const TrackBarRule*> free_;
    std::vector<int> start_;
    LockstepClimate lockstep_;
    int years_ = 0;
    INTEGER100 yearList_;
    REAL100 chronology_;
};

}  // namespace arbolab
