// One whole calculation over fuzzed files: parameter file, chronology,
// latitude, end year and the climate files, written to a scratch folder of
// this process, then GROWTH and the two agreement figures.
#include <unistd.h>

#include <filesystem>
#include <string>

#include "fuzz_input.hpp"
#include "platform/errors.hpp"
#include "platform/file_io.hpp"
#include "plots/statistics.hpp"
#include "run/growth.hpp"
#include "platform/run_state.hpp"

namespace {

// Removed when the fuzzer ends: runs must not pile folders up in /tmp.
struct Scratch {
    std::string dir = (std::filesystem::temp_directory_path() / ("arbolab-fuzz-" + std::to_string(::getpid()))).string();
    Scratch() { std::filesystem::create_directories(dir); }
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

const std::string& scratch() {
    static const Scratch s;
    return s.dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace arbolab;
    const auto parts = fuzz::sections(fuzz::asText(data, size));
    if (parts.size() < 5 || parts.size() > 4 + 12) return -1;  // keep the run short
    const std::string dir = scratch();
    writeFileAtomically(dir + "/site.par", parts[0]);
    writeFileAtomically(dir + "/site.crn", parts[1]);
    ClimateCache climate;
    for (std::size_t i = 4; i < parts.size(); ++i)
        climate[dir + "/site" + std::to_string(1950 + i - 4) + ".cli"] = std::string(parts[i]);
    GrowthOptions options;
    options.climate = &climate;
    options.writeFiles = (size % 2) == 0;  // half the runs write their results too
    RunState st;
    st.K1 = static_cast<int>(size % 3 == 0);
    st.MEAN_RATES = static_cast<int>(size % 5 == 0);
    try {
        GROWTH(st, dir + "/site.par", dir + "/site1950.cli", dir + "/site.crn", std::string(parts[2]),
               std::string(parts[3]), options);
        CORRELATION(st, st.NUM, st.GR_MIDDLE, st.GR_INI, st.C_COEF);
        SYNCHRONICITY(st, st.NUM, st.GR_MIDDLE, st.GR_INI, st.SYNCH);
    } catch (const ArbolabError&) {
    }
    return 0;
}
