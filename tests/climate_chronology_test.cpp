#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>

#include "io/chronology_file.hpp"
#include "io/climate_file.hpp"
#include "platform/errors.hpp"
#include "platform/run_state.hpp"
#include "test_support.hpp"

using namespace arbolab;
using namespace arbolab::test;

namespace {

std::string climateLines(int days, double prec, double temp) {
    std::string s;
    for (int d = 1; d <= days; ++d)
        s += std::to_string(d) + " 1 2000 " + std::to_string(prec) + " " + std::to_string(temp) + "\r\n";
    return s;
}

ARRAY30 neutralP() {
    ARRAY30 P;
    P[26] = 1;
    P[28] = 1;
    return P;
}

}  // namespace

TEST(ClimateFile, YearLengthFromTheName) {
    RunState st;
    for (auto [name, days] : {std::pair{"a/site1999.cli", 365}, {"site2000.cli", 366},
                              {"site1900.cli", 366}, {"x/y/site2004.txt", 366}}) {
        EXPECT_EQ(yearLength(name), days) << name;
    }
    EXPECT_THROW(yearLength("dir/siteABCD.cli"), InputError);
    EXPECT_THROW(yearLength("99.cli"), InputError);

    std::string dir, bare;
    NOOF("site1990.cli", dir, bare);
    EXPECT_EQ(dir, "");
    EXPECT_EQ(bare, "site1990");
    NOOF("/data/c/site1990.cli", dir, bare);
    EXPECT_EQ(dir, "/data/c/");
}

TEST(ClimateFile, ShortFileMissingValuesAndCorrection) {
    RunState st;
    ARRAY30 P = neutralP();
    P[27] = 0.5;
    P[29] = -2;
    ARRAY366 T, R;
    int M = 0, NU = 0;
    // 365 lines for a 366-day year: day 366 reads 0 and is then corrected.
    std::string text = climateLines(365, 12, 100);
    parseClimate(text, "site2000.cli", P, T, R, M, NU, st.LEAP_YEAR);
    EXPECT_EQ(M, 366);
    EXPECT_EQ(NU, 0);
    EXPECT_EQ(T[366], 0.5);
    EXPECT_EQ(R[366], 0.0);
    EXPECT_EQ(T[1], 10.5);
    EXPECT_EQ(R[1], 0.0);  // 1.2 - 2 is negative: 0

    // The -9999 chain: 52, 48, then 50 and 49; precipitation marker reads 0.
    std::string chain;
    for (int d = 1; d <= 365; ++d) {
        int t = d == 8 ? 52 : d == 9 ? 48 : (d == 10 || d == 11) ? -9999 : 30;
        chain += "1 1 1999 " + std::string(d == 3 ? "-9999" : "5") + " " + std::to_string(t) + "\n";
    }
    ARRAY30 plain = neutralP();
    T[366] = 77;  // a 365-day year leaves day 366 as it was
    parseClimate(chain, "site1999.cli", plain, T, R, M, NU, st.LEAP_YEAR);
    EXPECT_EQ(T[10], 5.0);
    EXPECT_EQ(T[11], 4.9);
    EXPECT_EQ(R[3], 0.0);
    EXPECT_EQ(R[4], 0.5);
    EXPECT_EQ(T[366], 77.0);
    EXPECT_EQ(M, 365);
}

TEST(ClimateFile, UsableRangeAndBadLines) {
    RunState st;
    ARRAY30 P = neutralP();
    ARRAY366 T, R;
    int M = 0, NU = 0;
    std::string text = climateLines(365, 0, 20);
    text.replace(text.find("20.000000"), 9, "-9500");  // day 1 unusable (-950 degrees)
    parseClimate(text, "s1999.cli", P, T, R, M, NU, st.LEAP_YEAR);
    EXPECT_EQ(NU, 1);
    EXPECT_EQ(M, 364);

    std::string bad = climateLines(365, 0, 20);
    bad.replace(bad.find("20.000000", 200), 9, "warm");
    EXPECT_THROW(parseClimate(bad, "s1999.cli", P, T, R, M, NU, st.LEAP_YEAR), ConversionError);
    EXPECT_THROW(parseClimate(climateLines(365, 0, -9500), "s1999.cli", P, T, R, M, NU, st.LEAP_YEAR), InputError);
    EXPECT_NO_THROW(parseClimate("", "s1999.cli", P, T, R, M, NU, st.LEAP_YEAR));  // all zero
}

