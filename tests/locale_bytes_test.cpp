// The C locale must not change a single byte of what the program reads or
// writes: the windowing library switches it to the user's at start-up.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>

#include "io/parameter_file.hpp"
#include "platform/number_text.hpp"
#include "platform/system_locale.hpp"
#include "run/growth.hpp"
#include "platform/run_state.hpp"
#include "run/sample_generator.hpp"
#include "test_support.hpp"

using namespace arbolab;
using namespace arbolab::test;

namespace {

// Everything one calculation and one save produce, as bytes.
std::string runAndSave(const std::string& dir) {
    SampleOptions o;
    o.firstYear = 1990;
    o.years = 4;
    writeSampleData(dir, o);
    RunState st;
    GrowthFiles f = GROWTH(st, dir + "/sample.par", dir + "/site1990.cli", dir + "/sample.crn", "55.5", "1993");
    saveParameterFile(st, dir + "/sample.par", dir + "/saved.par");
    return readText(dir + "/sample.crn") + readText(f.resultFile) + readText(f.protocolFile) +
           readText(dir + "/saved.par") + fixed(-1234.5678, 12, 3) + formatGeneral15(0.0000034, '.') +
           shortestRoundTrip(*parseRealToken("2.5e-3") * 1000);
}

}  // namespace

TEST(LocaleIndependence, CommaLocaleGivesTheSameBytes) {
    TempDir dir;
    std::setlocale(LC_ALL, "C");
    const std::string underC = runAndSave(dir / "c");

    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "locales-all is needed";
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    const std::string underComma = runAndSave(dir / "comma");
    std::setlocale(LC_ALL, "C");

    EXPECT_GT(underC.size(), 100000u);
    EXPECT_TRUE(underC == underComma) << "output differs under a comma locale";
}

TEST(LocaleIndependence, UsersSeparatorIsReadFromTheEnvironment) {
    const char* old = std::getenv("LC_ALL");
    std::string saved = old ? old : "";
    ::setenv("LC_ALL", "de_DE.UTF-8", 1);
    EXPECT_EQ(systemDecimalSeparator(), ',');
    ::setenv("LC_ALL", "C", 1);
    EXPECT_EQ(systemDecimalSeparator(), '.');
    if (old) ::setenv("LC_ALL", saved.c_str(), 1);
    else ::unsetenv("LC_ALL");
}
