// Calibration runs per second on a 100-year site, every trackbar free: one
// thread, and two (the search's islands run side by side).
#include <benchmark/benchmark.h>

#include "bench_site.hpp"
#include <algorithm>

#include "calibrate/calibration.hpp"
#include "calibrate/objective.hpp"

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

// One core, whole runs of 100 years, side by side: the run's own code one
// set at a time, and eight sets stepped in lockstep. The same candidate
// sets (every bar free, near the starting set) for both; processor time,
// so that other work on the machine does not count.
namespace {

std::vector<std::vector<int>> benchCandidates(const arbolab::Objective& o, std::size_t count) {
    std::vector<std::vector<int>> out;
    std::uint64_t x = 12345;
    while (out.size() < count) {
        std::vector<int> p = o.startPositions();
        for (std::size_t f = 0; f < p.size(); ++f) {
            x = x * 6364136223846793005ULL + 1442695040888963407ULL;
            const arbolab::TrackBarRule& r = *o.free()[f];
            p[f] = std::clamp(p[f] + static_cast<int>((x >> 33) % 7) - 3, r.min, r.max);
        }
        out.push_back(std::move(p));
    }
    return out;
}

const arbolab::PreparedSite& benchSite() {
    static const std::string dir = arbolab::bench::hundredYearSite("arbolab-bench-lockstep");
    static const arbolab::PreparedSite site =
        arbolab::prepareSite({dir + "/sample.par", dir + "/site1901.cli", dir + "/sample.crn", "55.0", "2000"}, {});
    return site;
}

void BM_PlainRuns100Years(benchmark::State& state) {
    const arbolab::Objective o(benchSite(), {});
    const auto candidates = benchCandidates(o, 64);
    arbolab::RunState st;
    long runs = 0;
    for (auto _ : state)
        for (const auto& c : candidates) {
            benchmark::DoNotOptimize(o.runPlain(c, st));
            ++runs;
        }
    state.counters["runs_per_s"] = benchmark::Counter(static_cast<double>(runs), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlainRuns100Years)->Unit(benchmark::kMillisecond);

void BM_LockstepRuns100Years(benchmark::State& state) {
    const arbolab::Objective o(benchSite(), {});
    const auto candidates = benchCandidates(o, 64);
    arbolab::Objective::Evaluator evaluator(o);
    std::vector<arbolab::Simulated> out;
    long runs = 0;
    for (auto _ : state) {
        evaluator.run(candidates, out);
        runs += static_cast<long>(candidates.size());
    }
    state.counters["runs_per_s"] = benchmark::Counter(static_cast<double>(runs), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LockstepRuns100Years)->Unit(benchmark::kMillisecond);

// The same with the climate's temperature offset free too: the candidates
// (seven offsets among 64) run in groups of one climate each.
void BM_LockstepRuns100YearsOffsetFree(benchmark::State& state) {
    arbolab::CalibrationSettings s;
    for (const arbolab::TrackBarRule& r : arbolab::TRACKBAR_RULES) s.freeKeys.emplace_back(r.key);
    s.freeKeys.emplace_back("P27");
    const arbolab::Objective o(benchSite(), s);
    const auto candidates = benchCandidates(o, 64);
    arbolab::Objective::Evaluator evaluator(o);
    std::vector<arbolab::Simulated> out;
    evaluator.run(candidates, out);  // the climates built once, as a calibration builds them
    long runs = 0;
    for (auto _ : state) {
        evaluator.run(candidates, out);
        runs += static_cast<long>(candidates.size());
    }
    state.counters["runs_per_s"] = benchmark::Counter(static_cast<double>(runs), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LockstepRuns100YearsOffsetFree)->Unit(benchmark::kMillisecond);

}  // namespace
