// Scenarios and sensitivity on a 100-year site, wall time on two threads:
// a 7 x 5 surface with one set and with an ensemble of 200 sets near the
// starting set, and the elementary effects of 20 radial rows over all 21
// parameters.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_site.hpp"
#include "scenario/scenario_run.hpp"
#include "scenario/sensitivity.hpp"
#include "run/tuning_rules.hpp"

namespace {

using namespace arbolab;

const PreparedSite& site() {
    static const std::string dir = bench::hundredYearSite("arbolab-bench-scenario");
    static const PreparedSite s = prepareSite({dir + "/sample.par", dir + "/site1901.cli", dir + "/sample.crn", "55.0", "2000"}, {});
    return s;
}

ScenarioSettings surface(int sets) {
    ScenarioSettings s;
    s.deltaT = {-2, -1, 0, 1, 2, 3, 4};
    s.precipFactor = {0.6, 0.8, 1, 1.2, 1.4};
    s.threads = 2;
    // Sets near the file's: T1, Tbeg and W2 moved a few trackbar steps.
    std::uint64_t x = 99;
    const auto step = [&](int span) { x = x * 6364136223846793005ULL + 1442695040888963407ULL; return static_cast<int>((x >> 33) % (2 * span + 1)) - span; };
    for (int k = 0; k < sets; ++k)
        s.ensemble.push_back({{"P1", 6.0 + step(2)}, {"P22", 120.0 + 5 * step(4)}, {"P18", tunedValueOf("P18", 0.3 + 0.025 * step(2))}});
    return s;
}

void BM_Surface7x5(benchmark::State& state) {
    const ScenarioSettings s = surface(static_cast<int>(state.range(0)));
    long runs = 0;
    for (auto _ : state) {
        const ScenarioOutcome o = runScenarios(site(), s);
        runs += static_cast<long>(o.scenarios.size() * o.figures.front().size());
    }
    state.counters["runs_per_s"] = benchmark::Counter(static_cast<double>(runs), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Surface7x5)->Arg(0)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3);

void BM_Morris20Trajectories21Parameters(benchmark::State& state) {
    SensitivitySettings s;
    s.threads = 2;
    s.trajectories = 20;
    s.range = static_cast<double>(state.range(0)) / 100;
    for (auto _ : state) benchmark::DoNotOptimize(siteSensitivity(site(), s).runs);
}
BENCHMARK(BM_Morris20Trajectories21Parameters)->Arg(100)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3);

}  // namespace

BENCHMARK_MAIN();
