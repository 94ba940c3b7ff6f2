// The stand's climate from the station's by the lapse rate, worked by hand:
// a stand 1,250 m above its station at 6.5 °C per km is 8.125 °C colder,
// which the run takes as the temperature offset P27.
#include <gtest/gtest.h>

#include "platform/errors.hpp"
#include "platform/run_state.hpp"
#include "plots/statistics.hpp"
#include "calibrate/calibration.hpp"
#include "calibrate/site_settings.hpp"
#include "run/commands.hpp"
#include "run/site_inputs.hpp"
#include "test_support.hpp"

using namespace arbolab;

namespace {

const std::string SAMPLE = std::string(ARBOLAB_SOURCE) + "/data/sample/";

double runR(const PreparedSite& site) {
    RunState st;
    calculationRun(st, site.inputs, site.options(false));
    return pearson(st.NUM, st.GR_MIDDLE, st.GR_INI);
}

}  // namespace

TEST(StandClimate, LapseRateIntoTheTemperatureOffsetAsWorkedByHand) {
    const RunInputs inputs{SAMPLE + "sample.par", SAMPLE + "site1950.cli", SAMPLE + "sample.crn", "55.0", "1999"};
    SiteOptions o;
    o.standElevation = 1500;
    o.stationElevation = 250;
    const PreparedSite adjusted = prepareSite(inputs, o);
    EXPECT_DOUBLE_EQ(adjusted.parameterSet().P[27], -8.125);  // -6.5 * 1.25, on the file's 0
    EXPECT_NE(adjusted.climateAdjustment.find("-8.125 °C"), std::string::npos) << adjusted.climateAdjustment;
    // The same as a parameter file whose offset says so.
    test::TempDir dir;
    std::string par = test::readText(SAMPLE + "sample.par");
    const std::size_t at = par.find("  0.0000  27");
    ASSERT_NE(at, std::string::npos);
    par.replace(at, 12, " -8.1250  27");
    test::writeText(dir / "cold.par", par);
    const double cold = runR(prepareSite({dir / "cold.par", inputs.climate, inputs.chronology, "55.0", "1999"}, {}));
    EXPECT_EQ(runR(adjusted), cold);
    EXPECT_NE(cold, runR(prepareSite(inputs, {})));  // and it acts
    // Another rate; a stand below its station is warmer.
    o.lapseRate = -5;
    o.standElevation = 50;
    EXPECT_DOUBLE_EQ(prepareSite(inputs, o).parameterSet().P[27], 1.0);
}

TEST(StandClimate, TheStationsElevationFromItsRecordOrRefused) {
    test::TempDir dir;
    test::writeText(dir / "station.csv",
                    "\"STATION\",\"DATE\",\"LATITUDE\",\"LONGITUDE\",\"ELEVATION\",\"NAME\",\"PRCP\",\"TMAX\",\"TMIN\"\n"
                    "\"X1\",\"1950-01-01\",\"55.0\",\"10\",\"300\",\"X\",\"0\",\"10\",\"0\"\n");
    SiteOptions o;
    o.standElevation = 1300;
    std::string site;
    try {
        const PreparedSite s = prepareSite({SAMPLE + "sample.par", dir / "station.csv", SAMPLE + "sample.crn", "", "1950"}, o);
        EXPECT_DOUBLE_EQ(s.parameterSet().P[27], -6.5);
        site = s.climateAdjustment;
    } catch (const InputError& e) {
        FAIL() << e.what();
    }
    EXPECT_NE(site.find("from its record"), std::string::npos) << site;
    // Per-year files carry no elevation: the station's must be given.
    EXPECT_THROW(prepareSite({SAMPLE + "sample.par", SAMPLE + "site1950.cli", SAMPLE + "sample.crn", "55.0", "1999"}, o), InputError);
}

