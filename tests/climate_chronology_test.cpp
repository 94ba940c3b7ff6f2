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

    // Repeated years: start at the last start year, end at its last end year after it.
    std::string repeated = "1990 1\n1991 2\n1990 3\n1991 4\n1992 5\n1991 6\n";
    EXPECT_EQ(parseChronology(repeated, "r.crn", 1990, 1991, years, values), 4);
    EXPECT_EQ(values[1], 3.0);
    EXPECT_EQ(values[4], 6.0);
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

namespace {

// Outcome of reading the day columns: the values bit for bit, or the error.
std::string readOutcome(const std::string& text, bool plainLines) {
    ARRAY366 P, T;
    try {
        readDayColumns(text, "s2000.cli", 366, P, T, plainLines);
    } catch (const std::exception& e) {
        return std::string("error: ") + e.what();
    }
    std::string out;
    for (int d = 1; d <= 366; ++d) {
        out += std::to_string(std::signbit(P[d])) + std::to_string(P[d]) + "/";
        out += std::to_string(std::signbit(T[d])) + std::to_string(T[d]) + " ";
        if (P[d] != 0 && std::fabs(P[d]) < 1e-3) out += "tiny" + std::to_string(P[d] * 1e9);
    }
    return out;
}

// Each of `lines` among 366 copies of `filler`, at each of `at`: the
// direct paths read what the token reader reads. The texts compared.
int compareAmong(std::initializer_list<const char*> lines, const std::string& filler,
                 std::initializer_list<int> at) {
    int compared = 0;
    for (const char* line : lines) {
        for (int where : at) {
            std::string s;
            for (int l = 0; l < 366; ++l) s += l == where ? std::string(line) : filler;
            EXPECT_EQ(readOutcome(s, true), readOutcome(s, false)) << line << " at " << where;
            ++compared;
        }
    }
    return compared;
}

}  // namespace

// Plain day lines take a direct path; it must read what the token reader
// reads from any mix of shapes: signs, points, long numbers, exponents,
// junk, tabs and other control characters, short and long lines, every
// kind of line end, blank lines, a text cut anywhere.
TEST(ClimateFile, PlainLinePathReadsWhatTheTokenReaderReads) {
    const char* numbers[] = {"12", "-88", "+7", "0", "-0", "123.5", "-0.25", "5.", ".5", "-.5", "+.5",
                             "1234567890", "123456789", "1e3", "2E-1", "1234567890123456", "0.000000000000001",
                             "warm", "-", ".", "1-2", "12a", "-9999", "NaN"};
    const char* gaps[] = {" ", "  ", "\t", " \t ", "\f", std::string_view("\0", 1).data()};
    const char* ends[] = {"\r\n", "\n", "\r", "\n\n", "\r\n \r\n", " \r\n", " tail\r\n", "\t x y\n"};
    arbolab::test::Lcg rng{99};
    auto next = [&rng](std::uint64_t n) { return rng.below(n); };
    int compared = 0, errors = 0;
    for (int text = 0; text < 600; ++text) {
        // Three kinds of text: plain lines with a rare odd but readable one;
        // plain lines with a single odd line of any kind (a junk line must
        // fail both ways, not only somewhere); odd lines throughout.
        const int kind = text % 3;
        std::string s;
        const int lines = 360 + static_cast<int>(next(10));
        const int single = static_cast<int>(next(static_cast<std::uint64_t>(lines)));
        for (int l = 0; l < lines; ++l) {
            const bool odd = kind == 0 ? next(40) == 0 : kind == 1 ? l == single : true;
            const bool readable = kind == 0;
            if (next(3) == 0) s += " ";
            const int tokens = odd && !readable ? 3 + static_cast<int>(next(4)) : 5;
            for (int k = 0; k < tokens; ++k) {
                if (k > 0) {
                    const char* g = odd ? gaps[next(6)] : gaps[next(4)];
                    s += g[0] == '\0' ? std::string(1, '\0') : std::string(g);
                }
                // Readable lines keep to numbers the reader takes: whole ones
                // in the first three places, any real after them.
                const char* ints[] = {"12", "-88", "+7", "0", "-0", "1234567890", "123456789"};
                if (!odd) s += k < 3 ? ints[next(5)] : numbers[next(11)];
                else if (readable) s += k < 3 ? ints[next(std::size(ints))] : numbers[next(17)];
                else s += numbers[next(std::size(numbers))];
            }
            s += odd ? ends[next(std::size(ends))] : (next(2) ? "\r\n" : "\n");
        }
        if (text % 5 == 0) s.resize(next(s.size()));
        const std::string plain = readOutcome(s, true);
        ASSERT_EQ(plain, readOutcome(s, false)) << "text " << text;
        ++compared;
        errors += plain.rfind("error", 0) == 0 ? 1 : 0;
    }
    // Lines one step from plain, each among plain lines.
    compared += compareAmong({"- 1 2000 5 20\n", "1 + 2000 5 20\n", "1 1 2000 - 20\n", "1 1 2000 5 .\n",
                              "1 1 2000 5\n20 7\n", "1\r1 2000 5 20\n", "1 1 2000 5 20", "1 1 2000 5 20\r",
                              "1 1 2000 5 2e1\n", "1 1 2000 5 20x\n", "1 1 2000.0 5 20\n", "\n\n1 1 2000 5 20\n",
                              "1 1 2000 5 20 \f 9\n", "1 1 2000 5 -0\n", "01 001 2000 +5 -20.50\n"},
                             "3 4 2000 12 -88\r\n", {0, 100, 365});
    EXPECT_EQ(compared, 600 + 3 * 15);
    EXPECT_GT(errors, 50);   // the junk shapes were reached
    EXPECT_LT(errors, 500);  // and so were whole readable texts
}

