// The facade the R and Python packages call: results in memory are
// the files' results, data given in memory reads as the same data in a
// file, and errors leave as its two kinds with the core's text.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <sstream>

#include <boost/math/distributions/students_t.hpp>

#include "api/arbolab.hpp"
#include "api/site_request.hpp"
#include "io/result_tables.hpp"
#include "io/station/day_columns.hpp"
#include "io/station/station_forms.hpp"
#include "platform/errors.hpp"
#include "test_support.hpp"

using namespace arbolab;
using namespace arbolab::test;
namespace fs = std::filesystem;

namespace {

const std::string SAMPLE = std::string(ARBOLAB_SOURCE) + "/data/sample/";

api::Site sampleSite(const std::string& climate, const std::string& endYear = "1969") {
    api::Site s;
    s.parameters = SAMPLE + "sample.par";
    s.climate = climate;
    s.chronology = SAMPLE + "sample.crn";
    s.endYear = endYear;
    s.latitude = "55.0";
    return s;
}

// The yearly table in memory as the file's rows.
YearlyTable rowsOf(const api::Table& t, int first, int last) {
    YearlyTable table{first, last, {}};
    const auto real = [&](const char* name, std::size_t i) { return t.find(name)->reals[i]; };
    const auto whole = [&](const char* name, std::size_t i) { return t.find(name)->integers[i]; };
    for (std::size_t i = 0; i < t.rows(); ++i)
        table.rows.push_back({whole("year", i), real("simulated", i), real("observed", i), real("NMOD", i), real("NCRN", i),
                              whole("Tmin", i), whole("BG1", i), whole("EG1", i), whole("BG2", i), whole("EG2", i),
                              real("Tem1", i), real("Tem2", i), real("Gr", i)});
    return table;
}

}  // namespace

TEST(Facade, TheYearlyTableInMemoryIsTheFileAndTheDailyRatesAreTheProtocols) {
    TempDir dir;
    fs::copy(SAMPLE + "sample.par", dir / "sample.par");
    api::Site site = sampleSite(SAMPLE + "site1950.cli");
    site.parameters = dir / "sample.par";
    api::RunOutputs out;
    out.writeFiles = true;
    const api::RunResult r = api::run(site, out);
    EXPECT_EQ(yearlyTableText(rowsOf(r.yearly, 1950, 1969)), readText(r.resultFile));
    const RunResults files = readRunResults(readText(r.resultFile), readText(r.protocolFile));
    ASSERT_EQ(files.days.size(), 20u);
    const api::Column& water = *r.daily.find("Grw");
    const api::Column& year = *r.daily.find("year");
    std::size_t row = 0;
    for (const YearDays& y : files.days)
        for (double w : y.water) {
            ASSERT_EQ(year.integers[row], y.year);
            EXPECT_NEAR(water.reals[row++], w, 0.5e-4);  // the protocol's four decimals
        }
    EXPECT_EQ(row, r.daily.rows());
    // Without files: nothing written, the same results.
    fs::remove_all(dir / "sample result");
    const api::RunResult inMemory = api::run(site);
    EXPECT_FALSE(fs::exists(dir / "sample result"));
    EXPECT_EQ(inMemory.r, r.r);
    EXPECT_EQ(yearlyTableText(rowsOf(inMemory.yearly, 1950, 1969)), yearlyTableText(rowsOf(r.yearly, 1950, 1969)));
}

