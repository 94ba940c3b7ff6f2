// Station CSVs as people have them: their separators, column names, units
// and missing markers (excerpts of real files and small fixtures, each
// value worked out by hand); the physical bounds; dates given twice; years
// without a usable element; and what import-climate writes read back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/calendar.hpp"
#include "io/climate_file.hpp"
#include "io/climate_record.hpp"
#include "io/station/climate_gaps.hpp"
#include "io/station/station_forms.hpp"
#include "platform/errors.hpp"
#include "run/site_inputs.hpp"
#include "test_support.hpp"

using namespace arbolab;

namespace {

std::string fixture(const std::string& name) { return test::readText(std::string(ARBOLAB_TEST_DATA) + "/stations/" + name); }

ClimateReading reading(ClimateUnits units, const std::string& columns = "") { return {units, parseClimateColumns(columns)}; }

std::string errorOf(const std::string& text, const ClimateReading& r = {}) {
    try {
        (void)parseClimateRecord(text, "bad.csv", r);
    } catch (const InputError& e) {
        return e.what();
    }
    return "no error";
}

struct Day {
    const char* date;  // YYYY-MM-DD
    int temp, prec;    // tenths, MISSING_TENTHS
};

int dayOf(const char* iso) {
    const std::string s(iso);
    return dayNumber(std::stoi(s.substr(0, 4)), std::stoi(s.substr(5, 2)), std::stoi(s.substr(8, 2)));
}

constexpr int M = MISSING_TENTHS;

}  // namespace

