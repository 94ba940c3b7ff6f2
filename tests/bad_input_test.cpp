// Malformed inputs of every kind, one table, each through arbolab-cli: the
// run succeeds, or it ends with exit code 1 and one clear sentence. Never a
// crash, a hang, a sanitizer report, or a result file left half-written.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "run/sample_generator.hpp"
#include "test_support.hpp"

using namespace arbolab;
using namespace arbolab::test;
namespace fs = std::filesystem;

namespace {

using Mutation = std::function<std::string(std::string)>;

struct Case {
    const char* name;
    const char* file;  // the input changed: sample.par, sample.crn, site1950.cli, ...
    Mutation mutate;
    const char* latitude;
    const char* endYear;
    int exitCode;
    const char* says;  // on standard error (exit 1) or standard output (exit 0)
};

std::string cutAt(const std::string& text, const std::string& marker) {
    return text.substr(0, text.find(marker));
}
std::string replaceFirst(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}
Mutation keep() { return [](std::string s) { return s; }; }
Mutation with(std::string text) { return [text](std::string) { return text; }; }
Mutation cut(std::string marker) { return [marker](std::string s) { return cutAt(s, marker); }; }
Mutation swap(std::string from, std::string to) {
    return [from, to](std::string s) { return replaceFirst(s, from, to); };
}

// Line n (1-based) replaced by `line`.
Mutation lineSwap(int n, std::string line) {
    return [n, line](std::string s) {
        std::size_t start = 0;
        for (int k = 1; k < n; ++k) start = s.find('\n', start) + 1;
        const std::size_t end = s.find('\n', start);
        return s.replace(start, end == std::string::npos ? std::string::npos : end - start, line);
    };
}

// Every line of the chronology in reverse order.
std::string reversedLines(const std::string& s) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < s.size()) {
        std::size_t end = s.find('\n', start);
        if (end == std::string::npos) end = s.size();
        lines.push_back(s.substr(start, end - start));
        start = end + 1;
    }
    std::string out;
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) out += *it + "\n";
    return out;
}

std::string longChronology() {
    std::string s;
    for (int y = 1000; y < 6000; ++y) s += std::to_string(y) + " 1." + std::to_string(y % 7) + "\n";
    return s;
}