TEST(ChronologyFile, SelectionByPosition) {
    std::string file;
    for (int y = 1950; y <= 2010; ++y) file += std::to_string(y) + "\t" + std::to_string(y - 1900) + ".5 x\r\n";
    file += "\r\n   \r\n";  // trailing blanks are not one more entry
    INTEGER100 years;
    REAL100 values;
    EXPECT_EQ(parseChronology(file, "c.crn", 1990, 2000, years, values), 11);
    EXPECT_EQ(values[1], 90.5);
    EXPECT_EQ(values[11], 100.5);
    EXPECT_EQ(values[12], 61.5);  // the file's own 12th entry
    EXPECT_EQ(years[12], 1961);
    EXPECT_EQ(parseChronology(file, "c.crn", 1990, 1990, years, values), 1);

    // A year given twice has two values: refused, naming both lines (CR
    // alone ending them counted too).
    for (const auto& [repeated, says] : {std::pair{"1990 1\n1991 2\n1990 3\n1991 4\n", "lines 1 and 3"},
                                         std::pair{"1989 0\r1990 1\r1991 2\r1990 3\r", "lines 2 and 4"}}) {
        try {
            parseChronology(repeated, "r.crn", 1990, 1991, years, values);
            ADD_FAILURE() << repeated;
        } catch (const InputError& e) {
            EXPECT_NE(std::string(e.what()).find(std::string("gives the year 1990 twice, on ") + says), std::string::npos)
                << e.what();
        }
    }
}

TEST(ChronologyFile, LongFilesAndErrors) {
    std::string centuries;
    for (int y = 1500; y <= 2000; ++y) centuries += std::to_string(y) + " 1." + std::to_string(y % 10) + "\n";
    INTEGER100 years;
    REAL100 values;
    EXPECT_EQ(parseChronology(centuries, "c.crn", 1950, 1960, years, values), 11);
    EXPECT_EQ(years[1], 1950);
    EXPECT_EQ(years[100], 1599);  // beyond the selection: the file's first 100 entries

    EXPECT_THROW(parseChronology(centuries, "c.crn", 1400, 1410, years, values), InputError);
    EXPECT_THROW(parseChronology("1990 1\n1991 2\n", "c.crn", 1991, 1990, years, values), InputError);
    EXPECT_THROW(parseChronology("1990 1\n1991 x\n", "c.crn", 1990, 1991, years, values), ConversionError);
    EXPECT_THROW(parseChronology("1990 1\n1991", "c.crn", 1990, 1991, years, values), ConversionError);
    EXPECT_THROW(parseChronology(std::string("1990 1\n\0\0junk", 14), "c.crn", 1990, 1990, years, values),
                 ConversionError);
    TempDir dir;
    EXPECT_THROW(READING(dir / "none.crn", 1990, 1991, years, values), InputOutputError);
    EXPECT_THROW(READING(dir.path(), 1990, 1991, years, values), InputOutputError);
}

// Text after the temperature, which the format allows, is a remark: after
// a blank or a tab, with LF, CR LF or a lone CR, at the end of the text too.
TEST(ClimateFile, TextAfterTheTemperatureIsARemark) {
    for (const char* remark : {"  checked", "\tstation moved", " x", " a remark much longer than the numbers before it"})
        for (const char* lineEnd : {"\n", "\r\n", "\r", ""}) {
            const std::string text = std::string(" 7 12 1951    31   -123") + remark + lineEnd + " 8 12 1951     0    45\n";
            ARRAY366 P, T;
            readDayColumns(text, "s1951.cli", 2, P, T);
            EXPECT_EQ(P[1], 31) << remark << "|" << lineEnd;
            EXPECT_EQ(T[1], -123);
            if (*lineEnd) {
                EXPECT_EQ(P[2], 0);
                EXPECT_EQ(T[2], 45);
            }
        }
}
