// Climate scenarios by delta change: the figures they are compared by, the
// baseline against the plain run, and what the model must do physically.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <cstdlib>
#include <string>

#include "calibrate/site_run.hpp"
#include "platform/errors.hpp"
#include "platform/run_state.hpp"
#include "plots/statistics.hpp"
#include "scenario/delta_change.hpp"
#include "scenario/ensemble_file.hpp"
#include "scenario/scenario_figures.hpp"
#include "scenario/scenario_run.hpp"
#include "scenario/scenario_table.hpp"
#include "test_support.hpp"

namespace arbolab {
namespace {

const std::string SAMPLE = std::string(ARBOLAB_SOURCE) + "/data/sample/";
const std::string DEV = std::string(ARBOLAB_TEST_DATA) + "/dev_sites/";

RunInputs sampleInputs() { return {SAMPLE + "sample.par", SAMPLE + "site1950.cli", SAMPLE + "sample.crn", "55.0", "1999"}; }

// Two figures are the same to the last bit, undefined ones alike.
void expectSame(double a, double b, const std::string& what) {
    if (std::isnan(a) && std::isnan(b)) return;
    EXPECT_EQ(a, b) << what;
}

void expectSameFigures(const SeasonFigures& a, const SeasonFigures& b) {
    const auto va = figureValues(a, 1), vb = figureValues(b, 1);
    ASSERT_EQ(va.size(), vb.size());
    for (std::size_t i = 0; i < va.size(); ++i) expectSame(va[i].second, vb[i].second, va[i].first);
}

// The figures of the plain run `run` makes, from its own table and protocol.
SeasonFigures plainRunFigures(const RunInputs& in, const TunedValues& tuned, double& r) {
    SiteRunRequest q;
    q.inputs = in;
    q.settings.tuned = tuned;
    q.writeFiles = false;
    q.keepDays = true;
    RunState st;
    const SiteRun done = runSite(q, st);
    r = st.C_COEF;
    std::vector<double> growth(static_cast<std::size_t>(st.NUM) + 1, 0);
    for (int i = 1; i <= st.NUM; ++i) growth[static_cast<std::size_t>(i)] = st.GR_MIDDLE[i];
    return seasonFigures(growth, st.C_COEF, done.table, done.days, st.P18_TB, st.P19_TB);
}

TEST(Scenario, NoChangeIsThePlainRunToTheLastDigit) {
    const PreparedSite site = prepareSite(sampleInputs(), {});
    const TunedValues tuned{{"P1", 5}, {"P18", 0.25}};
    double runR = 0;
    const SeasonFigures plain = plainRunFigures(sampleInputs(), tuned, runR);
    // The whole-year path (the parameter file's slots) and the seasonal
    // path, both at ΔT 0 and factor 1, on one thread and on three.
    for (const std::string months : {"", "6-8"})
        for (const int threads : {1, 3}) {
            ScenarioSettings s;
            s.tuned = tuned;
            s.deltaT = {-1, 0, 2};
            s.precipFactor = {1, 0.7};
            if (!months.empty()) s.months = parseMonths(months);
            s.threads = threads;
            const ScenarioOutcome o = runScenarios(site, s);
            ASSERT_EQ(o.scenarios.size(), 6u);
            EXPECT_EQ(o.baseline, 2u);  // ΔT outer, factor inner
            const SeasonFigures& base = o.figures[o.baseline][0];
            EXPECT_EQ(base.r, runR) << "the correlation `run` prints";
            expectSameFigures(base, plain);
            EXPECT_NE(o.figures[5][0].meanGrowth, plain.meanGrowth) << "a scenario that changes something";
        }
}

TEST(Scenario, SharesCountTheLimitingFactorOfEachSeasonDay) {
    // Two years of five days; the season of 1990 is days 2-4, and 1991
    // starts on day 3 without an end found, so it runs to day 5.
    YearlyTable table;
    table.rows.push_back({});
    table.rows.back().year = 1990, table.rows.back().begin = 2, table.rows.back().end = 4;
    table.rows.push_back({});
    table.rows.back().year = 1991, table.rows.back().begin = 3, table.rows.back().end = 0;
    ProtocolColumns days;
    // GrT, Grw, sm (W2 0.3, W3 0.7) per day.
    const double rows[10][3] = {
        {0.1, 0.9, 0.5},  // 1990: outside
        {0.2, 0.9, 0.5},  // temperature
        {0.9, 0.4, 0.2},  // too dry
        {0.9, 0.5, 0.8},  // too wet
        {0.1, 0.1, 0.5},  // outside
        {0.5, 0.5, 0.5},  // 1991: outside
        {0.5, 0.5, 0.5},  // outside
        {1.0, 1.0, 0.5},  // neither lower: no share
        {0.3, 0.9, 0.9},  // temperature
        {0.9, 0.3, 0.5},  // water lower within W2..W3 (partly thawed): no share
    };
    for (int k = 0; k < 10; ++k) {
        days.year.push_back(k < 5 ? 1990 : 1991);
        days.day.push_back(k % 5 + 1);
        for (auto& s : days.series) s.push_back(0);
        days.series[8].back() = rows[k][0];
        days.series[7].back() = rows[k][1];
        days.series[2].back() = rows[k][2];
    }
    const SeasonFigures f = seasonFigures({0, 2, 6}, 0.5, table, days, 0.3, 0.7);
    EXPECT_DOUBLE_EQ(f.meanGrowth, 4);
    EXPECT_DOUBLE_EQ(f.shareTemperature, 2.0 / 6);
    EXPECT_DOUBLE_EQ(f.shareDry, 1.0 / 6);
    EXPECT_DOUBLE_EQ(f.shareWet, 1.0 / 6);
    EXPECT_DOUBLE_EQ(f.seasonStart, 2.5);
    EXPECT_DOUBLE_EQ(f.seasonEnd, 4);     // the year with an end only
    EXPECT_DOUBLE_EQ(f.seasonLength, 3);
    // The index is 0.5 and 1.5: sd sqrt(0.5), and one step of |6 - 2| / 4.
    EXPECT_DOUBLE_EQ(f.indexSd, std::sqrt(0.5));
    EXPECT_DOUBLE_EQ(f.meanSensitivity, 1);
    // All ten days are in January: 4 outside, 2 temperature, 1 dry, 1 wet, 2 other.
    EXPECT_DOUBLE_EQ(f.monthly[1][OutsideSeason], 0.4);
    EXPECT_DOUBLE_EQ(f.monthly[1][OtherInSeason], 0.2);
    EXPECT_DOUBLE_EQ(f.monthly[1][ByTemperature], 0.2);
}

TEST(Scenario, WarmingAColdStandLengthensTheSeasonAndEasesTheTemperatureLimit) {
    // The sample's climate (55° N, a 4.5 °C mean) for a stand held back by
    // cold alone: soil water neither short nor in excess (W1 0, W2 0.1,
    // W3 = W4 = 1) and no heat limb below 30 °C (T3 30, T4 38). Its season
    // opens when a 10-day temperature sum passes Tbeg and closes when the
    // rates fall, so warmer days open it earlier and close it later; growth,
    // the season's sum of daily rates, rises; and more of the season's days
    // pass T2, above which temperature no longer holds the rate down.
    // (With the sample's own set the soil is often above W3: warming dries
    // it and hands the limit to temperature, so that share rises there.)
    const PreparedSite site = prepareSite(sampleInputs(), {});
    ScenarioSettings s;
    s.tuned = {{"P17", 0}, {"P18", 0.1}, {"P19", 1}, {"P5", 1}, {"P3", 30}, {"P4", 38}};
    s.deltaT = {-2, 0, 1, 2, 4};
    const ScenarioOutcome o = runScenarios(site, s);
    EXPECT_GT(o.figures[o.baseline][0].shareTemperature, 0.3) << "a stand limited by temperature";
    EXPECT_LT(o.figures[o.baseline][0].shareDry + o.figures[o.baseline][0].shareWet, 0.05);
    for (std::size_t i = 1; i < o.scenarios.size(); ++i) {
        const SeasonFigures &cooler = o.figures[i - 1][0], &warmer = o.figures[i][0];
        EXPECT_GT(warmer.meanGrowth, cooler.meanGrowth);
        EXPECT_GT(warmer.seasonLength, cooler.seasonLength);
        EXPECT_LT(warmer.seasonStart, cooler.seasonStart);
        EXPECT_LT(warmer.shareTemperature, cooler.shareTemperature);
        EXPECT_LT(warmer.monthly[7][ByTemperature], cooler.monthly[7][ByTemperature]);
    }
}

TEST(Scenario, LessRainAtADrySiteLowersGrowthAndDriesTheSeason) {
    // Merced, California (blue oak, ca664): a Mediterranean summer drought.
    // Less precipitation leaves less water in the root zone, the water
    // response falls below 1 on more days, and growth falls.
    test::TempDir dir;
    ASSERT_EQ(std::system(("gzip -dc '" + DEV + "merced.csv.gz' > '" + dir / "merced.csv'").c_str()), 0);
    SiteOptions options;
    options.firstYear = 1926;
    const PreparedSite site = prepareSite({SAMPLE + "sample.par", dir / "merced.csv", DEV + "ca664.crn", "37.09", "2004"}, options);
    ScenarioSettings s;
    s.precipFactor = {0.6, 0.8, 1};
    const ScenarioOutcome o = runScenarios(site, s);
    ASSERT_EQ(o.baseline, 2u);
    EXPECT_GT(o.figures[2][0].shareDry, 0.5) << "a site limited by drought";
    for (std::size_t i = 1; i < o.scenarios.size(); ++i) {
        const SeasonFigures &drier = o.figures[i - 1][0], &wetter = o.figures[i][0];
        EXPECT_LT(drier.meanGrowth, wetter.meanGrowth);
        EXPECT_GT(drier.shareDry, wetter.shareDry);
    }
}

TEST(Scenario, ADeltaOutsideTheSeasonLeavesItsStartAlone) {
    // The season starts on the first day whose 10-day temperature sum
    // passes Tbeg: it depends on that year's temperatures up to that day
    // alone, which at the sample fall in April to June (the first
    // start is in late April). November and
    // December warmed and wetted change the snowpack carried into the next
    // year, never a day before its start.
    const PreparedSite site = prepareSite(sampleInputs(), {});
    ScenarioSettings s;
    s.deltaT = {0, 3};
    s.precipFactor = {1, 1.5};
    s.months = parseMonths("11-12");
    const ScenarioOutcome o = runScenarios(site, s);
    const SeasonFigures& base = o.figures[o.baseline][0];
    EXPECT_GT(base.seasonStart, 100);
    for (std::size_t i = 0; i < o.scenarios.size(); ++i) {
        EXPECT_EQ(o.figures[i][0].seasonStart, base.seasonStart);
        for (int m = 1; m <= 3; ++m) EXPECT_EQ(o.figures[i][0].monthly[m][OutsideSeason], 1);
    }
    EXPECT_NE(o.figures.back()[0].meanGrowth, base.meanGrowth) << "the delta acted: the next year's snowpack";
}

TEST(Scenario, BadInputIsOneSentenceBeforeAnyRun) {
    const auto message = [](auto&& f) {
        try {
            f();
        } catch (const InputError& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(message([] { checkPrecipitationFactors({1, 0}); }),
              "The precipitation factor 0 must be above 0: it multiplies each day's precipitation");
    EXPECT_EQ(message([] { checkPrecipitationFactors({-0.5}); }),
              "The precipitation factor -0.5 must be above 0: it multiplies each day's precipitation");
    EXPECT_EQ(message([] { parseMonths("6-13"); }), "The month 13 of --months is not a month: months run from 1 to 12");
    EXPECT_EQ(message([] { parseMonths("0"); }), "The month 0 of --months is not a month: months run from 1 to 12");
    EXPECT_EQ(message([] { parseMonths("summer"); }),
              "--months takes a month or a range of months such as 6-8 or 12-2, not \"summer\"");
    EXPECT_EQ(message([] { parseDeltaList({"1", "two"}, "--delta-t"); }),
              "--delta-t takes numbers separated by commas, and \"two\" is not one");
    EXPECT_EQ(message([] { parseEnsemble("P1,Q5\n4,5\n", "sets.csv"); }),
              "The ensemble file \"sets.csv\" names the column \"Q5\", which is not a parameter key (P1 P2 P3 P4 P5 P7 "
              "P8 P9 P10 P11 P13 P14 P15 P16 P17 P18 P19 P21 P22 PC1 P31)");
    EXPECT_EQ(message([] { parseEnsemble("P1,P22\n4\n", "sets.csv"); }),
              "The ensemble file \"sets.csv\", line 2, has 1 values for the 2 parameters of its header");
    // The factor is refused by the run itself too, before any year is read.
    ScenarioSettings s;
    s.precipFactor = {0};
    PreparedSite none;
    EXPECT_THROW(runScenarios(none, s), InputError);
}

TEST(Scenario, MonthsAcrossTheNewYearAndTheirText) {
    const MonthSet winter = parseMonths("12-2");
    EXPECT_TRUE(winter.in[12] && winter.in[1] && winter.in[2] && !winter.in[3] && !winter.in[11]);
    EXPECT_EQ(winter.text(), "12-2");
    EXPECT_EQ(parseMonths("7").text(), "7");
    EXPECT_EQ(parseMonths("1-12").text(), "1-12");
    EXPECT_TRUE(parseMonths("3-2").wholeYear());
}

TEST(Scenario, AnEnsembleGivesABandAroundEveryFigure) {
    const std::vector<TunedValues> sets = parseEnsemble("# two sets\nP1,P22\n5,100\n7,\n", "sets.csv");
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[1], (TunedValues{{"P1", 7}}));  // an empty field keeps the site's value
    const PreparedSite site = prepareSite(sampleInputs(), {});
    ScenarioSettings s;
    s.deltaT = {0, 2};
    s.ensemble = sets;
    s.ensemble.push_back({});  // the site's own set again
    const ScenarioOutcome o = runScenarios(site, s);
    ASSERT_EQ(o.figures[0].size(), 4u);
    expectSameFigures(o.figures[1][0], o.figures[1][3]);
    const std::string table = scenarioTable(o);
    EXPECT_EQ(table.substr(0, table.find('\n')), "delta_t,precip_factor,months,figure,value,sets,low,median,high");
    EXPECT_NE(table.find("\n0,1,1-12,relative_growth,1,3,1,1,1\n"), std::string::npos) << "each set against its own baseline";
    EXPECT_DOUBLE_EQ(quantile({3, 1, 2, std::nan("")}, 0.5), 2);
    EXPECT_DOUBLE_EQ(quantile({1, 2, 3, 4, 5}, 0.05), 1.2);
}

TEST(Scenario, AnEnsembleWithinTheRangesOfACalibration) {
    // T1 fitted with the range 4..6 (three trackbar positions), Tbeg not
    // fitted: every set has T1 among 4, 5, 6, each of them somewhere, and
    // Tbeg at its best.
    const std::string report = R"({"expected_verification_r": 0.4, "parameters": [
        {"key": "P1", "best": 5, "low": 4, "high": 6, "freed": true},
        {"key": "P22", "best": 100, "low": null, "high": null, "freed": false}]})";
    const std::vector<TunedValues> sets = ensembleWithinRanges(report, "fit.json", 60, 3);
    ASSERT_EQ(sets.size(), 60u);
    std::map<double, int> t1;
    for (const TunedValues& set : sets) {
        ASSERT_EQ(set.size(), 2u);
        EXPECT_EQ(set[0].first, "P1");
        ++t1[set[0].second];
        EXPECT_EQ(set[1], (std::pair<std::string, double>{"P22", 100}));
    }
    EXPECT_EQ(t1.size(), 3u);
    EXPECT_TRUE(t1.count(4) && t1.count(5) && t1.count(6));
    EXPECT_EQ(ensembleWithinRanges(report, "fit.json", 60, 3), sets) << "the seed fixes the sets";
    EXPECT_THROW(ensembleWithinRanges("{}", "fit.json", 5, 1), InputError);
    EXPECT_THROW(ensembleWithinRanges("P1,P22\n4,5\n", "fit.json", 5, 1), InputError);
    try {
        ensembleWithinRanges(R"({"parameters": [{"key": "P6", "best": 1}]})", "fit.json", 5, 1);
        FAIL();
    } catch (const InputError& e) {
        EXPECT_EQ(std::string(e.what()).substr(0, 60), "The calibration report \"fit.json\" names \"P6\", which is not a");
    }
}

