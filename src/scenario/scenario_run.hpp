#pragma once
// A site run under climate scenarios: each delta change of a grid, for one
// parameter set or an ensemble of them, by the run's own code in memory,
// the scenarios and sets spread over threads. Not by the lockstep model:
// the shares of limited days need every day's rates and soil moisture,
// which it does not keep; a plain run of 100 years takes about 1.5 ms, and
// a 7 x 5 grid of 200 sets some seconds on two cores.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "io/parameter_file.hpp"
#include "io/result_tables.hpp"
#include "model/daily_protocol.hpp"
#include "platform/run_state.hpp"
#include "run/site_inputs.hpp"
#include "scenario/delta_change.hpp"
#include "scenario/season_figures.hpp"

namespace arbolab {

class ClimateYears;
class LockstepClimate;

// Tuned values by key, as --tuned gives them.
using TunedValues = std::vector<std::pair<std::string, double>>;

struct ScenarioSettings {
    TunedValues tuned;        // the site's set: the parameter file with these values
    bool soilMelting = false, meanRates = false;
    std::vector<double> deltaT{0}, precipFactor{1};
    MonthSet months = wholeYear();
    // Further sets (each on top of `tuned`); empty: the one set.
    std::vector<TunedValues> ensemble;
    int threads = 0;          // 0: every core
};

// The scenarios of a grid: ΔT outer, factor inner; the baseline (ΔT 0,
// factor 1) added in front where the grid lacks it.
std::vector<DeltaChange> scenarioGrid(const ScenarioSettings& settings, std::size_t& baseline);

// The site read once, ready for runs of any delta and set.
class ScenarioSite {
public:
    ScenarioSite(const PreparedSite& site, const ScenarioSettings& settings);
    ~ScenarioSite();

    // The years of a scenario as the model takes them: the parameter file's
    // slots for a whole-year delta, SeasonalClimate for some months.
    class Climate {
    public:
        ParameterSet set;                          // the file's, with the slots of a whole-year delta
        std::unique_ptr<PreparedClimate> read;     // as that set reads it
        std::unique_ptr<SeasonalClimate> seasonal; // the months' delta on top
        std::unique_ptr<ClimateYears> other;       // or years of another source (a future series)
        // Where the years are another period than the site's: the name of
        // its first year's climate (for the year), its last year, and a
        // chronology text for it.
        std::string climateName, endYear, chronology;
        ClimateYears& years() const {
            return other ? *other : seasonal ? static_cast<ClimateYears&>(*seasonal) : *read;
        }
    };
    std::unique_ptr<Climate> climate(const DeltaChange& delta) const;

    // A working space for runs on one thread.
    struct Scratch {
        RunState state;
        YearlyTable table;
        ProtocolColumns days;
    };
    // The plain run of `tuned` (on top of the settings' values) under a
    // scenario's climate.
    // `lockstep`, where given, takes the years for runs in lockstep.
    SeasonFigures run(const Climate& climate, const TunedValues& tuned, Scratch& scratch,
                      LockstepClimate* lockstep = nullptr) const;
    const ScenarioSettings& settings() const noexcept { return settings_; }

    const PreparedSite& site() const noexcept { return site_; }
    const ParameterSet& file() const noexcept { return file_; }

private:
    const PreparedSite& site_;
    ScenarioSettings settings_;
    ParameterSet file_;
    int firstYear_ = 0, lastYear_ = 0;
};

struct ScenarioOutcome {
    std::vector<DeltaChange> scenarios;
    std::size_t baseline = 0;
    // [scenario][set]: set 0 is the site's set, 1.. the ensemble's.
    std::vector<std::vector<SeasonFigures>> figures;
};

// Every scenario of the grid for every set.
ScenarioOutcome runScenarios(const PreparedSite& site, const ScenarioSettings& settings);

// Runs f(0..n-1) on `threads` threads (0: every core), each index once.
void parallelFor(std::size_t n, int threads, const std::function<void(std::size_t, int worker)>& f);

}  // namespace arbolab