TEST(Facade, DataInMemoryRunAsTheFilesTheyCameFrom) {
    const api::RunResult fromFiles = api::run(sampleSite(SAMPLE + "site.csv"));
    const api::ClimateData climate = api::readClimate(SAMPLE + "site.csv");
    api::DailyClimate days{climate.days.find("date")->integers, climate.days.find("tmean")->reals, {}, {},
                           climate.days.find("prcp")->reals, climate.latitude};
    api::Site site = sampleSite(SAMPLE + "site.csv");
    site.climate = days;
    site.latitude.clear();  // the station's, handed over with the columns
    site.parameters = api::readParameters(SAMPLE + "sample.par");
    api::YearlyIndex crn;
    const std::string text = readText(SAMPLE + "sample.crn");
    std::istringstream lines(text);
    int y;
    double v;
    while (lines >> y >> v) {
        crn.year.push_back(y);
        crn.index.push_back(v);
    }
    site.chronology = crn;
    const api::RunResult inMemory = api::run(site);
    EXPECT_TRUE(inMemory.site.latitudeFromStation);
    EXPECT_EQ(inMemory.r, fromFiles.r);
    EXPECT_EQ(inMemory.synchronicity, fromFiles.synchronicity);
    EXPECT_EQ(yearlyTableText(rowsOf(inMemory.yearly, 1950, 1969)), yearlyTableText(rowsOf(fromFiles.yearly, 1950, 1969)));
}

// Day columns become the tenths the plain CSV of the same decimals holds:
// each value its shortest decimal, rounded once, half away from zero, the mean of
// tmax and tmin before rounding.
TEST(Facade, DayColumnsReadAsThePlainCsvOfTheSameDecimals) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const DayColumns extremes{{0, 1, 2, 3, 5}, {}, {1.0, 0.05, -0.05, nan, 12.345678}, {0.1, 0.0, 0.0, 1.0, 0.0},
                              {0.05, -0.0, 2.55, 1.25, nan}};
    const ClimateRecord fromColumns = recordOfColumns(extremes, "test");
    const ClimateRecord fromCsv = parseClimateRecord(
        "date,tmax,tmin,prcp\n1970-01-01,1.0,0.1,0.05\n1970-01-02,0.05,0.0,-0.0\n1970-01-03,-0.05,0.0,2.55\n"
        "1970-01-04,,1.0,1.25\n1970-01-06,12.345678,0.0,\n",
        "test.csv", ClimateUnits::Unstated);
    EXPECT_EQ(fromColumns.temp, fromCsv.temp);
    EXPECT_EQ(fromColumns.prec, fromCsv.prec);
    // By hand: (1.0 + 0.1) / 2 = 0.55 -> 6 tenths, 0.025 -> 0, -0.025 -> 0, 6.172839 -> 62.
    EXPECT_EQ(fromColumns.temp, (std::vector<int>{6, 0, 0, MISSING_TENTHS, MISSING_TENTHS, 62}));
    EXPECT_EQ(fromColumns.prec, (std::vector<int>{1, 0, 26, 13, MISSING_TENTHS, MISSING_TENTHS}));
}

TEST(Facade, ErrorsLeaveAsInputOrFileErrorsWithTheCoresText) {
    struct Case {
        const char* what;
        api::Site site;
        bool file;
        const char* text;
    };
    api::Site noParameters = sampleSite(SAMPLE + "site1950.cli");
    noParameters.parameters = SAMPLE + "none.par";
    api::Site oneYear = sampleSite(SAMPLE + "site1950.cli", "1950");
    api::Site noChronology = sampleSite(SAMPLE + "site1950.cli");
    noChronology.chronology = SAMPLE + "none.crn";
    api::Site units = sampleSite(SAMPLE + "site1950.cli");
    units.climateUnits = "imperial";
    const Case cases[] = {
        {"a parameter file that is not there", noParameters, true, "Error reading! File of Parametres"},
        {"a period of one year", oneYear, false, "must come after the first year 1950"},
        {"a chronology that is not there", noChronology, true, "none.crn"},
        {"units that do not exist", units, false, "Unknown climate units \"imperial\""},
    };
    for (const Case& c : cases) {
        try {
            (void)api::run(c.site);
            ADD_FAILURE() << c.what << ": no error";
        } catch (const api::FileError& e) {
            EXPECT_TRUE(c.file) << c.what;
            EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << c.what << ": " << e.what();
        } catch (const api::InputError& e) {
            EXPECT_FALSE(c.file) << c.what;
            EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << c.what << ": " << e.what();
        }
    }
}