const Case CASES[] = {
    // The parameter file.
    {"parameters empty", "sample.par", with(""), "55.0", "1952", 1, " check file please\nthe file is empty\n"},
    {"parameters cut before the switches", "sample.par", cut("INTEGER ARRAY"), "55.0", "1952", 1, "check file please\nline "},
    {"parameters cut inside the switches", "sample.par", cut("     0   9"), "55.0", "1952", 1, "check file please"},
    {"parameters cut before PC", "sample.par", cut("0.10    - Vcr"), "55.0", "1952", 1, ": the file ends before the value of PC1 ("},
    {"parameters cut before PS", "sample.par", cut("Real array ps"), "55.0", "1952", 1, ": the file ends before the value of PS1 ("},
    {"parameters with junk for T1", "sample.par", swap("  6.0000   1 T1", "  six      1 T1"), "55.0", "1952", 1, "check file please\nline 5: \"six\" is not a valid number (P1)\n"},
    {"parameters with a NUL byte in T2", "sample.par", swap(" 14.0000   2", std::string(" 14.0\0\0\0   2", 11)), "55.0", "1952", 1, "line 6, holds a NUL byte"},
    {"parameters with an exponent beyond double", "sample.par", swap("500.0000  13", "1e999     13"), "55.0", "1952", 1, "check file please"},
    {"parameters with NaN", "sample.par", swap("  0.9000   5", "     nan   5"), "55.0", "1952", 1, "\"nan\" is not a valid number (P5)"},
    {"parameters with Inf", "sample.par", swap("  0.9000   5", "     inf   5"), "55.0", "1952", 1, "check file please"},
    {"parameters with a huge comment line", "sample.par", swap("Synthetic site", std::string(1 << 20, 'x')), "55.0", "1952", 0, "correlation: "},
    {"root depth zero", "sample.par", swap("500.0000  13", "  0.0000  13"), "55.0", "1952", 1, "root depth must be positive"},
    {"root depth negative", "sample.par", swap("500.0000  13", "-50.0000  13"), "55.0", "1952", 1, "root depth must be positive"},
    {"root depth enormous", "sample.par", swap("500.0000  13", "1.0e300   13"), "55.0", "1952", 0, "correlation: "},
    // The climate files.
    {"climate empty: every value reads as 0", "site1951.cli", with(""), "55.0", "1952", 0, "correlation: "},
    {"climate cut in mid-year", "site1951.cli", cut(" 1  7 1951"), "55.0", "1952", 0, "correlation: "},
    {"climate with junk", "site1951.cli", swap(" 1  1 1951", " 1  1 19x1"), "55.0", "1952", 1, "is not a valid number"},
    {"climate all temperatures missing", "site1951.cli",
     [](std::string) {
         std::string s;
         for (int d = 1; d <= 365; ++d) s += std::to_string(d) + " 1 1951 0 -9999\r\n";
         return s;
     },
     "55.0", "1952", 1, "no day with a usable temperature"},
    {"climate NaN temperature", "site1950.cli", swap(" 1  1 1950    20   -88", " 1  1 1950    20   nan"), "55.0", "1952", 1, "is not a valid number"},
    {"climate enormous values", "site1950.cli", swap(" 1  1 1950    20   -88", " 1  1 1950  1e300  1e300"), "55.0", "1952", 0, "correlation: "},
    {"climate huge line", "site1950.cli", swap(" 1  1 1950    20   -88", " 1  1 1950    20   -88" + std::string(1 << 20, ' ')), "55.0", "1952", 1, "is longer than 64 KB"},
    {"climate huge later line", "site1951.cli", swap(" 1  1 1951", " 1  1 1951" + std::string(1 << 20, ' ')), "55.0", "1952", 0, "correlation: "},
    {"climate missing a middle year", "site1951.cli", nullptr, "55.0", "1952", 0, "correlation: "},
    // Latitude and year range.
    {"latitude north pole", "sample.par", keep(), "90", "1952", 0, "correlation: "},
    {"latitude south pole", "sample.par", keep(), "-90", "1952", 0, "correlation: "},
    {"latitude beyond the pole", "sample.par", keep(), "91.5", "1952", 1, "--latitude \"91.5\" is not a latitude"},
    {"latitude enormous", "sample.par", keep(), "1e300", "1952", 1, "--latitude \"1e300\" is not a latitude"},
    {"latitude not a number", "sample.par", keep(), "north", "1952", 1, "--latitude \"north\" is not a number"},
    {"latitude with control bytes", "sample.par", keep(), "5\x01\x1b[2J", "1952", 1, "--latitude \"5\\x01\\x1b[2J\" is not a number"},
    {"end year before start", "sample.par", keep(), "55.0", "1900", 1, "1900"},
    {"end year absurd", "sample.par", keep(), "55.0", "999999", 1, "from 1 to 9999"},
    {"end year negative", "sample.par", keep(), "55.0", "-5", 1, "-5"},
    {"end year equal to start", "sample.par", keep(), "55.0", "1950", 1, "at least two"},
    // The chronology.
    {"chronology empty", "sample.crn", with(""), "55.0", "1952", 1, "1950"},
    {"chronology of thousands of lines", "sample.crn", with(longChronology()), "55.0", "1952", 0, "correlation: "},
    {"chronology years out of order", "sample.crn", reversedLines, "55.0", "1952", 1, "1952"},
    {"chronology with NaN", "sample.crn", lineSwap(2, "1951   nan"), "55.0", "1952", 1, "is not a valid number"},
    {"chronology with junk and NUL", "sample.crn", lineSwap(2, std::string("1951 \0\x7f\xff", 8)), "55.0", "1952", 1, "line 2, holds a NUL byte"},
    {"chronology in UTF-16", "sample.crn", [](std::string s) { std::string w = "\xFF\xFE"; for (char ch : s) { w += ch; w += '\0'; } return w; }, "55.0", "1952", 1, "is in UTF-16"},
    {"chronology with a byte-order mark", "sample.crn", [](std::string s) { return "\xEF\xBB\xBF" + s; }, "55.0", "1952", 0, "correlation: "},
    {"parameters in UTF-16", "sample.par", [](std::string s) { std::string w = "\xFF\xFE"; for (char ch : s) { w += ch; w += '\0'; } return w; }, "55.0", "1952", 1, "is in UTF-16"},
    {"parameters with a byte-order mark", "sample.par", [](std::string s) { return "\xEF\xBB\xBF" + s; }, "55.0", "1952", 0, "correlation: "},
    {"climate with a byte-order mark", "site1950.cli", [](std::string s) { return "\xEF\xBB\xBF" + s; }, "55.0", "1952", 0, "correlation: "},
    {"chronology with a huge rest of line", "sample.crn", lineSwap(2, "1951 1.0 " + std::string(1 << 20, '#')), "55.0", "1952", 0, "correlation: "},
    {"chronology with absurd years", "sample.crn", [](std::string s) { return "-99999 1.0\n99999999 2.0\n" + s; }, "55.0", "1952", 0, "correlation: "},
    {"chronology with a year twice", "sample.crn", lineSwap(3, "1951 0.9"), "55.0", "1952", 1, "gives the year 1951 twice, on lines 2 and 3"},
    {"chronology with an index of 1e308", "sample.crn", lineSwap(2, "1951 1e308"), "55.0", "1952", 1, "line 2: the index 1e+308 of 1951 is beyond"},
    {"chronology truncated inside a line", "sample.crn", lineSwap(3, "1952"), "55.0", "1952", 1, "ends inside an entry"},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class BadInput : public ::testing::TestWithParam<Case> {};

std::string quoted(const std::string& s) { return "'" + s + "'"; }

TEST_P(BadInput, EndsCleanly) {
    const Case& c = GetParam();
    TempDir dir;
    SampleOptions o;
    o.years = 3;
    writeSampleData(dir.path(), o);
    const std::string target = dir / c.file;
    if (c.mutate) writeText(target, c.mutate(readText(target)));
    else fs::remove(target);

    const std::string command =
        std::string(ARBOLAB_CLI) + " run --parameters " + quoted(dir / "sample.par") + " --climate " +
        quoted(dir / "site1950.cli") + " --chronology " + quoted(dir / "sample.crn") + " --latitude " +
        quoted(c.latitude) + " --end-year " + quoted(c.endYear) + " >" + quoted(dir / "out") +
        " 2>" + quoted(dir / "err");
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << "killed by a signal";
    const std::string out = readText(dir / "out"), err = readText(dir / "err");
    EXPECT_EQ(WEXITSTATUS(status), c.exitCode) << err << out;
    EXPECT_NE((c.exitCode == 0 ? out : err).find(c.says), std::string::npos) << err << out;
    if (c.exitCode != 0) {
        // One sentence; a parameter file's has its cause on a line of its own.
        const bool parameterFile = err.find("check file please") != std::string::npos;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), parameterFile ? 2 : 1) << "one sentence: " << err;
        EXPECT_TRUE(out.empty()) << out;
    }
    const fs::path results = fs::path(dir.path()) / "sample result";
    if (fs::exists(results))
        for (const auto& entry : fs::directory_iterator(results)) {
            EXPECT_EQ(entry.path().filename().string().find(".part"), std::string::npos)
                << "left behind: " << entry.path();
            EXPECT_EQ(c.exitCode, 0) << "a failed run wrote " << entry.path();
        }
}

INSTANTIATE_TEST_SUITE_P(EveryKind, BadInput, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<Case>& param) {
                             std::string name = param.param.name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

}  // namespace
