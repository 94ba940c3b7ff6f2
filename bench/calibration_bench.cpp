// Calibration runs per second on a 100-year site, every trackbar free: one
// thread, and two (the search's islands run side by side).
#include <benchmark/benchmark.h>

#include "bench_site.hpp"
#include "calibrate/calibration.hpp"

namespace {

using namespace arbolab;

void BM_CalibrationRuns100Years(benchmark::State& state) {
    static const std::string dir = bench::hundredYearSite("arbolab-bench-calibration");
    const PreparedSite site = prepareSite({dir + "/sample.par", dir + "/site1901.cli", dir + "/sample.crn", "55.0", "2000"}, {});
    CalibrationSettings s;
    s.threads = static_cast<int>(state.range(0));
    s.budget = 1500;
    long runs = 0;
    for (auto _ : state) runs += calibrate(site, s).runs;
    state.counters["runs_per_s"] = benchmark::Counter(static_cast<double>(runs), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CalibrationRuns100Years)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
