#pragma once
// The benchmarks' site: the synthetic sample over 100 years (1901-2000),
// written once per process into a folder of its own under the temp folder.
#include <filesystem>
#include <string>

#include "run/sample_generator.hpp"

namespace arbolab::bench {

inline std::string hundredYearSite(const std::string& folder) {
    const std::string dir = (std::filesystem::temp_directory_path() / folder).string();
    std::filesystem::remove_all(dir);
    SampleOptions o;
    o.firstYear = 1901;
    o.years = 100;
    writeSampleData(dir, o);
    return dir;
}

}  // namespace arbolab::bench