namespace {

// The sample chronology in a folder of its own, with the ITRDB metadata
// beside it that `metadata` holds (none where empty).
std::string chronologyWithMetadata(const test::TempDir& dir, const std::string& name, const std::string& metadata) {
    const std::string crn = dir / (name + ".crn");
    test::writeText(crn, test::readText(SAMPLE + "sample.crn"));
    if (!metadata.empty()) test::writeText(dir / (name + "-crn-noaa.txt"), metadata);
    return crn;
}

std::string elevationLine(const std::string& metres) {
    return "# Site_Name: Test stand\n#   Elevation_m: " + metres + "\n";
}

}  // namespace

TEST(StandClimate, TheMetadatasElevationIsTheStandsUnlessTheUserSaysOtherwise) {
    test::TempDir dir;
    const std::string crn = chronologyWithMetadata(dir, "high", elevationLine("1500"));
    const RunInputs inputs{SAMPLE + "sample.par", SAMPLE + "site1950.cli", crn, "55.0", "1999"};
    SiteOptions o;
    o.stationElevation = 250;
    const PreparedSite fromMetadata = prepareSite(inputs, o);
    EXPECT_DOUBLE_EQ(fromMetadata.parameterSet().P[27], -8.125);  // -6.5 * (1500 - 250) / 1000
    EXPECT_NE(fromMetadata.climateAdjustment.find("the stand at 1500 m (from the chronology's metadata)"), std::string::npos)
        << fromMetadata.climateAdjustment;
    // The same run as a parameter file whose offset says so.
    std::string par = test::readText(SAMPLE + "sample.par");
    par.replace(par.find("  0.0000  27"), 12, " -8.1250  27");
    test::writeText(dir / "cold.par", par);
    EXPECT_EQ(runR(fromMetadata), runR(prepareSite({dir / "cold.par", inputs.climate, crn, "55.0", "1999"}, {})));

    // A stand elevation given wins over the metadata's.
    o.standElevation = 50;
    EXPECT_DOUBLE_EQ(prepareSite(inputs, o).parameterSet().P[27], 1.3);
    // Turned off: the station's temperatures as they are, and nothing said.
    o.standElevation.reset();
    o.standFromMetadata = false;
    const PreparedSite off = prepareSite(inputs, o);
    EXPECT_EQ(off.parameterSet().P[27], 0);
    EXPECT_EQ(off.climateAdjustment, "");
    // Without the station's elevation the metadata's is only named: no
    // adjustment, no refusal (a stand elevation typed is refused, above).
    const PreparedSite noStation = prepareSite(inputs, {});
    EXPECT_EQ(noStation.parameterSet().P[27], 0);
    EXPECT_NE(noStation.climateAdjustment.find("no lapse-rate adjustment"), std::string::npos) << noStation.climateAdjustment;
    EXPECT_NE(noStation.climateAdjustment.find("--station-elevation"), std::string::npos) << noStation.climateAdjustment;
}

TEST(StandClimate, NoElevationInTheMetadataChangesNothingAndSaysWhy) {
    test::TempDir dir;
    const struct {
        const char* name;
        std::string metadata;
        const char* why;
    } cases[] = {
        {"bare", "", "no ITRDB metadata lies beside"},
        {"silent", "# Site_Name: Test stand\n# Northernmost_Latitude: 55\n", "gives no elevation"},
        {"unparsed", elevationLine("about 1500"), "gives no elevation"},
        {"sentinel", elevationLine("-999"), "the elevation -999 m, which is none"},
        {"unreadable", std::string("# Site_Name: Test\0stand\n", 24), "could not be read"},
    };
    for (const auto& c : cases) {
        const std::string crn = chronologyWithMetadata(dir, c.name, c.metadata);
        SiteOptions o;
        o.stationElevation = 250;
        const PreparedSite site = prepareSite({SAMPLE + "sample.par", SAMPLE + "site1950.cli", crn, "55.0", "1999"}, o);
        EXPECT_EQ(site.parameterSet().P[27], 0) << c.name;
        EXPECT_NE(site.climateAdjustment.find("no lapse-rate adjustment: the station is at 250 m"), std::string::npos)
            << c.name << ": " << site.climateAdjustment;
        EXPECT_NE(site.climateAdjustment.find(c.why), std::string::npos) << c.name << ": " << site.climateAdjustment;
        // Without a station elevation either, nothing is said.
        EXPECT_EQ(prepareSite({SAMPLE + "sample.par", SAMPLE + "site1950.cli", crn, "55.0", "1999"}, {}).climateAdjustment, "")
            << c.name;
    }
}