// One table of the forms: each file, how it is read, and its days in tenths.
TEST(StationCsv, VariantsReadToTheirTenths) {
    const struct {
        const char* name;
        std::string text;
        ClimateReading how;
        std::vector<Day> days;
        std::vector<const char*> repeated, minAboveMax;
    } cases[] = {
        // Merced (GHCN converted by a script): °F and inches, NA, a PRCP_MM
        // column that is no millimetres, binary tails, a day given twice where
        // two stations were joined, days whose minimum is above the maximum.
        // 06-02: (73.03999999999999 + 46.94) / 2 = 59.989999999999995 °F = 155.49999… tenths of °C;
        // 06-03: 66.47 °F = 191.5 tenths exactly; 12-25: 31.55 °F = -2.5 tenths exactly.
        {"merced excerpt", fixture("merced_excerpt.csv"), reading(ClimateUnits::Standard),
         {{"1899-06-01", M, 152}, {"1899-06-02", 155, 0}, {"1899-06-03", 192, 0}, {"1899-12-24", 25, 0},
          {"1899-12-25", -3, 0}, {"1899-12-27", 25, 0}, {"1998-07-31", 225, 0}, {"1998-08-01", M, M}, {"1998-08-02", 286, 0}},
         {"1998-08-01"}, {"1899-12-25", "1899-12-26"}},
        // Seattle: quoted dates and "NA", CRLF, a TRUE/FALSE column, whole °F.
        // 46.5 °F = 80.56 tenths; 0.47 in = 119.38 tenths of mm.
        {"seattle excerpt", fixture("seattle_excerpt.csv"), reading(ClimateUnits::Standard),
         {{"1948-01-01", 81, 119}, {"1948-01-02", 47, 150}, {"1998-06-01", 136, 0}, {"1998-06-02", 167, M}, {"1998-06-03", 147, M}},
         {}, {}},
        // Sion (MeteoSwiss): semicolons, YYYYMMDD, "-", columns by code, years
        // of pressure only before the record's first value.
        {"sion excerpt, extremes", fixture("sion_excerpt.csv"), reading(ClimateUnits::Unstated, "tmax=tre200dx,tmin=tre200dn,prcp=rre150d0"),
         {{"1957-12-31", M, M}, {"1958-01-01", -24, 0}, {"1958-01-02", -36, 0}}, {}, {}},
        {"sion excerpt, daily mean", fixture("sion_excerpt.csv"), reading(ClimateUnits::Metric, "TMEAN=TRE200D0, prcp = rre150d0"),
         {{"1958-01-01", -34, 0}, {"1958-01-02", -38, 0}}, {}, {}},
        // Tabs, NaN, a daily mean beside the extremes (the mean wins), halves.
        {"tabs", "Date\tTMAX\tTMIN\tTMean\tPrcp\n2001-03-04\t3\t-4\t-0.05\t2.25\n2001-03-05\t3\t-4\tNaN\tnan\n",
         reading(ClimateUnits::Unstated), {{"2001-03-04", -1, 23}, {"2001-03-05", -5, M}}, {}, {}},
        // Year, month and day in columns of their own, named; quoted values; a time after a date is no part of it.
        {"three date columns", "Jahr;Monat;Tag;RR;TX;TN\n2010;7;1;0.4;30.1;18.2\n2010;\"07\";\"02\";\"1.5E0\";\"20\";\"-0\"\n",
         reading(ClimateUnits::Unstated, "year=Jahr,month=Monat,day=Tag,prcp=RR,tmax=TX,tmin=TN"),
         {{"2010-07-01", 242, 4}, {"2010-07-02", 100, 15}}, {}, {}},
        {"slashes and times", "date,prcp,tavg\n2010/07/01T00:00,1,2\n2010/07/02 06:00,3,4\n", reading(ClimateUnits::Unstated),
         {{"2010-07-01", 20, 10}, {"2010-07-02", 40, 30}}, {}, {}},
        // Dates in any order, falling too (a script's pivot appends days late);
        // an identical repeat is one day.
        {"dates out of order", "date,prcp,tmean\n2000-01-03,3,3\n2000-01-01,1,1\n1999-12-31,9,9\n2000-01-02,2,2\n2000-01-01,1,1\n",
         reading(ClimateUnits::Unstated), {{"1999-12-31", 90, 90}, {"2000-01-01", 10, 10}, {"2000-01-02", 20, 20}, {"2000-01-03", 30, 30}},
         {}, {}},
        // Every missing marker, quoted or not; identical repeats are one day.
        {"missing markers", "date,prcp,tmean\n2000-01-01,,M\n2000-01-02,\"NA\",-9999\n2000-01-03,-,\"-9999.0\"\n"
                            "2000-01-04,\" na \",\"\"\n2000-01-05,1,2\n2000-01-05,1,2\n2000-01-06,1.0,2\n",
         reading(ClimateUnits::Unstated), {{"2000-01-05", 20, 10}, {"2000-01-06", 20, 10}}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ClimateRecord r = parseClimateRecord(c.text, "f.csv", c.how);
        for (const Day& d : c.days) {
            EXPECT_EQ(r.tempOn(dayOf(d.date)), d.temp) << d.date;
            EXPECT_EQ(r.precOn(dayOf(d.date)), d.prec) << d.date;
        }
        std::vector<int> repeated, minAboveMax;
        for (const char* d : c.repeated) repeated.push_back(dayOf(d));
        for (const char* d : c.minAboveMax) minAboveMax.push_back(dayOf(d));
        EXPECT_EQ(r.repeatedDays, repeated);
        EXPECT_EQ(r.minAboveMaxDays, minAboveMax);
    }
    // The pressure-only years are no part of the record; the markers' days start none.
    EXPECT_EQ(parseClimateRecord(fixture("sion_excerpt.csv"), "s.csv", cases[2].how).firstDay, dayOf("1958-01-01"));
    EXPECT_EQ(parseClimateRecord(cases[8].text, "m.csv", {}).firstDay, dayOf("2000-01-05"));
}

// The gap report names the day given twice and the days whose minimum is
// above the maximum, within the period asked about.
TEST(StationCsv, RepeatedDatesAndInvertedDaysAreReported) {
    const ClimateRecord r = parseClimateRecord(fixture("merced_excerpt.csv"), "m.csv", reading(ClimateUnits::Standard));
    const std::vector<std::string> gaps1998 = climateGaps(r, 1998, 1998);
    EXPECT_EQ(gaps1998.back(), "a date given twice with different values, taken as missing: 1998-08-01");
    const std::vector<std::string> gaps1899 = climateGaps(r, 1899, 1899);
    EXPECT_EQ(gaps1899.back(), "the minimum temperature is above the maximum on 2 days: 1899-12-25, 1899-12-26");
    for (const std::string& g : gaps1899) EXPECT_EQ(g.find("given twice"), std::string::npos) << g;
    // A third line of the same date changes nothing more.
    const ClimateRecord thrice = parseClimateRecord("date,prcp,tmean\n2000-01-01,1,1\n2000-01-01,2,1\n2000-01-01,1,1\n2000-01-02,0,0\n",
                                                    "t.csv", {});
    EXPECT_EQ(thrice.repeatedDays, std::vector<int>{dayOf("2000-01-01")});
    EXPECT_EQ(thrice.precOn(dayOf("2000-01-01")), M);
    EXPECT_EQ(thrice.precOn(dayOf("2000-01-02")), 0);
}

// Values beyond what any day on Earth has had are errors naming the line
// and the column, compared exactly in the file's own units.
TEST(StationCsv, PhysicalBoundsAreErrorsNamingLineAndColumn) {
    const std::string head = "date,prcp,tmax,tmin\n2000-01-01,0,1,0\n";
    const struct {
        const char* line;
        ClimateUnits units;
        const char* says;  // empty: read
    } cases[] = {
        {"2000-01-02,2000,60,-90", ClimateUnits::Metric, ""},
        {"2000-01-02,2000.01,1,0", ClimateUnits::Metric, "line 3, column prcp: 2000.01 mm is outside the physical bounds of daily precipitation, 0 to 2000 mm"},
        {"2000-01-02,-0.1,1,0", ClimateUnits::Metric, "line 3, column prcp: -0.1 mm is outside"},
        {"2000-01-02,0,60.01,0", ClimateUnits::Metric, "line 3, column tmax: 60.01 °C is outside the physical bounds of temperature, -90 to +60 °C"},
        {"2000-01-02,0,1,-90.04", ClimateUnits::Metric, "line 3, column tmin: -90.04 °C is outside"},
        {"2000-01-02,0,95,0", ClimateUnits::Unstated, "95 °C is outside the physical bounds of temperature, -90 to +60 °C (the file was read as °C and mm; for °F and inches say --climate-units standard)"},
        {"2000-01-02,78.74,140,-130", ClimateUnits::Standard, ""},  // 1999.996 mm, 60 °C, -90 °C
        {"2000-01-02,78.75,1,0", ClimateUnits::Standard, "column prcp: 78.75 inches is outside"},
        {"2000-01-02,0,140.01,0", ClimateUnits::Standard, "column tmax: 140.01 °F is outside"},
        {"2000-01-02,0,1,-130.1", ClimateUnits::Standard, "column tmin: -130.1 °F is outside"},
        {"2000-01-02,4e9,1,0", ClimateUnits::Metric, "column prcp: 4e9 mm is outside"},
        {"2000-01-02,0,-1e12,0", ClimateUnits::Metric, "column tmax: -1e12 °C is outside"},
    };
    for (const auto& c : cases) {
        const std::string said = errorOf(head + c.line + "\n", {c.units});
        if (*c.says == '\0') {
            EXPECT_EQ(said, "no error") << c.line;
        } else {
            EXPECT_NE(said.find(c.says), std::string::npos) << c.line << ": " << said;
        }
    }
    // The fixed forms hold tenths: 601 is 60.1 °C.
    const std::string ghcn = "STATION,DATE,PRCP,TMAX,TMIN\nX,2000-01-01,20001,0,0\n";
    EXPECT_NE(errorOf(ghcn).find("line 2, column PRCP: 20001 tenths of mm is outside"), std::string::npos) << errorOf(ghcn);
    std::string dly = "USW00023183200001TMAX";
    for (int d = 1; d <= 31; ++d) dly += d == 5 ? "  601   " : "   10   ";
    EXPECT_NE(errorOf(dly + "\n").find("line 1, column TMAX of day 5: 601 tenths of °C is outside"), std::string::npos) << errorOf(dly);
    // A flagged or missing value is no measurement: no bound applies.
    EXPECT_EQ(errorOf(head + "2000-01-02,-9999,-9999,-9999\n"), "no error");
}

// --climate-columns: what it accepts, and a clear error for everything else;
// a file in no known form shows its header and how to name its columns.
TEST(StationCsv, NamedColumnsAndTheirErrors) {
    const ClimateColumns c = parseClimateColumns(" Date = Datum , TMEAN=T ,prcp=Regen mm");
    EXPECT_EQ(c.date, "Datum");
    EXPECT_EQ(c.element[TAVG], "T");
    EXPECT_EQ(c.element[PRCP], "Regen mm");
    EXPECT_TRUE(parseClimateColumns("").empty());

    const struct {
        const char* option;
        const char* says;
    } bad[] = {
        {"tavg=T", "\"tavg\" is no column Arbolab reads; the keys are date, year, month, day, tmax, tmin, tmean, prcp"},
        {"prcp=A,prcp=B", "prcp is named twice"},
        {"tmax=", "tmax names no column; write tmax=NAME"},
        {"tmax", "tmax names no column"},
        {"date=D,year=Y", "the date is either one column (date=NAME) or three"},
        {"year=Y,month=M", "a date in three columns needs all of year, month and day"},
    };
    for (const auto& b : bad) {
        std::string said = "no error";
        try {
            (void)parseClimateColumns(b.option);
        } catch (const InputError& e) {
            said = e.what();
        }
        EXPECT_NE(said.find(b.says), std::string::npos) << b.option << ": " << said;
        EXPECT_NE(said.find(std::string("--climate-columns \"") + b.option + "\""), std::string::npos) << said;
    }

    const std::string sion = fixture("sion_excerpt.csv");
    const std::string unknownColumn = errorOf(sion, reading(ClimateUnits::Unstated, "tmax=tre200dy,tmin=tre200dn,prcp=rre150d0"));
    EXPECT_NE(unknownColumn.find("has no column \"tre200dy\" (--climate-columns tmax=tre200dy). Its header, separated by "
                                 "semicolons: station/location;date;gre000d0;hto000d0"),
              std::string::npos)
        << unknownColumn;
    const std::string unnamed = errorOf(sion);
    EXPECT_NE(unnamed.find("is in no form Arbolab recognises: it has no precipitation column (prcp) and no temperature column"),
              std::string::npos)
        << unnamed;
    EXPECT_NE(unnamed.find("tre200dn;tre200dx;ure200d0. Name the columns with --climate-columns"), std::string::npos) << unnamed;
    // Only the temperature named: the other temperature columns stay unread.
    const ClimateRecord r = parseClimateRecord("date,prcp,tmax,tmin,T\n2000-01-01,0,10,0,3\n", "n.csv", reading(ClimateUnits::Unstated, "tmean=T"));
    EXPECT_EQ(r.tempOn(dayOf("2000-01-01")), 30);
    EXPECT_EQ(r.reading, "columns date=date,tmean=T,prcp=prcp; °C and mm (for °F and inches say --climate-units standard)");
    EXPECT_NE(errorOf(std::string("USW00023183200001TMAX") + std::string(31 * 8, ' ') + "\n", reading(ClimateUnits::Unstated, "tmax=X"))
                  .find("--climate-columns applies to CSV files only"),
              std::string::npos);
}

// A year without a usable temperature (here a minimum without a maximum)
// or without precipitation is a missing year: skipped, and named in the gap
// report. The period may not start or end on one: the error says which
// year to take instead.
TEST(StationCsv, YearsWithoutAnElementAreMissingYears) {
    std::string text = "date,prcp,tmax,tmin\n";
    for (int day = dayNumber(1940, 1, 1); day < dayNumber(1948, 1, 1); ++day) {
        const CivilDate c = civilDate(day);
        const std::string date = std::to_string(c.year) + "-" + (c.month < 10 ? "0" : "") + std::to_string(c.month) + "-" +
                                 (c.day < 10 ? "0" : "") + std::to_string(c.day);
        const bool noTmax = c.year == 1943, noPrec = c.year == 1946;
        text += date + "," + (noPrec ? "NA" : "1") + "," + (noTmax ? "NA" : "10") + ",0\n";
    }
    const ClimateRecord r = parseClimateRecord(text, "rec.csv", {});
    EXPECT_FALSE(r.hasYear(1943));
    EXPECT_FALSE(r.hasYear(1946));
    EXPECT_TRUE(r.hasYear(1944));
    const std::vector<std::string> gaps = climateGaps(r, 1940, 1947);
    ASSERT_GE(gaps.size(), 2u);
    EXPECT_EQ(gaps[0], "year 1943 is missing from the climate record: no day has a usable temperature (a mean, or a maximum and a minimum)");
    EXPECT_EQ(gaps[1], "year 1946 is missing from the climate record: no day has a precipitation");

    test::TempDir dir;
    test::writeText(dir / "rec.csv", text);
    test::writeText(dir / "c.crn", "1940 1.0\n1941 1.1\n1942 0.9\n1943 1.0\n1944 1.2\n1945 0.8\n1946 1.0\n1947 1.1\n");
    auto errorOfSite = [&](std::optional<int> first, const char* end) {
        SiteOptions o;
        o.firstYear = first;
        try {
            (void)prepareSite({dir / "x.par", dir / "rec.csv", dir / "c.crn", "50", end}, o);
        } catch (const InputError& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(errorOfSite(1943, "1947"), "The climate record \"" + dir / "rec.csv" +
                                             "\" has no day with a usable temperature in 1943, the first year of the period: "
                                             "--first-year 1944 avoids it");
    EXPECT_EQ(errorOfSite(std::nullopt, "1946"), "The climate record \"" + dir / "rec.csv" +
                                                     "\" has no day with a precipitation in 1946, the last year of the period: "
                                                     "a last year of 1945 (--end-year 1945) avoids it");
    EXPECT_EQ(errorOfSite(1941, "1947"), "no error");
    // By default the period starts on the first year the record has.
    SiteOptions late;
    late.firstYear = std::nullopt;
    test::writeText(dir / "c.crn", "1943 1.0\n1944 1.2\n1945 0.8\n1946 1.0\n1947 1.1\n");
    const PreparedSite site = prepareSite({dir / "x.par", dir / "rec.csv", dir / "c.crn", "50", "1947"}, late);
    EXPECT_EQ(site.inputs.climate, dir / "rec1944.cli");
    EXPECT_EQ(site.gaps.front(), "year 1946 is missing from the climate record: no day has a precipitation");
}

// What import-climate writes (yearFileText) reads back to the same days, at
// the physical bounds, in the first and last year a record may hold, in
// leap and century years; and no line can be written whose fields would
// run together.
TEST(StationCsv, ImportedYearsReadBackAtTheBounds) {
    const int extremes[][2] = {{20000, 600}, {0, -900}, {19999, -899}, {M, 599}, {1, M}, {15, -1}};
    const char* const values[][2] = {{"2000", "60"}, {"0", "-90"}, {"1999.94", "-89.94"}, {"", "59.9"}, {"0.1", "NA"}, {"1.46", "-0.05"}};
    for (const int y : {1000, 1900, 2000, 2024, 9999}) {
        SCOPED_TRACE(y);
        const std::string yyyy = std::to_string(y);
        std::string text = "date,prcp,tmean\n";
        for (int k = 0; k < 6; ++k) text += yyyy + "-02-0" + std::to_string(k + 3) + "," + values[k][0] + "," + values[k][1] + "\n";
        const ClimateRecord r = parseClimateRecord(text, "b.csv", {});
        ASSERT_TRUE(r.hasYear(y));
        const std::string written = yearFileText(r, y);
        ARRAY366 PREC, TEMP;
        readDayColumns(written, "b" + std::to_string(y) + ".cli", modelYearLength(y), PREC, TEMP);
        for (int d = 1; d <= modelYearLength(y); ++d) {
            const bool exists = !isExtraModelDay(y, d);
            const int n = modelDayNumber(y, d);
            EXPECT_EQ(PREC[d], exists ? r.precOn(n) : M) << d;
            EXPECT_EQ(TEMP[d], exists ? r.tempOn(n) : M) << d;
        }
        for (int k = 0; k < 6; ++k) {
            EXPECT_EQ(PREC[31 + 3 + k], extremes[k][0]) << k;
            EXPECT_EQ(TEMP[31 + 3 + k], extremes[k][1]) << k;
        }
    }
    std::string line;
    appendClimateLine(line, 31, 12, 9999, 20000, -900);
    EXPECT_EQ(line, "31 12 9999 20000  -900\r\n");
    for (const auto& [year, prec] : {std::pair{10000, 0LL}, std::pair{1990, 400020LL}, std::pair{0, 0LL}}) {
        std::string out;
        EXPECT_THROW(appendClimateLine(out, 14, 1, year, prec, 40), InputError) << year << " " << prec;
    }
}

// Long forms, one row per date and variable, against the wide excerpts
// they were made from (tests/data/stations/README.md): the same record, day
// for day, with the same repeated and inverted days.
TEST(StationCsv, LongFormsReadAsTheirWideRecord) {
    const struct {
        const char* name;
        std::string longText;
        ClimateReading longHow;
        std::string wideText;
        ClimateReading wideHow;
        const char* kind;
    } cases[] = {
        {"GHCN-Daily by-year, tenths", fixture("sion_by_year.csv"), {}, fixture("sion_excerpt.csv"),
         reading(ClimateUnits::Metric, "tmax=tre200dx,tmin=tre200dn,tmean=tre200d0,prcp=rre150d0"), "GHCN-Daily by-year CSV"},
        {"date, element, value in °F and inches", fixture("merced_long.csv"), reading(ClimateUnits::Standard),
         fixture("merced_excerpt.csv"), reading(ClimateUnits::Standard), "long-format climate CSV"},
        {"columns and variables named", fixture("sion_long_named.csv"),
         reading(ClimateUnits::Unstated, "date=Datum,variable=Parameter,value=Wert,tmax=tre200dx,tmin=tre200dn,prcp=rre150d0"),
         fixture("sion_excerpt.csv"), reading(ClimateUnits::Unstated, "tmax=tre200dx,tmin=tre200dn,prcp=rre150d0"),
         "long-format climate CSV with named columns"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ClimateRecord l = parseClimateRecord(c.longText, "long.csv", c.longHow);
        const ClimateRecord w = parseClimateRecord(c.wideText, "wide.csv", c.wideHow);
        EXPECT_EQ(l.kind, c.kind);
        EXPECT_EQ(l.firstDay, w.firstDay);
        EXPECT_EQ(l.temp, w.temp);
        EXPECT_EQ(l.prec, w.prec);
        EXPECT_EQ(l.repeatedDays, w.repeatedDays);
        EXPECT_EQ(l.minAboveMaxDays, w.minAboveMaxDays);
        EXPECT_GT(l.temp.size(), 1u);
    }
    // Merced's 1998-08-01, two stations' rows: missing and named, as in the wide file.
    EXPECT_EQ(parseClimateRecord(fixture("merced_long.csv"), "m.csv", reading(ClimateUnits::Standard)).repeatedDays,
              std::vector<int>{dayOf("1998-08-01")});
    EXPECT_EQ(parseClimateRecord(fixture("sion_by_year.csv"), "s.csv", {}).stationId, "SZ000SION00");
    EXPECT_EQ(parseClimateRecord(fixture("sion_long_named.csv"), "s.csv",
                                 reading(ClimateUnits::Unstated, "date=Datum,variable=Parameter,value=Wert,tmax=tre200dx,tmin=tre200dn,prcp=rre150d0"))
                  .reading,
              "columns date=Datum,variable=Parameter,value=Wert; variables tmax=tre200dx,tmin=tre200dn,tmean=TAVG,prcp=rre150d0; "
              "°C and mm (for °F and inches say --climate-units standard)");
}

// The by-year form's flags and the long forms' small print, worked by hand.
TEST(StationCsv, LongFormsMissingValuesAndErrors) {
    // A quality flag (sixth field) or -9999 makes a value missing; the mean
    // is TAVG where there is one, else of TMAX and TMIN; SNOW is passed over.
    const ClimateRecord g = parseClimateRecord("USW00023183,20100102,TMAX,250,,,W,2400\n"
                                               "USW00023183,20100102,TMIN,101,,,W,2400\n"
                                               "USW00023183,20100102,PRCP,-9999,,,W,\n"
                                               "USW00023183,20100101,TMAX,250,,I,W,2400\n"
                                               "USW00023183,20100101,TMIN,100,,,W,2400\n"
                                               "USW00023183,20100101,PRCP,31,T,,W,\n"
                                               "USW00023183,20100103,SNOW,999,,,W,\n"
                                               "USW00023183,20100103,TAVG,-5,,,W,\n"
                                               "USW00023183,20100103,TMAX,80,,,W,\n"
                                               "USW00023183,20100103,PRCP,0,,,W,\n",
                                               "by_year.csv", {});
    const std::pair<const char*, std::pair<int, int>> days[] = {
        {"2010-01-01", {M, 31}}, {"2010-01-02", {176, M}}, {"2010-01-03", {-5, 0}}};  // (250 + 101) / 2 = 175.5
    for (const auto& [date, tp] : days) {
        EXPECT_EQ(g.tempOn(dayOf(date)), tp.first) << date;
        EXPECT_EQ(g.precOn(dayOf(date)), tp.second) << date;
    }
    // Rows of a date and variable given twice: the same value is one value,
    // another makes the day missing; tmean reads as TAVG; case is free.
    const ClimateRecord l = parseClimateRecord("Date,Variable,Value\n2001-01-02,prcp,1\n2001-01-01,Tmean,2.5\n2001-01-01,PRCP,0.4\n"
                                               "2001-01-02,tavg,3\n2001-01-02,PRCP,1.0\n2001-01-03,prcp,1\n2001-01-03,prcp,2\n"
                                               "2001-01-03,tmean,1\n2001-01-04,wind,NA\n2001-01-04,tmean,NA\n",
                                               "tidy.csv", {});
    EXPECT_EQ(l.tempOn(dayOf("2001-01-01")), 25);
    EXPECT_EQ(l.precOn(dayOf("2001-01-01")), 4);
    EXPECT_EQ(l.tempOn(dayOf("2001-01-02")), 30);
    EXPECT_EQ(l.precOn(dayOf("2001-01-02")), 10);
    EXPECT_EQ(l.tempOn(dayOf("2001-01-03")), M);
    EXPECT_EQ(l.repeatedDays, std::vector<int>{dayOf("2001-01-03")});
    // The record ends with its last day of a value: 01-03 is missing, 01-04 has none.
    EXPECT_EQ(l.firstDay + static_cast<int>(l.temp.size()) - 1, dayOf("2001-01-02"));

    const std::pair<std::string, std::string> errors[] = {
        {errorOf("USW00023183,20100101,TMAX,250,,,W,\nUSC00045532,20100101,TMAX,250,,,W,\n"),
         "line 2: a second station, USC00045532, after USW00023183: a record is one station's; keep its lines (those that begin \"USW00023183,\")"},
        {errorOf("USW00023183,20100101,TMAX,250,,,W,\n", reading(ClimateUnits::Standard)), "GHCN-Daily by-year CSV, which holds tenths"},
        {errorOf("USW00023183,20100101,TMAX,250,,,W,\nUSW00023183,20100101,TMAX,2x5,,,W,\n"), "line 2 is not a GHCN-Daily by-year line"},
        {errorOf("USW00023183,20100101,PRCP,25000,,,W,\n"), "outside the physical bounds of daily precipitation"},
        {errorOf("date,variable,reading\n2001-01-01,prcp,1\n", reading(ClimateUnits::Unstated, "variable=variable")),
         "has one row per date and variable but no value column (value)"},
        {errorOf("date,variable,value\n2001-01-01,prcp,abc\n"), "line 2: \"abc\" in column value (prcp) is not a number"},
        {errorOf("date,variable,value\n2001-01-01,tmean,75\n"), "line 2, column value (tmean)"},
    };
    for (const auto& [said, part] : errors) EXPECT_NE(said.find(part), std::string::npos) << said << "\n  wanted: " << part;
}