TEST(Facade, TheCommandLinesOptionsInASentenceAreNamedAsTheArguments) {
    struct Case {
        const char* sentence;
        const char* named;
    };
    const Case cases[] = {
        {"for °F and inches say --climate-units standard", "for °F and inches say climate_units = \"standard\""},
        {"say which with --climate-units metric (°C, mm)", "say which with climate_units = \"metric\" (°C, mm)"},
        {"a later --first-year 1951.", "a later first_year = 1951."},
        {"(--end-year 2011)", "(end_year = 2011)"},
        {"--climate-columns \"date=D\": no such column", "climate_columns = \"date=D\": no such column"},
        {"fewer free parameters (--free) fit more steadily", "fewer free parameters (free) fit more steadily"},
        {"soil thaw (--soil-melting, the \"Soil Melting\" box)", "soil thaw (soil_melting, the \"Soil Melting\" box)"},
        {"an earlier --first-year", "an earlier first_year"},
        // Not an option of a package, or not an option at all.
        {"--out x and --first-yearly and a--first-year", "--out x and --first-yearly and a--first-year"},
        {"1950--1960", "1950--1960"},
    };
    for (const Case& c : cases) EXPECT_EQ(api::argumentsNamed(c.sentence), c.named) << c.sentence;
}

TEST(Facade, TheRunCarriesTheYearsComparedAndThePOfItsR) {
    const api::RunResult r = api::run(sampleSite(SAMPLE + "site1950.cli"));
    // 1950-1969 of the sample: every year has a chronology value.
    EXPECT_EQ(r.years, 20);
    // Student's t on n - 2 degrees of freedom, by hand: t = r sqrt(18 / (1 - r^2)).
    const double t = r.r * std::sqrt(18.0 / (1.0 - r.r * r.r));
    const boost::math::students_t df18(18);
    EXPECT_NEAR(r.p, 2 * boost::math::cdf(boost::math::complement(df18, std::abs(t))), 1e-12);
    EXPECT_EQ(std::abs(t) > 2.100922, r.p < 0.05);  // the published two-sided 5 % point of t with 18 df
}

TEST(Facade, FurtherSettingsGoThroughTheFrontDoorByName) {
    api::Site site = sampleSite(SAMPLE + "site1950.cli");
    site.more = {{"lapse_rate", "-5"}, {"chronology_type", "residual"}};
    api::CalibrationOptions options;
    options.more = {{"decision", "none"}};
    const SiteSettings s = api::settingsOf(site, {}, &options);
    EXPECT_EQ(s.lapse_rate, "-5");
    EXPECT_EQ(s.chronology_type, "residual");
    EXPECT_EQ(s.decision, "none");
    EXPECT_EQ(api::requestOf(site, {}, &options).settings.decision, "none");

    // A name the front door does not know, the result directory (RunOutputs'),
    // and a run setting where only the chronology's apply.
    const std::pair<api::SettingTexts, const char*> refused[] = {
        {{{"chronology_kind", "x"}}, "There is no setting \"chronology_kind\" to give"},
        {{{"out", "/tmp"}}, "There is no setting \"out\" to give"},
    };
    for (const auto& [more, text] : refused) {
        site.more = more;
        try {
            (void)api::settingsOf(site, {});
            ADD_FAILURE() << text << ": no error";
        } catch (const api::InputError& e) {
            EXPECT_STREQ(e.what(), text);
        }
    }
    try {
        (void)api::buildChronology(std::string(ARBOLAB_SOURCE) + "/tests/data/rwl/co021.rwl", "spline", 3, "",
                                   {{"lapse_rate", "-5"}});
        ADD_FAILURE() << "a run setting taken by a chronology";
    } catch (const api::InputError& e) {
        EXPECT_STREQ(e.what(), "The setting \"lapse_rate\" does not apply here");
    }
}