TEST(StandClimate, SeveralChronologiesTakeTheMeanOfTheirElevationsAndWarnWhenFarApart) {
    test::TempDir dir;
    const std::string low = chronologyWithMetadata(dir, "low", elevationLine("580"));
    const std::string high = chronologyWithMetadata(dir, "high", elevationLine("860"));
    const std::string near = chronologyWithMetadata(dir, "near", elevationLine("640"));
    const std::string bare = chronologyWithMetadata(dir, "bare", "");
    SiteOptions o;
    o.stationElevation = 480;
    o.moreChronologies = {high};
    const PreparedSite apart = prepareSite({SAMPLE + "sample.par", SAMPLE + "site1950.cli", low, "55.0", "1999"}, o);
    EXPECT_DOUBLE_EQ(apart.parameterSet().P[27], -6.5 * (720 - 480) / 1000.0);
    EXPECT_NE(apart.climateAdjustment.find("the mean of the chronologies' metadata: low.crn 580 m, high.crn 860 m"),
              std::string::npos)
        << apart.climateAdjustment;
    ASSERT_EQ(apart.warnings.size(), 1u);
    EXPECT_NE(apart.warnings[0].find("280 m apart"), std::string::npos) << apart.warnings[0];

    // 60 m apart: one stand, no warning; one without an elevation is left out, and named.
    o.moreChronologies = {near, bare};
    const PreparedSite close = prepareSite({SAMPLE + "sample.par", SAMPLE + "site1950.cli", low, "55.0", "1999"}, o);
    EXPECT_DOUBLE_EQ(close.parameterSet().P[27], -6.5 * (610 - 480) / 1000.0);
    EXPECT_TRUE(close.warnings.empty());
    EXPECT_NE(close.climateAdjustment.find("none from bare.crn"), std::string::npos) << close.climateAdjustment;
}

// Every front end reads the setting through the same field: `none` turns the
// metadata's elevation off, a number is the stand's, and the chronologies
// of a list reach the elevation's mean.
TEST(StandClimate, TheSettingTakesNoneOrMetres) {
    SiteSettings s;
    s.end_year = "1961";
    EXPECT_TRUE(requestOf(s).options.standFromMetadata);
    s.stand_elevation = " none ";
    SiteRunRequest r = requestOf(s);
    EXPECT_FALSE(r.options.standFromMetadata);
    EXPECT_FALSE(r.options.standElevation);
    s.stand_elevation = "1500";
    r = requestOf(s);
    EXPECT_TRUE(r.options.standFromMetadata);
    EXPECT_EQ(r.options.standElevation, 1500);
    s.chronology = "a.rwl;b.rwl;c.crn";
    EXPECT_EQ(requestOf(s).options.moreChronologies, (std::vector<std::string>{"b.rwl", "c.crn"}));
}

