// One-file station records: each form's main path, its units and flags, the
// calendar's edges, the gap report, and bad inputs as one table.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "io/calendar.hpp"
#include "io/climate_record.hpp"
#include "io/station/climate_gaps.hpp"
#include "io/station/exact_decimal.hpp"
#include "io/station/station_forms.hpp"
#include "io/csv_table.hpp"
#include "platform/run_state.hpp"
#include "run/sample_generator.hpp"
#include "run/commands.hpp"
#include "run/site_inputs.hpp"
#include "platform/errors.hpp"
#include "test_support.hpp"

using namespace arbolab;

namespace {

// A .dly line: station, year, month, element, then 31 groups of value and
// flags; day d holds firstValue + d, days the month lacks hold -9999.
std::string dlyLine(int year, int month, const std::string& element, int firstValue, char qflagOnDay3 = ' ') {
    std::string line = "USW00023183" + std::to_string(year) + (month < 10 ? "0" : "") + std::to_string(month) + element;
    for (int d = 1; d <= 31; ++d) {
        const int v = d > daysInMonth(year, month) ? -9999 : firstValue + d;
        line += test::rightAligned(std::to_string(v), 5) + ' ' + (d == 3 ? qflagOnDay3 : ' ') + 'S';
    }
    return line + "\n";
}

std::string isoDate(CivilDate c) {
    auto two = [](int v) { return std::string(v < 10 ? "0" : "") + std::to_string(v); };
    return std::to_string(c.year) + "-" + two(c.month) + "-" + two(c.day);
}

int tempOn(const ClimateRecord& r, int y, int m, int d) { return r.tempOn(dayNumber(y, m, d)); }
int precOn(const ClimateRecord& r, int y, int m, int d) { return r.precOn(dayNumber(y, m, d)); }

std::string errorOf(const std::string& text, ClimateUnits units = ClimateUnits::Unstated) {
    try {
        (void)parseClimateRecord(text, "bad.csv", {units});
    } catch (const InputError& e) {
        return e.what();
    }
    return "no error";
}

const std::string GHCN_HEADER =
    "\"STATION\",\"DATE\",\"LATITUDE\",\"LONGITUDE\",\"ELEVATION\",\"NAME\",\"PRCP\",\"PRCP_ATTRIBUTES\",\"TMAX\",\"TMAX_ATTRIBUTES\",\"TMIN\",\"TMIN_ATTRIBUTES\"\r\n";
const std::string CDO_HEADER = "STATION,NAME,LATITUDE,LONGITUDE,ELEVATION,DATE,PRCP,TMAX,TMIN\n";

}  // namespace

