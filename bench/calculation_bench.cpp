// A whole 100-year calculation: with all its file reading and writing, with
// the climate in memory and no files written, and the bare I/O floor of
// reading the same input bytes and writing the same output bytes.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "bench_site.hpp"
#include "platform/file_io.hpp"
#include "run/growth.hpp"
#include "platform/run_state.hpp"
#include "run/sample_generator.hpp"

namespace {

using namespace arbolab;

struct Site {
    std::string dir;
    ClimateCache climate;
    Site() {
        dir = bench::hundredYearSite("arbolab-bench-site");
        climate = makeSampleClimate(dir, {.firstYear = 1901, .years = 100});
    }
    std::string par() const { return dir + "/sample.par"; }
    std::string cli() const { return dir + "/site1901.cli"; }
    std::string crn() const { return dir + "/sample.crn"; }
};

const Site& site() {
    static Site s;
    return s;
}

void BM_Calculation100YearsWithFiles(benchmark::State& state) {
    const Site& s = site();
    RunState st;
    for (auto _ : state) {
        GROWTH(st, s.par(), s.cli(), s.crn(), "55.0", "2000");
        benchmark::DoNotOptimize(st.GR_MIDDLE[100]);
    }
}
BENCHMARK(BM_Calculation100YearsWithFiles)->Unit(benchmark::kMillisecond);

void BM_Calculation100YearsInMemory(benchmark::State& state) {
    const Site& s = site();
    RunState st;
    GrowthOptions o;
    o.climate = &s.climate;
    o.writeFiles = false;
    for (auto _ : state) {
        GROWTH(st, s.par(), s.cli(), s.crn(), "55.0", "2000", o);
        benchmark::DoNotOptimize(st.GR_MIDDLE[100]);
    }
}
BENCHMARK(BM_Calculation100YearsInMemory)->Unit(benchmark::kMillisecond);

// The plain way to put bytes in a file, as `cat > file` does: truncate
// and write.
void overwrite(const std::string& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot open " + path);
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) throw std::runtime_error("cannot write " + path);
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

// Reads every input file and writes two files as large as the results.
void BM_IoFloor100Years(benchmark::State& state) {
    const Site& s = site();
    RunState st;
    GrowthFiles f = GROWTH(st, s.par(), s.cli(), s.crn(), "55.0", "2000");
    const std::string protocol = readWholeFile(f.protocolFile);
    const std::string table = readWholeFile(f.resultFile);
    for (auto _ : state) {
        std::size_t bytes = readWholeFile(s.par()).size() + readWholeFile(s.crn()).size();
        for (const auto& entry : s.climate) bytes += readWholeFile(entry.first).size();
        overwrite(s.dir + "/floor-protocol.dat", protocol);
        overwrite(s.dir + "/floor-table.dat", table);
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_IoFloor100Years)->Unit(benchmark::kMillisecond);

}  // namespace
