// One simulated year: the model alone, and the model with its protocol lines;
// reading the climate texts of 100 years already in memory.
#include <benchmark/benchmark.h>

#include "io/climate_file.hpp"
#include "io/parameter_file.hpp"
#include "model/daily_protocol.hpp"
#include "model/grrt50.hpp"
#include "model/response.hpp"
#include "platform/run_state.hpp"
#include "run/sample_generator.hpp"

namespace {

using namespace arbolab;

struct OneYear {
    RunState st;
    ParameterSet set = parseParameterFile(sampleParameterText(true), "truth.par");
    ARRAY366 TEM, PRE, DL;
    int M = 0, NU = 0;
    OneYear() {
        SampleOptions o;
        o.years = 1;
        ClimateCache c = makeSampleClimate("b", o);
        parseClimate(c.begin()->second, c.begin()->first, set.P, TEM, PRE, M, NU, st.LEAP_YEAR);
        DAYLENGTH(55, M, DL);
        st.PC1_TB = set.PC[1];
    }
};

// Arg 0: the model alone; arg 1: with its protocol lines composed.
void BM_Year(benchmark::State& state) {
    OneYear y;
    YearResult r;
    DailyProtocol protocol("unused", state.range(0) ? ProtocolMode::Compose : ProtocolMode::Skip);
    for (auto _ : state) {
        GRRT50(y.TEM, y.PRE, y.NU, y.M, y.set.K, y.set.P, y.set.PC, y.DL, protocol, 1950, 1, 0, r, y.st);
        benchmark::DoNotOptimize(r.GR_MIDDLE);
        benchmark::DoNotOptimize(protocol.lastYear().data());
    }
}
BENCHMARK(BM_Year)->ArgName("protocol")->Arg(0)->Arg(1);

void BM_Climate100Years(benchmark::State& state) {
    SampleOptions o;
    o.years = 100;
    const ClimateCache climate = makeSampleClimate("b", o);
    RunState st;
    const ParameterSet set = parseParameterFile(sampleParameterText(true), "truth.par");
    ARRAY366 TEM, PRE;
    int M = 0, NU = 0;
    for (auto _ : state) {
        for (const auto& [path, text] : climate) parseClimate(text, path, set.P, TEM, PRE, M, NU, st.LEAP_YEAR);
        benchmark::DoNotOptimize(TEM[M]);
    }
}
BENCHMARK(BM_Climate100Years)->Unit(benchmark::kMicrosecond);

}  // namespace
