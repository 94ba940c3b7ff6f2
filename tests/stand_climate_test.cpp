// The stand's climate from the station's by the lapse rate, worked by hand:
// a stand 1,250 m above its station at 6.5 °C per km is 8.125 °C colder,
// which the run takes as the temperature offset P27.
#include <gtest/gtest.h>

#include "platform/errors.hpp"
#include "platform/run_state.hpp"
#include "plots/statistics.hpp"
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