// Texts of one column layout each, as programs write them, with rare lines
// one step off it: a number too wide for its field, a sign, a point, a tab,
// an odd byte, a byte more or less, another line end, a sixth number. Both
// ways must read the same values and fail with the same error.
TEST(ClimateFile, DirectLinesReadWhatTheTokenReaderReads) {
    arbolab::test::Lcg rng{2024};
    auto next = [&rng](std::uint64_t n) { return rng.below(n); };
    const char odd[] = {'+', '.', '\t', 'x', '\0', '-', '0', ' ', 'e', '\r', '\n', '\x7f', '\xe2'};
    int compared = 0, errors = 0;
    for (int text = 0; text < 400; ++text) {
        int width[5];
        for (int& w : width) w = 1 + static_cast<int>(next(9));  // now and then wider than eight
        width[3] = std::max(width[3], 2), width[4] = std::max(width[4], 2);
        const bool lf = next(4) == 0;
        const int oddEvery = 10 + static_cast<int>(next(200));
        std::string s;
        for (int d = 1; d <= 366; ++d) {
            const std::string values[5] = {std::to_string(d % 31 + 1), std::to_string(d / 31 + 1), "2000",
                                           next(20) == 0 ? "-9999" : std::to_string(next(400)),
                                           std::to_string(static_cast<int>(next(900)) - 450)};
            std::string line;
            for (int k = 0; k < 5; ++k) {
                // Mostly a blank to spare before the number, as the layout has it.
                const int w = std::max(width[k], static_cast<int>(values[k].size()) + (k > 0 && next(30) ? 1 : 0));
                line += rightAligned(values[k], w);
            }
            line += lf ? "\n" : "\r\n";
            if (next(static_cast<std::uint64_t>(oddEvery)) == 0) {
                const std::size_t at = next(line.size());
                switch (next(4)) {
                    case 0: line[at] = odd[next(std::size(odd))]; break;
                    case 1: line.insert(at, 1, odd[next(std::size(odd))]); break;
                    case 2: line.erase(at, 1); break;
                    default: line.insert(line.size() - (lf ? 1 : 2), " 7"); break;
                }
            }
            s += line;
        }
        if (text % 7 == 0) s.resize(next(s.size()));
        const std::string direct = readOutcome(s, true);
        ASSERT_EQ(direct, readOutcome(s, false)) << "text " << text;
        ++compared;
        errors += direct.rfind("error", 0) == 0 ? 1 : 0;
    }
    // Lines one step from the layout, each among lines that keep it.
    compared += compareAmong({"-  4 2000    12   -88\r\n", " 3  4 2000    12  --88\r\n", " 3  4 2000    12  - 88\r\n",
                              " 3  4 2000   -12-  88\r\n", " 3  4 2000    1 2   -88\r\n", " 3  4 2000  1 12   -88\r\n",
                              " 3  4 200012   -88\r\n", " 3  4 2000    12   -88 \r\n", " 3  4 2000    12   -8-\r\n",
                              " 3  4 2000    12   +88\r\n", " 3  4 2000    12   -8.\r\n", " 3  4 2000    12    -0\r\n",
                              " 3  4 2000    12   -88\n\n", " 3  4 2000    12\t  -88\r\n", " 3  4 2000 12345   -88\r\n"},
                             " 3  4 2000    12   -88\r\n", {1, 100, 365});
    EXPECT_EQ(compared, 400 + 3 * 15);
    EXPECT_GT(errors, 30);   // odd lines that are errors were reached
    EXPECT_LT(errors, 370);  // and so were whole readable texts
}

// Text after the temperature, which the format allows, keeps a line on the
// direct path: remarks after a blank or a tab, with LF, CR LF or a lone CR,
// at the end of the text too; the next line found after the line end.
TEST(ClimateFile, LinesWithARemarkTakeTheDirectPath) {
    for (const char* remark : {"  checked", "\tstation moved", " x", "", " a remark much longer than the numbers before it"})
        for (const char* lineEnd : {"\n", "\r\n", "\r", ""}) {
            if (!*remark && !*lineEnd) continue;  // "-123next" is no number
            const std::string text = std::string(" 7 12 1951    31   -123") + remark + lineEnd + "next";
            double prec = 0, temp = 0;
            const char* next = readPlainDayLine(text.data(), text.data() + text.size(), prec, temp);
            ASSERT_NE(next, nullptr) << remark << "|" << lineEnd;
            EXPECT_EQ(prec, 31);
            EXPECT_EQ(temp, -123);
            EXPECT_EQ(std::string_view(next), *lineEnd ? "next" : "") << remark;
        }
    double prec = 0, temp = 0;
    for (const std::string line : {" 7 12 1951 31", " 7 12 1951 31 -123x", " 7 12 1951 31 1e3"})
        EXPECT_EQ(readPlainDayLine(line.data(), line.data() + line.size(), prec, temp), nullptr) << line;
}
