// A future series adjusted against the station record: the mapping by hand,
// a model series whose only fault is a known bias, and too few shared years.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "io/calendar.hpp"
#include "io/climate_record.hpp"
#include "io/station/station_forms.hpp"
#include "platform/errors.hpp"
#include "platform/number_text.hpp"
#include "scenario/future_climate.hpp"
#include "test_support.hpp"

namespace arbolab {
namespace {

const std::string SAMPLE = std::string(ARBOLAB_SOURCE) + "/data/sample/";

TEST(QuantileMapping, ByHand) {
    // Station 1 2 3 4, model 2 4 6 8: the model's value of each rank is
    // twice the station's. Hazen positions (i + 0.5) / 4.
    const std::vector<double> obs{1, 2, 3, 4}, mod{2, 4, 6, 8};
    EXPECT_DOUBLE_EQ(quantileMapped(4, mod, obs, true), 2);    // the second of four
    EXPECT_DOUBLE_EQ(quantileMapped(5, mod, obs, true), 2.5);  // halfway between the second and third
    EXPECT_DOUBLE_EQ(quantileMapped(10, mod, obs, true), 6);   // beyond the top: 2 above the station's top, as 10 is above 8
    EXPECT_DOUBLE_EQ(quantileMapped(10, mod, obs, false), 5);  // precipitation: 10 / 8 of the station's top
    EXPECT_DOUBLE_EQ(quantileMapped(1, mod, obs, true), 0);    // below the bottom
    // Tied dry days keep their middle rank: three of four model days dry,
    // two of four station days; the middle of the dry days (3/8) is dry there.
    EXPECT_DOUBLE_EQ(quantileMapped(0, {0, 0, 0, 5}, {0, 0, 1, 7}, false), 0);
    EXPECT_EQ(parseAdjustment("quantile"), FutureAdjustment::QuantileMapping);
    EXPECT_THROW(parseAdjustment("ratio"), InputError);
}

// A model's file from the sample's record: `from`..`to` of the record with
// 3 °C too much (its bias), then each year after it the record's year 48
// earlier (the same leap years) with that bias and 2 °C of warming.
std::string modelFile(const ClimateRecord& r, int from, int to, int futureTo) {
    std::string out = "date,prcp,tmean\n";
    const auto day = [&](int y, int d, int source, int extra) {
        const int z = modelDayNumber(source, d), at = z - r.firstDay;
        const CivilDate c = modelDayDate(y, d);
        if (isExtraModelDay(y, d)) return;
        const int p = at >= 0 && at < r.days() ? r.prec[static_cast<std::size_t>(at)] : MISSING_TENTHS;
        const int t = at >= 0 && at < r.days() ? r.temp[static_cast<std::size_t>(at)] : MISSING_TENTHS;
        out += std::to_string(c.year) + "-" + (c.month < 10 ? "0" : "") + std::to_string(c.month) + "-" + (c.day < 10 ? "0" : "") +
               std::to_string(c.day) + "," + (p == MISSING_TENTHS ? "" : shortestRoundTrip(p / 10.0)) + "," +
               (t == MISSING_TENTHS ? "" : shortestRoundTrip((t + 30 + extra) / 10.0)) + "\n";
    };
    for (int y = from; y <= to; ++y)
        for (int d = 1; d <= modelYearLength(y); ++d) day(y, d, y, 0);
    for (int y = to + 1; y <= futureTo; ++y)
        for (int d = 1; d <= modelYearLength(y); ++d) day(y, d, y - 48, 20);
    return out;
}

TEST(Future, ABiasRemovedLeavesTheWarmingOfTheModel) {
    // The station run over 1952-1999; the model's future 2000-2047 is
    // 1952-1999 again, 3 °C too warm and 2 °C warmer. Either adjustment
    // takes the bias out (the shared years show it exactly), so the future
    // is the station's record 2 °C warmer: the grid's +2 °C scenario.
    test::TempDir dir;
    const ClimateRecord record = readClimateRecord(SAMPLE + "site.csv", {});
    test::writeText(dir / "model.csv", modelFile(record, 1950, 1999, 2047));
    const PreparedSite site = prepareSite({SAMPLE + "sample.par", SAMPLE + "site1952.cli", SAMPLE + "sample.crn", "55.0", "1999"}, {});
    ScenarioSettings s;
    s.deltaT = {0, 2};
    const ScenarioOutcome grid = runScenarios(site, s);
    const SeasonFigures& warm = grid.figures[1][0];
    for (const FutureAdjustment a : {FutureAdjustment::Delta, FutureAdjustment::QuantileMapping}) {
        const FutureOutcome f = runFuture(site, s, dir / "model.csv", a);
        EXPECT_EQ(f.sharedYears, 48);
        EXPECT_EQ(f.period.first, 2000);
        EXPECT_EQ(f.period.last, 2047);
        EXPECT_EQ(f.baseline.meanGrowth, grid.figures[0][0].meanGrowth) << "the station's run is the baseline";
        EXPECT_NEAR(f.future.meanGrowth / f.baseline.meanGrowth, warm.meanGrowth / grid.figures[0][0].meanGrowth, 1e-3);
        EXPECT_NEAR(f.future.seasonLength, warm.seasonLength, 0.5);
        EXPECT_NEAR(f.future.shareTemperature, warm.shareTemperature, 0.01);
        EXPECT_TRUE(std::isnan(f.future.r)) << "no chronology for the future";
        const std::string table = futureTable(f);
        EXPECT_EQ(table.substr(0, table.find('\n')), "period,years,adjustment,figure,value");
        EXPECT_NE(table.find("\nstation,1952-1999,"), std::string::npos);
    }
}

TEST(Future, FewerThanTenSharedYearsAreRefused) {
    test::TempDir dir;
    const ClimateRecord record = readClimateRecord(SAMPLE + "site.csv", {});
    test::writeText(dir / "model.csv", modelFile(record, 1991, 1999, 2020));
    const PreparedSite site = prepareSite({SAMPLE + "sample.par", SAMPLE + "site1952.cli", SAMPLE + "sample.crn", "55.0", "1999"}, {});
    try {
        runFuture(site, {}, dir / "model.csv", FutureAdjustment::Delta);
        FAIL() << "no error";
    } catch (const InputError& e) {
        EXPECT_EQ(std::string(e.what()), "The future file \"" + dir / "model.csv" +
                                             "\" shares 9 year(s) with the station's period 1952-1999; adjusting it needs at least 10");
    }
}

}  // namespace
}  // namespace arbolab
