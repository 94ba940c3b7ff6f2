#include "scenario/scenario_run.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <limits>
#include <mutex>
#include <thread>

#include "io/climate_file.hpp"
#include "io/result_tables.hpp"
#include "model/daily_protocol.hpp"
#include "platform/errors.hpp"
#include "platform/number_text.hpp"
#include "platform/run_state.hpp"
#include "plots/statistics.hpp"
#include "run/climate_years.hpp"
#include "run/growth.hpp"
#include "run/tunables.hpp"

namespace arbolab {

std::vector<DeltaChange> scenarioGrid(const ScenarioSettings& s, std::size_t& baseline) {
    std::vector<DeltaChange> grid;
    baseline = std::numeric_limits<std::size_t>::max();
    for (const double t : s.deltaT)
        for (const double f : s.precipFactor) {
            if (t == 0 && f == 1) baseline = grid.size();
            grid.push_back({t, f, s.months});
        }
    if (baseline == std::numeric_limits<std::size_t>::max()) {
        grid.insert(grid.begin(), DeltaChange{0, 1, s.months});
        baseline = 0;
    }
    return grid;
}

ScenarioSite::ScenarioSite(const PreparedSite& site, const ScenarioSettings& s)
    : site_(site), settings_(s), file_(site.parameterSet()) {
    firstYear_ = climateFileYear(site.inputs.climate);
    lastYear_ = textToInt(site.inputs.endYear);
}

ScenarioSite::~ScenarioSite() = default;

std::unique_ptr<ScenarioSite::Climate> ScenarioSite::climate(const DeltaChange& d) const {
    auto c = std::make_unique<Climate>();
    const bool whole = d.months.wholeYear();
    c->set = whole ? withClimateSlots(file_, d) : file_;
    c->read = std::make_unique<PreparedClimate>(site_.options(false), site_.inputs.climate, lastYear_, c->set.P);
    if (!whole) c->seasonal = std::make_unique<SeasonalClimate>(*c->read, firstYear_, lastYear_, d);
    return c;
}

SeasonFigures ScenarioSite::run(const Climate& climate, const TunedValues& tuned, Scratch& w, LockstepClimate* lockstep) const {
    RunState& st = w.state;
    st = RunState{};
    st.DECIMAL_SEPARATOR = '.';
    st.K1 = settings_.soilMelting ? 1 : 0;
    st.MEAN_RATES = settings_.meanRates ? 1 : 0;
    applyTunedValues(st, settings_.tuned);
    applyTunedValues(st, tuned);
    GrowthOptions o = site_.options(false);
    o.parameters = &climate.set;
    o.years = &climate.years();
    o.table = &w.table;
    o.lockstep = lockstep;
    w.days.year.clear();
    w.days.day.clear();
    for (auto& s : w.days.series) s.clear();
    w.days.Tbeg.clear();
    o.days = &w.days;
    RunInputs in = site_.inputs;
    if (climate.other) {
        in.climate = climate.climateName;
        in.endYear = climate.endYear;
        o.record = nullptr;
        o.chronology = &climate.chronology;
    }
    std::vector<double> growth;
    try {
        GROWTH(st, in.parameters, in.climate, in.chronology, in.latitude, in.endYear, o);
    } catch (const UndefinedIndexError&) {
        // No growth in any year: nothing to divide the index by.
        SeasonFigures f;
        f.years = st.NUM;
        f.r = f.seasonStart = f.seasonEnd = f.seasonLength = std::numeric_limits<double>::quiet_NaN();
        f.shareTemperature = f.shareDry = f.shareWet = f.indexSd = f.meanSensitivity = f.r;
        return f;
    }
    growth.assign(static_cast<std::size_t>(st.NUM) + 1, 0);
    for (int i = 1; i <= st.NUM; ++i) growth[static_cast<std::size_t>(i)] = st.GR_MIDDLE[i];
    // r as every command prints it.
    const double r = pearson(st.NUM, st.GR_MIDDLE, st.GR_INI);
    return seasonFigures(growth, r, w.table, w.days, st.P18_TB, st.P19_TB);
}

void parallelFor(std::size_t n, int threads, const std::function<void(std::size_t, int)>& f) {
    int t = threads > 0 ? threads : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    t = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(t), std::max<std::size_t>(n, 1)));
    std::atomic<std::size_t> next{0};
    std::exception_ptr error;
    std::atomic<bool> failed{false};
    std::mutex m;
    const auto work = [&](int worker) {
        for (std::size_t i; !failed && (i = next.fetch_add(1)) < n;) {
            try {
                f(i, worker);
            } catch (...) {
                std::lock_guard<std::mutex> lock(m);
                if (!error) error = std::current_exception();
                failed = true;
            }
        }
    };
    std::vector<std::thread> pool;
    for (int k = 1; k < t; ++k) pool.emplace_back(work, k);
    work(0);
    for (std::thread& th : pool) th.join();
    if (error) std::rethrow_exception(error);
}

ScenarioOutcome runScenarios(const PreparedSite& prepared, const ScenarioSettings& s) {
    checkPrecipitationFactors(s.precipFactor);
    ScenarioOutcome out;
    out.scenarios = scenarioGrid(s, out.baseline);
    const ScenarioSite site(prepared, s);
    std::vector<TunedValues> sets{{}};
    sets.insert(sets.end(), s.ensemble.begin(), s.ensemble.end());

    const std::size_t nScen = out.scenarios.size(), nSets = sets.size();
    std::vector<std::unique_ptr<ScenarioSite::Climate>> climates(nScen);
    parallelFor(nScen, s.threads, [&](std::size_t i, int) { climates[i] = site.climate(out.scenarios[i]); });

    int threads = s.threads > 0 ? s.threads : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    std::vector<ScenarioSite::Scratch> scratch(static_cast<std::size_t>(threads));
    out.figures.assign(nScen, std::vector<SeasonFigures>(nSets));
    parallelFor(nScen * nSets, threads, [&](std::size_t job, int worker) {
        const std::size_t i = job / nSets, k = job % nSets;
        out.figures[i][k] = site.run(*climates[i], sets[k], scratch[static_cast<std::size_t>(worker)]);
    });
    return out;
}

}  // namespace arbolab