// The calibration's JSON carries the adjustment in figures beside its
// sentence, each case worked by hand: -6.5 °C/km over 1,250 m is -8.125 °C;
// over the 1,350 m from the sample record's 150 m, -8.775 °C; -8 °C/km over
// 1,250 m, -10 °C; turned off, only the station's elevation is known.
TEST(StandClimate, TheCalibrationReportCarriesTheAdjustmentInFigures) {
    test::TempDir dir;
    const std::string crn = chronologyWithMetadata(dir, "high", elevationLine("1500"));
    const std::string perYear = SAMPLE + "site1950.cli", record = SAMPLE + "site.csv";
    SiteOptions typed;
    typed.standElevation = 1500;
    typed.stationElevation = 250;
    SiteOptions steeper = typed;
    steeper.lapseRate = -8;
    SiteOptions off;
    off.standFromMetadata = false;
    SiteOptions tuned;
    tuned.temperatureOffset = -2.5;
    const struct {
        const char* what;
        std::string climate, latitude;
        SiteOptions options;
        std::string expected;
    } cases[] = {
        {"typed", perYear, "55.0", typed,
         "{\"adjusted\": true, \"tuned\": false, \"stand_elevation\": 1500, \"stand_elevation_from\": \"typed\", "
         "\"station_elevation\": 250, \"station_elevation_from\": \"typed\", \"lapse_rate\": -6.5, \"offset\": -8.125, "
         "\"temperature_offset_P27\": -8.125, \"said\": \"temperature offset P27 -8.125 °C: the stand at 1500 m, the station at "
         "250 m, lapse rate -6.5 °C/km\"}"},
        {"metadata over the record", record, "", {},
         "{\"adjusted\": true, \"tuned\": false, \"stand_elevation\": 1500, \"stand_elevation_from\": \"metadata\", "
         "\"station_elevation\": 150, \"station_elevation_from\": \"record\", \"lapse_rate\": -6.5, \"offset\": -8.775, "
         "\"temperature_offset_P27\": -8.775, \"said\": \"temperature offset P27 -8.775 °C: the stand at 1500 m (from the "
         "chronology's metadata), the station at 150 m (from its record), lapse rate -6.5 °C/km\"}"},
        {"steeper", perYear, "55.0", steeper,
         "{\"adjusted\": true, \"tuned\": false, \"stand_elevation\": 1500, \"stand_elevation_from\": \"typed\", "
         "\"station_elevation\": 250, \"station_elevation_from\": \"typed\", \"lapse_rate\": -8, \"offset\": -10, "
         "\"temperature_offset_P27\": -10, \"said\": \"temperature offset P27 -10 °C: the stand at 1500 m, the station at "
         "250 m, lapse rate -8 °C/km\"}"},
        {"off", record, "", off,
         "{\"adjusted\": false, \"tuned\": false, \"stand_elevation\": null, \"stand_elevation_from\": \"none\", "
         "\"station_elevation\": 150, \"station_elevation_from\": \"record\", \"lapse_rate\": -6.5, \"offset\": null, "
         "\"temperature_offset_P27\": null, \"said\": null}"},
        {"tuned", record, "", tuned,
         "{\"adjusted\": false, \"tuned\": true, \"stand_elevation\": null, \"stand_elevation_from\": \"none\", "
         "\"station_elevation\": null, \"station_elevation_from\": \"none\", \"lapse_rate\": -6.5, \"offset\": null, "
         "\"temperature_offset_P27\": -2.5, \"said\": \"temperature offset P27 -2.5 °C as tuned\"}"},
    };
    CalibrationSettings s;
    s.method = "start";
    s.budget = 10;
    for (const auto& c : cases) {
        const PreparedSite site = prepareSite({SAMPLE + "sample.par", c.climate, crn, c.latitude, "1999"}, c.options);
        const std::string json = calibrationJson(calibrate(site, s), site, s);
        const std::size_t at = json.find("\"stand_climate\": ");
        ASSERT_NE(at, std::string::npos) << c.what;
        const std::size_t from = at + 17;
        EXPECT_EQ(json.substr(from, json.find('}', from) + 1 - from), c.expected) << c.what;
        EXPECT_NE(json.find("\"site_warnings\": [],"), std::string::npos) << c.what;
    }
    // Two stands 300 m apart: their mean, and the site's warning beside it.
    SiteOptions two = typed;
    two.standElevation.reset();
    two.moreChronologies = {chronologyWithMetadata(dir, "higher", elevationLine("1800"))};
    const PreparedSite apart = prepareSite({SAMPLE + "sample.par", perYear, crn, "55.0", "1999"}, two);
    const std::string json = calibrationJson(calibrate(apart, s), apart, s);
    EXPECT_NE(json.find("\"stand_elevation\": 1650, \"stand_elevation_from\": \"metadata\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"offset\": -9.1,"), std::string::npos) << json;  // -6.5 * (1650 - 250) / 1000
    EXPECT_NE(json.find("\"site_warnings\": [\"the chronologies' metadata place their stands 300 m apart"), std::string::npos)
        << json;
}