// Decimal text as an exact count of 10^-24: every digit kept, so that the
// one rounding to tenths sees the value as written.
TEST(StationRecord, DecimalTextReadExactly) {
    const Exact tiny = 1;  // 10^-24
    const struct {
        const char* text;
        DecimalStatus status;
        Exact value;
    } cases[] = {
        {"12", DecimalStatus::Number, exactUnits(12)},
        {"-0.5", DecimalStatus::Number, -exactUnits(1) / 2},
        {"+3.25", DecimalStatus::Number, exactUnits(325) / 100},
        {" 7. ", DecimalStatus::Number, exactUnits(7)},
        {".125", DecimalStatus::Number, exactUnits(125) / 1000},
        {"73.03999999999999", DecimalStatus::Number, Exact{7303999999999999} * 10'000'000'000},
        {"0.000000000000000000000001", DecimalStatus::Number, tiny},
        {"0.0000000000000000000000010000", DecimalStatus::Number, tiny},  // trailing zeros say nothing
        {"1.5e-3", DecimalStatus::Number, exactUnits(15) / 10'000},
        {"25E1", DecimalStatus::Number, exactUnits(250)},
        {"000999999999.9", DecimalStatus::Number, exactUnits(9'999'999'999) / 10},
        {"1000000000", DecimalStatus::TooLarge, 0},
        {"-2e9", DecimalStatus::TooLarge, 0},
        {"0.0000000000000000000000001", DecimalStatus::TooManyDecimals, 0},
        {"0e-40", DecimalStatus::Number, 0},
        {"", DecimalStatus::NotANumber, 0},
        {".", DecimalStatus::NotANumber, 0},
        {"-", DecimalStatus::NotANumber, 0},
        {"1e", DecimalStatus::NotANumber, 0},
        {"e5", DecimalStatus::NotANumber, 0},
        {"1.2.3", DecimalStatus::NotANumber, 0},
        {"12a", DecimalStatus::NotANumber, 0},
        {"0x10", DecimalStatus::NotANumber, 0},
        {"1,5", DecimalStatus::NotANumber, 0},
    };
    for (const auto& c : cases) {
        const ExactDecimal d = parseExactDecimal(c.text);
        EXPECT_EQ(d.status, c.status) << c.text;
        if (c.status == DecimalStatus::Number) {
            EXPECT_TRUE(d.value == c.value) << c.text;
        }
    }
}

// Each value becomes tenths by one rounding, half away from zero: a value
// just below a half rounds down even where six decimals would have made it
// a half, and exact halves of the unit conversions round away from zero.
TEST(StationRecord, TenthsRoundedOnceHalfAwayFromZero) {
    const struct {
        const char* value;
        ClimateUnits units;
        int tenths;
    } cases[] = {
        {"0.0499999999999999999", ClimateUnits::Metric, 0},  // rounded to millionths first it would be 1
        {"0.05", ClimateUnits::Metric, 1},
        {"-0.05", ClimateUnits::Metric, -1},
        {"-0.0500000000000000001", ClimateUnits::Metric, -1},
        {"-0.0499999999999999999", ClimateUnits::Metric, 0},
        {"31.55", ClimateUnits::Standard, -3},   // -0.25 °C exactly: -2.5 tenths
        {"32.09", ClimateUnits::Standard, 1},    // 0.05 °C exactly
        {"32.0899999999999", ClimateUnits::Standard, 0},
        {"59.99", ClimateUnits::Standard, 156},  // 15.55 °C
        {"59.989999999999995", ClimateUnits::Standard, 155},
    };
    for (const auto& c : cases) {
        const std::string text = std::string("date,prcp,tmean\n2000-01-01,0,") + c.value + "\n";
        EXPECT_EQ(tempOn(parseClimateRecord(text, "r.csv", {c.units}), 2000, 1, 1), c.tenths) << c.value;
    }
    // 0.01 inch is 2.54 tenths of mm; 0.59842552 inch is 151.99998208.
    const ClimateRecord r = parseClimateRecord("date,prcp,tmean\n2000-01-01,0.01,0\n2000-01-02,0.59842552,0\n", "r.csv",
                                               {ClimateUnits::Standard});
    EXPECT_EQ(precOn(r, 2000, 1, 1), 3);
    EXPECT_EQ(precOn(r, 2000, 1, 2), 152);
}

TEST(StationRecord, GhcnDailyDlyTenthsFlagsAndLeapDay) {
    // February of a leap year with TMAX/TMIN, a precipitation value that
    // failed a quality check, and a March with TAVG, which wins.
    const std::string text = dlyLine(2000, 2, "TMAX", 100) + dlyLine(2000, 2, "TMIN", -51) + dlyLine(2000, 2, "PRCP", 0, 'X') +
                             dlyLine(2000, 2, "SNOW", 0) + dlyLine(2000, 3, "TMAX", 100) + dlyLine(2000, 3, "TMIN", 0) +
                             dlyLine(2000, 3, "TAVG", 7) + dlyLine(2000, 3, "PRCP", 0);
    const ClimateRecord r = parseClimateRecord(text, "x.dly", {ClimateUnits::Unstated});
    EXPECT_EQ(r.station, "USW00023183");
    EXPECT_FALSE(r.latitude);
    EXPECT_EQ(tempOn(r, 2000, 2, 1), 26);   // (101 - 50) / 2 = 25.5, half away from zero
    EXPECT_EQ(tempOn(r, 2000, 2, 29), 54);  // (129 - 22) / 2 = 53.5
    EXPECT_EQ(precOn(r, 2000, 2, 2), 2);
    EXPECT_EQ(precOn(r, 2000, 2, 3), MISSING_TENTHS);
    EXPECT_EQ(tempOn(r, 2000, 3, 5), 12);
    const std::string year = yearFileText(r, 2000);
    EXPECT_EQ(std::count(year.begin(), year.end(), '\n'), 366);
    EXPECT_NE(year.find("29  2 2000    29    54\r\n"), std::string::npos);
    EXPECT_NE(year.find(" 1  1 2000 -9999 -9999\r\n"), std::string::npos);  // before the record: missing
}

TEST(StationRecord, DlyLaterElementWithEarlierDays) {
    // TMAX has no value before the 10th, TMIN from the 1st: the record starts on the 1st.
    std::string tmax = dlyLine(2001, 5, "TMAX", 200);
    for (int d = 1; d < 10; ++d) tmax.replace(21 + static_cast<std::size_t>(d - 1) * 8, 5, "-9999");
    const ClimateRecord r = parseClimateRecord(tmax + dlyLine(2001, 5, "TMIN", 100) + dlyLine(2001, 5, "PRCP", 0),
                                               "x.dly", {});
    EXPECT_EQ(r.firstDay, dayNumber(2001, 5, 1));
    EXPECT_EQ(precOn(r, 2001, 5, 1), 1);
    EXPECT_EQ(tempOn(r, 2001, 5, 1), MISSING_TENTHS);  // no TMAX that day
    EXPECT_EQ(tempOn(r, 2001, 5, 10), 160);            // (210 + 110) / 2
}

TEST(StationRecord, GhcnStationCsvLatitudeAndQualityFlag) {
    const std::string text = GHCN_HEADER +
                             "\"USW1\",\"1999-12-31\",\"39.5\",\"-105\",\"1650\",\"DENVER\",\"12\",\",,W,\",\"-31\",\",,W\",\"-60\",\",,W\"\r\n"
                             "\"USW1\",\"2000-01-01\",\"39.5\",\"-105\",\"1650\",\"DENVER\",\"0\",\"T,,W\",\"20\",\",I,W\",\"-10\",\",,W\"\r\n";
    const ClimateRecord r = parseClimateRecord(text, "x.csv", {ClimateUnits::Unstated});
    EXPECT_EQ(r.kind, "GHCN-Daily station CSV");
    ASSERT_TRUE(r.latitude);
    EXPECT_DOUBLE_EQ(*r.latitude, 39.5);
    ASSERT_TRUE(r.elevation);  // for the lapse from station to stand
    EXPECT_DOUBLE_EQ(*r.elevation, 1650);
    EXPECT_EQ(tempOn(r, 1999, 12, 31), -46);  // -45.5 away from zero
    EXPECT_EQ(precOn(r, 1999, 12, 31), 12);
    EXPECT_EQ(precOn(r, 2000, 1, 1), 0);                 // a trace flag is no quality flag
    EXPECT_EQ(tempOn(r, 2000, 1, 1), MISSING_TENTHS);    // TMAX failed a check: no mean
    EXPECT_EQ(r.firstYear(), 1999);
    EXPECT_EQ(r.lastYear(), 2000);
}

TEST(StationRecord, CdoCsvInEitherUnits) {
    // 12.3 and 12.0 °C: 12.15 -> 122 tenths; 0.05 mm -> 1 tenth (0.5 up).
    const std::string metric = CDO_HEADER + "USW1,\"DENVER, CO US\",39.5,-105,1650,2001-07-01,0.05,12.3,12.0\n"
                                            "USW1,\"DENVER, CO US\",39.5,-105,1650,20010702,,-0.1,-0.0\n";
    ClimateRecord r = parseClimateRecord(metric, "x.csv", {ClimateUnits::Metric});
    EXPECT_EQ(r.station, "DENVER, CO US");
    EXPECT_EQ(tempOn(r, 2001, 7, 1), 122);
    EXPECT_EQ(precOn(r, 2001, 7, 1), 1);
    EXPECT_EQ(tempOn(r, 2001, 7, 2), -1);  // -0.05 °C, away from zero
    EXPECT_EQ(precOn(r, 2001, 7, 2), MISSING_TENTHS);
    // 50 and 33 °F: 41.5 °F = 5.2777... °C -> 53 tenths; 0.01 in = 2.54 tenths of mm -> 3.
    const std::string standard = CDO_HEADER + "USW1,DENVER,39.5,-105,1650,2001-07-01,0.01,50,33\n"
                                              "USW1,DENVER,39.5,-105,1650,2001-07-02,1.00,32,32\n";
    r = parseClimateRecord(standard, "x.csv", {ClimateUnits::Standard});
    EXPECT_EQ(tempOn(r, 2001, 7, 1), 53);
    EXPECT_EQ(precOn(r, 2001, 7, 1), 3);
    EXPECT_EQ(tempOn(r, 2001, 7, 2), 0);
    EXPECT_EQ(precOn(r, 2001, 7, 2), 254);
    EXPECT_NE(errorOf(standard).find("--climate-units metric (°C, mm) or --climate-units standard"), std::string::npos);
}

TEST(StationRecord, PlainCsvMeanOrExtremes) {
    ClimateRecord r = parseClimateRecord("date,prcp,tmean\n2003-01-01,1.2,-3.45\n", "p.csv", {ClimateUnits::Unstated});
    EXPECT_EQ(tempOn(r, 2003, 1, 1), -35);
    EXPECT_EQ(precOn(r, 2003, 1, 1), 12);
    r = parseClimateRecord("Date,PRCP,Tmax,Tmin\r\n2003-01-01,0,5,-2\r\n", "p.csv", {ClimateUnits::Metric});
    EXPECT_EQ(tempOn(r, 2003, 1, 1), 15);
}

TEST(StationRecord, MidYearStartAbsentYearAndAMonthGap) {
    std::string text = "date,prcp,tmean\n";
    for (int day = dayNumber(1990, 7, 1); day < dayNumber(1993, 1, 1); ++day) {
        const CivilDate c = civilDate(day);
        if (c.year == 1991) continue;                   // a year absent
        if (c.year == 1992 && c.month == 4) continue;   // a month missing
        text += isoDate(c) + ",1,5\n";
    }
    const ClimateRecord r = parseClimateRecord(text, "gaps.csv", {ClimateUnits::Unstated});
    EXPECT_TRUE(r.hasYear(1990));
    EXPECT_FALSE(r.hasYear(1991));
    const std::vector<std::string> gaps = climateGaps(r, 1990, 1992);
    const std::vector<std::string> expected = {
        "year 1991 is missing from the climate record",
        "temperature missing 1990-01-01 to 1990-06-30 (181 days)",
        "temperature missing 1992-04-01 to 1992-04-30 (30 days)",
        "precipitation missing 1990-01-01 to 1990-06-30 (181 days)",
        "precipitation missing 1992-04-01 to 1992-04-30 (30 days)",
        "missing in all 1990-1992: 211 days of temperature, 211 of precipitation, 1 year",  // 181 + 30
    };
    EXPECT_EQ(gaps, expected);
}

TEST(StationRecord, GapsAcrossTheTurnOfTheYearAndSixDaysAreNone) {
    std::string text = "date,prcp,tmean\n";
    for (int day = dayNumber(2010, 1, 1); day < dayNumber(2012, 1, 1); ++day) {
        const CivilDate c = civilDate(day);
        const bool across = day >= dayNumber(2010, 12, 28) && day <= dayNumber(2011, 1, 3);  // 7 days
        const bool six = day >= dayNumber(2011, 5, 1) && day <= dayNumber(2011, 5, 6);
        text += isoDate(c) + (across || six ? ",1," : ",1,2") + "\n";
    }
    const ClimateRecord r = parseClimateRecord(text, "g.csv", {ClimateUnits::Unstated});
    EXPECT_EQ(climateGaps(r, 2010, 2011),
              (std::vector<std::string>{"temperature missing 2010-12-28 to 2011-01-03 (7 days)",
                                        "missing in all 2010-2011: 13 days of temperature, 0 of precipitation, 0 years"}));
    EXPECT_TRUE(climateGaps(r, 2011, 2011).empty());  // 3 and 6 days: no gap to report, so no totals either
}

// Per-year files report the gaps the record they were imported from has:
// runs across the model's extra February 29 of 1900 (a line the files mark
// missing, but no calendar day) and across the turn of the year, a year absent.
TEST(StationRecord, PerYearFilesHaveTheGapsOfTheirRecord) {
    std::string text = "date,prcp,tmean\n";
    for (int day = dayNumber(1899, 1, 1); day < dayNumber(1903, 1, 1); ++day) {
        const CivilDate c = civilDate(day);
        if (c.year == 1901) continue;
        const bool noTemp = day >= dayNumber(1900, 2, 25) && day <= dayNumber(1900, 3, 5);
        const bool noPrec = day >= dayNumber(1899, 12, 28) && day <= dayNumber(1900, 1, 3);
        text += isoDate(c) + (noPrec ? "," : ",1") + (noTemp ? "," : ",2") + "\n";
    }
    const ClimateRecord r = parseClimateRecord(text, "g.csv", {ClimateUnits::Unstated});
    MissingDaysByYear years;
    for (int y = 1899; y <= 1902; ++y) {
        if (!r.hasYear(y)) continue;
        MissingDays m;
        for (int d = 1; d <= modelYearLength(y); ++d) {
            const bool exists = !isExtraModelDay(y, d);
            const int n = modelDayNumber(y, d);
            m.temperature[static_cast<std::size_t>(d)] = !exists || r.tempOn(n) == MISSING_TENTHS;
            m.precipitation[static_cast<std::size_t>(d)] = !exists || r.precOn(n) == MISSING_TENTHS;
        }
        years.push_back({y, m});
    }
    const std::vector<std::string> expected = {
        "year 1901 is missing from the climate record",
        "temperature missing 1900-02-25 to 1900-03-05 (9 days)",
        "precipitation missing 1899-12-28 to 1900-01-03 (7 days)",
        "missing in all 1899-1902: 9 days of temperature, 7 of precipitation, 1 year",
    };
    EXPECT_EQ(climateGaps(r, 1899, 1902), expected);
    EXPECT_EQ(yearFileGaps(1899, 1902, years), expected);
}

TEST(StationRecord, BadInputsSayWhatIsWrong) {
    const std::string dly = dlyLine(1999, 1, "TMAX", 0);
    const struct {
        const char* name;
        std::string text;
        ClimateUnits units;
        const char* says;
    } cases[] = {
        {"no form", "hello world\n", ClimateUnits::Unstated, "is none of the forms Arbolab reads"},
        {"header without date", "day,prcp,tmean\n1,2,3\n", ClimateUnits::Unstated,
         "it has no date column (date, or year, month and day). Its header, separated by commas: day,prcp,tmean. "
         "Name the columns with --climate-columns"},
        {"missing columns", "date;prcp\n2000-01-01;1\n", ClimateUnits::Unstated,
         "it has no temperature column (tmean, or both tmax and tmin). Its header, separated by semicolons: date;prcp"},
        {"nothing known", "a\tb\n1\t2\n", ClimateUnits::Unstated,
         "it has no date column (date, or year, month and day), no precipitation column (prcp) and no temperature column"},
        {"mixed units", GHCN_HEADER, ClimateUnits::Standard, "--climate-units standard does not apply"},
        {"cdo without units", CDO_HEADER, ClimateUnits::Unstated, "units are chosen at download"},
        {"feb 29 common year", "date,prcp,tmean\n1999-02-29,1,1\n", ClimateUnits::Unstated, "line 2: a value for 1999-2-29, a day the calendar does not have"},
        {"not a date", "date,prcp,tmean\n01/01/2000,1,1\n", ClimateUnits::Unstated, "is not a date"},
        {"a date with more after it", "date,prcp,tmean\n2000-01-01x,1,1\n", ClimateUnits::Unstated, "\"2000-01-01x\" is not a date"},
        {"year 0", "date,prcp,tmean\n0000-01-01,1,1\n", ClimateUnits::Unstated,
         "line 2: the year 0 is outside the years a record may hold, 1000 to 9999"},
        {"a negative year", "year,month,day,prcp,tmean\n-5,1,1,1,1\n", ClimateUnits::Unstated, "line 2: the year -5 is outside"},
        {"a three-digit year", "date,prcp,tmean\n0999-12-31,1,1\n", ClimateUnits::Unstated, "the year 999 is outside"},
        {"a five-digit year", "year,month,day,prcp,tmean\n10000,1,1,1,1\n", ClimateUnits::Unstated, "the year 10000 is outside"},
        {"year 0 in a dly", "USW000231830000" + dly.substr(15), ClimateUnits::Unstated, "line 1: the year 0 is outside"},
        {"a day that is no number", "year,month,day,prcp,tmean\n2000,1,x,1,1\n", ClimateUnits::Unstated,
         "\"x\" in column day is not a whole number"},
        {"a column named twice", "date,prcp,tmean,PRCP\n2000-01-01,1,1,2\n", ClimateUnits::Unstated,
         "line 1: the column \"prcp\" is named twice (columns 2 and 4)"},
        {"too many decimals", "date,prcp,tmean\n2000-01-01,1.0000000000000000000000001,1\n", ClimateUnits::Unstated,
         "line 2: \"1.0000000000000000000000001\" in column prcp has more than 24 decimals"},
        {"a letter in a date", "date,prcp,tmean\n2000-01-0a,1,1\n", ClimateUnits::Unstated, "\"2000-01-0a\" is not a date"},
        {"a colon in a date", "date,prcp,tmean\n20000:01,1,1\n", ClimateUnits::Unstated, "\"20000:01\" is not a date"},
        {"a short date", "date,prcp,tmean\n2000-1-01,1,1\n", ClimateUnits::Unstated, "\"2000-1-01\" is not a date"},
        {"month 13", "date,prcp,tmean\n2000-13-01,1,1\n", ClimateUnits::Unstated, "a value for 2000-13-1, a day the calendar does not have"},
        {"not a number", "date,prcp,tmean\n2000-01-01,wet,1\n", ClimateUnits::Unstated, "\"wet\" in column prcp is not a number"},
        {"truncated dly", dly.substr(0, 120), ClimateUnits::Unstated, "line 1 is cut short"},
        {"repeated dly month", dly + dly, ClimateUnits::Unstated, "TMAX of 1999-1 is repeated"},
        {"unclosed quote", "date,prcp,tmean\n\"2000-01-01,1,1\n", ClimateUnits::Unstated, "a quoted field is not closed"},
        {"no data", "date,prcp,tmean\n", ClimateUnits::Unstated, "holds no day of data"},
    };
    for (const auto& c : cases) EXPECT_NE(errorOf(c.text, c.units).find(c.says), std::string::npos) << c.name << ": " << errorOf(c.text, c.units);
}

TEST(StationRecord, DlyValueOnADayTheMonthLacks) {
    std::string line = dlyLine(1999, 2, "TMAX", 0);
    line.replace(21 + 28 * 8, 5, "   12");  // day 29 of February 1999
    EXPECT_NE(errorOf(line).find("1999-2-29, a day the calendar does not have"), std::string::npos) << errorOf(line);
}

TEST(StationRecord, YearFileTextOfACenturyYear) {
    // 1900 has 365 calendar days but the model counts 366: Feb 29 is a missing line.
    std::string text = "date,prcp,tmean\n1900-02-28,1,2\n1900-03-01,3,4\n";
    const std::string year = yearFileText(parseClimateRecord(text, "c.csv", {ClimateUnits::Unstated}), 1900);
    EXPECT_EQ(std::count(year.begin(), year.end(), '\n'), 366);
    EXPECT_NE(year.find("28  2 1900    10    20\r\n29  2 1900 -9999 -9999\r\n 1  3 1900    30    40\r\n"), std::string::npos);
}

TEST(StationRecord, ARecordOutsideThePeriodIsRefused) {
    test::TempDir dir;
    test::writeText(dir / "old.csv", "date,prcp,tmean\n1900-01-01,1,2\n1900-12-31,1,2\n");
    test::writeText(dir / "c.crn", "1990 1.0\n1991 1.1\n");
    std::string said;
    try {
        (void)prepareSite({dir / "none.par", dir / "old.csv", dir / "c.crn", "50", "1991"}, {});
    } catch (const InputError& e) {
        said = e.what();
    }
    EXPECT_NE(said.find("covers 1900-1900, none of the period 1990-1991"), std::string::npos) << said;
}

// Without a latitude the error says how to give it, and names the one the
// ITRDB metadata beside the chronology holds (the middle of its two bounds).
TEST(StationRecord, NoLatitudeNamesTheOptionAndTheMetadatasLatitude) {
    test::TempDir dir;
    SampleOptions o;
    o.years = 3;
    o.firstYear = 1990;
    writeSampleData(dir.path(), o);
    test::writeText(dir / "old.csv", "date,prcp,tmean\n1990-01-01,1,2\n1992-12-31,1,2\n");
    const auto said = [&](const std::string& climate) {
        try {
            (void)prepareSite({dir / "sample.par", dir / climate, dir / "sample.crn", "", "1992"}, {});
        } catch (const InputError& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(said("site1990.cli"), "No latitude: per-year climate files carry none, so give the site's latitude with --latitude");
    EXPECT_EQ(said("old.csv"), "No latitude: the climate file \"" + dir / "old.csv" +
                                   "\" carries none, so give the site's latitude with --latitude");
    test::writeText(dir / "sample-crn-noaa.txt", "# Site_Name: Arctic spruce\n#   Northernmost_Latitude: 68.1\n"
                                                 "#   Southernmost_Latitude: 68\n");
    EXPECT_EQ(said("site1990.cli"), "No latitude: per-year climate files carry none, so give the site's latitude with "
                                    "--latitude; the metadata beside the chronology, \"" + dir / "sample-crn-noaa.txt" +
                                        "\", gives 68.05 (--latitude 68.05)");
}

TEST(StationRecord, PerYearFilesGapsComeFromTheRunsOwnReading) {
    // Ten days of temperature missing in 1991 and no file for 1993.
    test::TempDir dir;
    SampleOptions o;
    o.years = 5;
    o.firstYear = 1990;
    writeSampleData(dir.path(), o);
    std::string y1991 = test::readText(dir / "site1991.cli");
    for (int d = 1; d <= 10; ++d) {
        const std::string head = (d < 10 ? " " : "") + std::to_string(d) + "  3 1991";
        const std::size_t at = y1991.find(head);
        y1991.replace(at + head.size() + 6, 6, " -9999");
    }
    test::writeText(dir / "site1991.cli", y1991);
    std::filesystem::remove(dir / "site1993.cli");
    PreparedSite site = prepareSite({dir / "sample.par", dir / "site1990.cli", dir / "sample.crn", "55.0", "1994"}, {});
    EXPECT_TRUE(site.gaps.empty());  // nothing read twice before the run
    RunState st;
    MissingDaysByYear missing;
    calculationRun(st, site.inputs, site.options(missing));
    site.takeGapsFromRun(missing, st.BEGYEAR, st.ENDYEAR);
    EXPECT_EQ(site.gaps, (std::vector<std::string>{"year 1993 is missing from the climate record",
                                                   "temperature missing 1991-03-01 to 1991-03-10 (10 days)",
                                                   // and the sample's own single day, 1994-08-18
                                                   "missing in all 1990-1994: 11 days of temperature, 0 of precipitation, 1 year"}));
}

// A file is read once, whatever its kind: a record from a pipe reads as from
// a file, blank first lines and the line numbers of errors included; a
// per-year file is told apart by its first line.
TEST(StationRecord, ReadOnceFromAFileOrAPipe) {
    test::TempDir dir;
    const std::string text = "\n\ndate,prcp,tmean\n2003-01-01,1.2,-3.45\n2003-01-02,0,1\n";
    const ClimateRecord expected = parseClimateRecord(text, "p.csv", {ClimateUnits::Unstated});
    auto same = [&](const std::optional<ClimateRecord>& r) {
        ASSERT_TRUE(r);
        EXPECT_EQ(r->firstDay, expected.firstDay);
        EXPECT_EQ(r->prec, expected.prec);
        EXPECT_EQ(r->temp, expected.temp);
    };
    test::writeText(dir / "p.csv", text);
    same(readClimateRecordUnlessYearFile(dir / "p.csv", {ClimateUnits::Unstated}));

    const std::string fifo = dir / "pipe.csv";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const pid_t writer = ::fork();
    if (writer == 0) {
        const int fd = ::open(fifo.c_str(), O_WRONLY);
        const bool all = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::_exit(all ? 0 : 1);
    }
    same(readClimateRecordUnlessYearFile(fifo, {ClimateUnits::Unstated}));
    int status = 0;
    ::waitpid(writer, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    test::writeText(dir / "bad.csv", "\ndate,prcp,tmean\n2003-01-01,1,2\n2003-02-30,1,2\n");
    try {
        (void)readClimateRecordUnlessYearFile(dir / "bad.csv", {ClimateUnits::Unstated});
        ADD_FAILURE();
    } catch (const InputError& e) {
        EXPECT_NE(std::string(e.what()).find("line 4"), std::string::npos) << e.what();
    }
    test::writeText(dir / "site2003.cli", " 1  1 2003    12   -31\n");
    EXPECT_FALSE(readClimateRecordUnlessYearFile(dir / "site2003.cli", {ClimateUnits::Unstated}));
}

// A station CSV repeats its station's columns on every line, and only the
// rest of a line that repeats them is split. The same days read with the
// station's id changing on every line (nothing repeats) must come out the
// same, through odd lines that break the repetition: a date of another
// length, blanks around a date, quotes doubled in the name and in the
// attributes, a latitude given only later, an error after the repetition.
TEST(StationRecord, RepeatedStationColumnsReadAsAnyOther) {
    test::Lcg random{11};
    std::string repeated = GHCN_HEADER, changing = GHCN_HEADER;
    int day = dayNumber(1999, 12, 20);
    for (int line = 0; line < 60; ++line, ++day) {
        const CivilDate c = civilDate(day);
        std::string date = "\"" + isoDate(c) + "\"";
        if (line == 20) date = "\"" + isoDate(c).substr(0, 4) + isoDate(c).substr(5, 2) + isoDate(c).substr(8, 2) + "\"";
        if (line == 30) date = " " + isoDate(c) + " ";
        const std::string latitude = line < 3 ? "\"\"" : "\"39.5\"";
        const std::string name = line >= 40 && line < 45 ? "\"DENVER \"\"CO\"\"\"" : "\"DENVER\"";
        const std::string flag = line % 7 == 0 ? "\",I,\"\"W\"\"\"" : "\",,W\"";
        const std::string rest = "," + date + "," + latitude + ",\"-105\",\"1650\"," + name + ",\"" +
                                 std::to_string(random.below(300)) + "\"," + flag + ",\"" + std::to_string(random.below(400)) +
                                 "\",\",,W\",\"-" + std::to_string(random.below(200)) + "\",\",,W\"\r\n";
        repeated += "\"USW1\"" + rest;
        changing += "\"USW" + std::to_string(line) + "\"" + rest;
    }
    const ClimateRecord a = parseClimateRecord(repeated, "a.csv", {ClimateUnits::Unstated});
    const ClimateRecord b = parseClimateRecord(changing, "b.csv", {ClimateUnits::Unstated});
    EXPECT_EQ(a.firstDay, b.firstDay);
    EXPECT_EQ(a.prec, b.prec);
    EXPECT_EQ(a.temp, b.temp);
    EXPECT_EQ(a.station, "DENVER");
    ASSERT_TRUE(a.latitude);
    EXPECT_DOUBLE_EQ(*a.latitude, 39.5);
    EXPECT_EQ(a.days(), 60);
    // Every seventh day's precipitation failed a check.
    EXPECT_EQ(a.prec[0], MISSING_TENTHS);
    EXPECT_NE(a.prec[1], MISSING_TENTHS);

    const std::string bad = "\"1999-12-19\",\"\",\"-105\",\"1650\",\"DENVER\",\"wet\",\",,W\",\"1\",\",,W\",\"1\",\",,W\"\r\n";
    EXPECT_EQ(errorOf(repeated + "\"USW1\"," + bad), errorOf(changing + "\"USW9\"," + bad));
    EXPECT_NE(errorOf(repeated + "\"USW1\"," + bad).find("line 62: \"wet\" in column PRCP is not a number"), std::string::npos)
        << errorOf(repeated + "\"USW1\"," + bad);
    // Quotes and a comma where the date stood, the bytes around it as before:
    // a line of one more field, whose date is "2000".
    const std::string shifted = "\"USW1\",\"2000\",\"02-\",\"39.5\",\"-105\",\"1650\",\"DENVER\",\"1\",\",,W\",\"1\",\",,W\",\"1\"\r\n";
    EXPECT_NE(errorOf(repeated + shifted).find("\"2000\" is not a date"), std::string::npos) << errorOf(repeated + shifted);
}

// Columns the model does not use, between the elements and after them as
// NOAA serves them, are stepped over or not read at all.
TEST(StationRecord, ColumnsNotUsedAreSkipped) {
    const std::string text =
        "\"STATION\",\"DATE\",\"LATITUDE\",\"LONGITUDE\",\"ELEVATION\",\"NAME\",\"PRCP\",\"PRCP_ATTRIBUTES\",\"SNOW\",\"SNOW_ATTRIBUTES\","
        "\"TAVG\",\"TAVG_ATTRIBUTES\",\"WT01\",\"WT01_ATTRIBUTES\"\n"
        "\"USW1\",\"2001-03-01\",\"39.5\",\"-105\",\"1650\",\"DENVER\",\"5\",\",,W\",\"13\",\",,W\",\"-12\",\",,W\",\"1\",\",,W\"\n"
        "\"USW1\",\"2001-03-02\",\"39.5\",\"-105\",\"1650\",\"DENVER\",\"0\",\",,W\",\"\",\"\",\"7\",\",,W\",\"\",\"broken\n";
    const ClimateRecord r = parseClimateRecord(text, "x.csv", {ClimateUnits::Unstated});
    EXPECT_EQ(precOn(r, 2001, 3, 1), 5);
    EXPECT_EQ(tempOn(r, 2001, 3, 1), -12);
    EXPECT_EQ(precOn(r, 2001, 3, 2), 0);
    EXPECT_EQ(tempOn(r, 2001, 3, 2), 7);
}