TEST(ScenarioFigures, OneCellPerScenarioAndBarsThatFillTheMonth) {
    const PreparedSite site = prepareSite(sampleInputs(), {});
    ScenarioSettings s;
    s.deltaT = {0, 2, 4};
    s.precipFactor = {0.6, 1};
    const ScenarioOutcome o = runScenarios(site, s);
    const Figure surface = responseSurfaceFigure(o);
    // A cell per scenario, then the 40 steps of the colour scale; the
    // baseline's cell white.
    ASSERT_EQ(surface.boxes.size(), o.scenarios.size() + 40);
    const Figure::Box& base = surface.boxes[o.baseline];
    EXPECT_EQ(base.fill.r, 255);
    EXPECT_EQ(base.fill.g, 255);
    EXPECT_EQ(base.fill.b, 255);
    // Growth falls with drought at the sample (brown), rises with warmth (green).
    EXPECT_GT(surface.boxes[5].fill.g, surface.boxes[5].fill.r) << "+4 °C, factor 1";
    // Each month's two bars stack to the whole height of the frame.
    EXPECT_EQ(farthestScenario(o), 5u);
    const Figure shift = limitationShiftFigure(o, farthestScenario(o));
    std::map<long, double> heights;  // by the bar's left edge, in 1/1000 mm
    for (const Figure::Box& b : shift.boxes)
        if (b.opacity == 1 && b.y < 80) heights[std::lround(b.x * 1000)] += b.h;
    ASSERT_EQ(heights.size(), 24u) << "two bars a month";
    for (const auto& [x, h] : heights) EXPECT_NEAR(h, 66, 1e-9) << "the bar at " << static_cast<double>(x) / 1000 << " mm";
}

}  // namespace
}  // namespace arbolab
