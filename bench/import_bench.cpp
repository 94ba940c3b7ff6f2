// Reading real-data forms: a 100-year station record against the 100
// per-year files it stands for, both into what a run takes; and a standard
// chronology from a 100-series ring-width file.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>

#include "bench_site.hpp"
#include "io/calendar.hpp"
#include "io/climate_file.hpp"
#include "io/climate_record.hpp"
#include "io/station/station_forms.hpp"
#include "io/chronology_sources.hpp"
#include "chronology/chronology_builder.hpp"
#include "platform/file_io.hpp"
#include "run/sample_generator.hpp"

namespace {

using namespace arbolab;

struct Record {
    std::string dir = bench::hundredYearSite("arbolab-bench-record");
    SampleOptions o{.firstYear = 1901, .years = 100};
    Record() {
        // The same record as a plain CSV of date, prcp and tmean.
        const ClimateRecord rec = readClimateRecord(dir + "/site.csv", {});
        std::string plain = "date,prcp,tmean\n";
        for (int d = 0; d < rec.days(); ++d) {
            const CivilDate c = civilDate(rec.firstDay + d);
            auto two = [](int v) { return std::string(v < 10 ? "0" : "") + std::to_string(v); };
            auto tenths = [](int v) {
                if (v == MISSING_TENTHS) return std::string();
                return (v < 0 ? "-" : "") + std::to_string(std::abs(v) / 10) + "." + std::to_string(std::abs(v) % 10);
            };
            plain += std::to_string(c.year) + "-" + two(c.month) + "-" + two(c.day) + "," + tenths(rec.prec[static_cast<std::size_t>(d)]) +
                     "," + tenths(rec.temp[static_cast<std::size_t>(d)]) + "\n";
        }
        writeFileAtomically(dir + "/plain.csv", plain);
    }
};

const Record& record() {
    static const Record r;
    return r;
}

// Reading and parsing every per-year file, as a run does.
void BM_PerYearFiles100Years(benchmark::State& state) {
    const Record& r = record();
    std::string content;
    ARRAY366 PREC, TEMP;
    for (auto _ : state) {
        for (int y = r.o.firstYear; y < r.o.firstYear + r.o.years; ++y) {
            const std::string path = r.dir + "/site" + std::to_string(y) + ".cli";
            readFileIfPresent(path, content);
            readDayColumns(content, path, y % 4 == 0 ? 366 : 365, PREC, TEMP);
        }
        benchmark::DoNotOptimize(TEMP);
    }
}
BENCHMARK(BM_PerYearFiles100Years)->Unit(benchmark::kMillisecond);

// Reading a station record of the same 100 years into the day columns a run
// takes: the GHCN-Daily station CSV (4.2 times the bytes, every line
// repeating the station's name and place) and a plain CSV.
void BM_StationRecord100Years(benchmark::State& state) {
    const Record& r = record();
    const std::string file = r.dir + (state.range(0) ? "/plain.csv" : "/site.csv");
    for (auto _ : state) {
        const ClimateRecord rec = readClimateRecord(file, {});
        ARRAY366 PREC, TEMP;
        for (int y = rec.firstYear(); y <= rec.lastYear(); ++y) yearColumns(rec, y, PREC, TEMP);
        benchmark::DoNotOptimize(TEMP);
    }
}
BENCHMARK(BM_StationRecord100Years)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// 100 series of 150-300 rings: detrending, indices, biweight means, rbar over all pairs.
void BM_ChronologyFrom100Series(benchmark::State& state) {
    std::mt19937_64 rng(3);
    std::normal_distribution<double> normal;
    std::vector<RingWidthSeries> series;
    for (int k = 0; k < 100; ++k) {
        RingWidthSeries s{"S" + std::to_string(k), 1700 + static_cast<int>(rng() % 100), {}};
        const int n = 150 + static_cast<int>(rng() % 150);
        for (int t = 0; t < n; ++t) s.widths.push_back((2 * std::exp(-0.02 * t) + 0.5) * (1 + 0.2 * normal(rng)));
        series.push_back(s);
    }
    const Detrending d = state.range(0) ? Detrending::NegativeExponential : Detrending::Spline;
    for (auto _ : state) benchmark::DoNotOptimize(buildChronology(series, d, 3, "bench"));
}
BENCHMARK(BM_ChronologyFrom100Series)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
