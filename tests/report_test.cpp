#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/errors.hpp"
#include "platform/run_state.hpp"
#include "plots/statistics.hpp"
#include "run/growth.hpp"
#include "run/provenance.hpp"
#include "run/site_inputs.hpp"
#include "io/result_tables.hpp"
#include "report/report.hpp"
#include "report/report_figures.hpp"
#include "report/report_page.hpp"
#include "report/seasons.hpp"
#include "model/daily_protocol.hpp"
#include "platform/number_text.hpp"
#include "run/sample_generator.hpp"
#include "test_support.hpp"

using namespace arbolab;
using namespace arbolab::test;

namespace {

struct SampleRun {
    TempDir dir;
    RunState st;
    GrowthFiles files;
    ReportInputs in;
    SampleRun() {
        SampleOptions o;
        o.years = 12;
        writeSampleData(dir.path(), o);
        files = GROWTH(st, dir / "sample.par", dir / "site1950.cli", dir / "sample.crn", "55.0", "1961");
        CORRELATION(st, st.NUM, st.GR_MIDDLE, st.GR_INI, st.C_COEF);
        SYNCHRONICITY(st, st.NUM, st.GR_MIDDLE, st.GR_INI, st.SYNCH);
        in.inputs = {dir / "sample.par", dir / "site1950.cli", dir / "sample.crn", "55.0", "1961"};
        in.r = st.C_COEF;
        in.synch = st.SYNCH;
        in.tablePath = files.resultFile;
        in.protocolPath = files.protocolFile;
        in.tableText = readText(files.resultFile);
        in.protocolText = readText(files.protocolFile);
        in.w2 = st.P18_TB;
        in.w3 = st.P19_TB;
    }
};

}  // namespace

// The figures show the result files' numbers: the table read back holds the
// run's years and values, and the chronology figure's simulated line is a
// linear image of the table's model column (its points in the table's order).
TEST(Report, FiguresAreDrawnFromTheResultFiles) {
    SampleRun run;
    const RunResults res = readRunResults(run.in.tableText, run.in.protocolText);
    ASSERT_EQ(res.years.size(), 12u);
    ASSERT_EQ(res.days.size(), 12u);
    EXPECT_EQ(res.days[2].water.size(), 366u);  // 1952
    for (std::size_t i = 0; i < res.years.size(); ++i) {
        EXPECT_EQ(res.years[i].year, run.st.YEARS_ARRAY[static_cast<int>(i) + 1]);
        EXPECT_NEAR(res.years[i].model, run.st.ANOTHER_GR_MIDDLE[static_cast<int>(i) + 1], 5e-5);
    }
    const std::vector<Figure> figures = reportFigures(run.in, res);
    ASSERT_EQ(figures.size(), 3u);  // no calibration: no parameters figure
    EXPECT_EQ(figures[0].name, "chronology");
    std::vector<const Figure::Line*> series;
    for (const Figure::Line& l : figures[0].lines)
        if (l.points.size() == res.years.size()) series.push_back(&l);
    ASSERT_EQ(series.size(), 2u);  // observed, simulated
    const Points& p = series[1]->points;
    const double scale = (p[1].second - p[0].second) / (res.years[1].model - res.years[0].model);
    EXPECT_LT(scale, 0);  // up is larger
    for (std::size_t i = 0; i < p.size(); ++i)
        EXPECT_NEAR(p[i].second - p[0].second, scale * (res.years[i].model - res.years[0].model), 1e-9) << i;
    bool legend = false;
    for (const Figure::Text& t : figures[0].texts) legend = legend || t.text.find("r = " + fixed(run.st.C_COEF, 0, 3)) != std::string::npos;
    EXPECT_TRUE(legend);
}

// A calibration adds the shading of its periods, each period's r with n
// and p, RE and CE; the scatter marks calibration and verification years
// apart; the parameters figure gives name and unit beside each key, marks
// the start values, and sets the unidentifiable ones apart. No figure draws
// its title: the page sets it.
TEST(Report, CalibrationShadesItsPeriodsAndDrawsTheParameters) {
    SampleRun run;
    CalibrationResult c;
    c.calibration = {1950, 1955};
    c.verification = YearRange{1956, 1961};
    c.best.calibration.r = 0.9, c.best.verification.r = 0.7, c.best.RE = 0.41, c.best.CE = 0.33;
    c.best.calibration.years = c.best.verification.years = 6;
    c.calibrationN = 6;
    c.parameters.push_back({"P1", 1, 6, 7, 6, 7, 5, 9, 1, 35, 0.1, true, true, 0});
    c.parameters.push_back({"P9", 18, 1, 2, 0.002, 0.003, 0.001, 0.0195, 0.001, 0.0195, 0.001, false, true, 0});
    run.in.calibration = &c;
    const std::vector<Figure> figures = reportFigures(run.in, readRunResults(run.in.tableText, run.in.protocolText));
    ASSERT_EQ(figures.size(), 4u);
    EXPECT_EQ(figures[0].boxes.size(), 4u);  // two shadings, two legend boxes
    auto texts = [&](std::size_t k) {
        std::string all;
        for (const Figure::Text& t : figures[k].texts) all += t.text + "\n";
        return all;
    };
    // r = 0.9 over 6 years: t = 4.13 on 4 degrees of freedom, two-sided p between 0.01 and 0.02.
    for (const char* part : {"RE = 0.41", "CE = 0.33", "calibration 1950\u20131955: r = 0.900 (n = 6, p = 0.01",
                             "verification 1956\u20131961: r = 0.700 (n = 6, p = 0.1", "all years: r = ", "(n = 12, p"})
        EXPECT_NE(texts(0).find(part), std::string::npos) << part << " in\n" << texts(0);
    int filled = 0, open = 0;
    for (const Figure::Dot& d : figures[1].dots) (d.hollow ? open : filled) += 1;
    EXPECT_EQ(filled, 6 + 1);  // the calibration years and the legend's mark
    EXPECT_EQ(open, 6 + 1);
    EXPECT_NE(texts(1).find("critical r at 5 %: 0.576"), std::string::npos) << texts(1);  // n = 12, df 10: 0.576
    const std::string params = texts(3);
    EXPECT_LT(params.find("P1"), params.find("Not identifiable"));
    EXPECT_GT(params.find("P9"), params.find("Not identifiable"));
    EXPECT_NE(params.find("Min temperature T1 (\u00b0C)"), std::string::npos) << params;
    EXPECT_NE(params.find("Second coefficient of soil melting Sm2 (1/mm)"), std::string::npos) << params;
    EXPECT_EQ(params.find("trackbar"), std::string::npos);
    open = 0;
    for (const Figure::Dot& d : figures[3].dots) open += d.hollow;
    EXPECT_EQ(open, 2 + 1);  // each start value and the legend's mark
    for (const Figure& f : figures) {
        EXPECT_FALSE(f.title.empty() || f.caption.empty()) << f.name;
        for (const Figure::Text& t : f.texts) EXPECT_NE(t.text, f.title) << f.name;
    }
}

// The chronology's sample depth beneath it, red where the signal at that
// depth is weak: with rbar 0.5, EPS = n rbar / (1 + (n - 1) rbar) is 0.833
// for 5 series and 0.857 for 6, so depths 2 to 5 fall below 0.85.
TEST(Report, SampleDepthBeneathTheChronology) {
    SampleRun run;
    for (int k = 0; k < 14; ++k) {  // 1949..1962: two years outside the run's
        run.in.depthYears.push_back(1949 + k);
        run.in.depth.push_back(k + 1);
    }
    run.in.rbar = 0.5;
    const std::vector<Figure> figures = reportFigures(run.in, readRunResults(run.in.tableText, run.in.protocolText));
    int weak = 0, strong = 0;
    for (const Figure::Box& b : figures[0].boxes) {
        weak += b.fill.r == 200 && b.fill.g == 60;
        strong += b.fill.r == 150 && b.fill.g == 150;
    }
    EXPECT_EQ(weak, 4);    // 1950..1953: 2 to 5 series
    EXPECT_EQ(strong, 8);  // 1954..1961
}

// The page names every input and figure, sets each figure's title and
// caption beside it, and says when there are no gaps.
TEST(Report, PageNamesEveryInputAndFigure) {
    SampleRun run;
    run.in.gaps = {"year 1955 is missing from the climate record"};
    const RunResults res = readRunResults(run.in.tableText, run.in.protocolText);
    const std::string html = reportHtml(run.in, res,
                                        {{"chronology", "Index over the years", "What it shows.", "<?xml version=\"1.0\"?><svg>c</svg>"},
                                         {"seasons", "Seasons", "Rates.", "<svg>s</svg>"}},
                                        {"site 1950 - 1961.dat", "site rate 1950 - 1961.dat"});
    for (const std::string& part : {run.in.tablePath, run.in.protocolPath, std::string("chronology.svg"),
                                    std::string("seasons.pdf"), std::string("<svg>c</svg>"), std::string("year 1955 is missing"),
                                    std::string("Figure 1. Index over the years"), std::string("Figure 2. Seasons"),
                                    std::string("What it shows."), std::string("href=\"site%20rate%201950%20-%201961.dat\"")})
        EXPECT_NE(html.find(part), std::string::npos) << part;
    EXPECT_EQ(html.find("<?xml"), std::string::npos);  // the figures inline, without their prolog
}

TEST(Report, ResultFilesNotAsARunWritesThemAreRefused) {
    SampleRun run;
    std::string table = run.in.tableText;
    table.replace(table.find("1951"), 4, "19x1");
    EXPECT_THROW(readRunResults(table, run.in.protocolText), InputError);
    EXPECT_THROW(readRunResults(run.in.tableText, "year t\n1950 1 2 3\n"), InputError);
    EXPECT_THROW(readRunResults("title\nheader\n", run.in.protocolText), InputError);
}

// A run whose transpiration outgrows its 6-character field (C3 at 0.5 per
// degree): every protocol line still has its 15 columns at blanks, as any
// reader that splits at blanks needs, and the report reads it back with the
// values of the run.
TEST(Report, ValuesWiderThanTheirFieldKeepTheirColumns) {
    SampleRun run;
    RunState st;
    st.P15_TB = 0.5;
    st.P15_TB_L = true;
    const GrowthFiles files = GROWTH(st, run.dir / "sample.par", run.dir / "site1950.cli", run.dir / "sample.crn", "55.0", "1961");
    const std::string protocol = readText(files.protocolFile);
    std::size_t wide = 0, lines = 0, at = protocol.find("\r\n") + 2;
    while (at < protocol.size()) {
        const std::size_t end = protocol.find("\r\n", at);
        const std::string line = protocol.substr(at, end - at);
        std::istringstream words(line);
        std::vector<std::string> w{std::istream_iterator<std::string>(words), {}};
        ASSERT_EQ(w.size(), 15u) << line;
        for (const std::string& token : w) ASSERT_TRUE(parseRealToken(token)) << token << " in " << line;
        wide += line.size() > 114;
        ++lines;
        at = end + 2;
    }
    EXPECT_GT(wide, 100u) << "no value outgrew its field: the case tests nothing";
    const RunResults res = readRunResults(readText(files.resultFile), protocol);
    ASSERT_EQ(res.days.size(), 12u);
    // The rates read from the shifted lines are the run's: their sums over
    // the years over NUM + 1 are the run's GRW and GRT, to the rounding of
    // the protocol's 4 and 2 decimals.
    for (int d = 1; d <= 365; ++d) {
        double water = 0, temperature = 0;
        for (const YearDays& y : res.days) {
            water += y.water[static_cast<std::size_t>(d - 1)];
            temperature += y.temperature[static_cast<std::size_t>(d - 1)];
        }
        EXPECT_NEAR(water / (st.NUM + 1), st.GRW[d], 12 * 0.00005 / 13 + 1e-12) << d;
        EXPECT_NEAR(temperature / (st.NUM + 1), st.GRT[d], 12 * 0.005 / 13 + 1e-12) << d;
    }
}

// Files of earlier versions wrote a wider value with no blank before it:
// the report reads those too, each field ending after its decimals; the
// yearly table likewise.
TEST(Report, ReadsColumnsThatRanTogether) {
    const std::string table = "              Calculation from 1990 to 1991\r\n"
                              "  year  model    crn     NMOD    NCRN    Tmin  \t BG1     EG1    BG2   EG2   Tem1   Tem2      Gr\r\n"
                              "  199012345.6789  0.9000  1.0000 -1.0000   100     120     250     0     0   55.00  130.00    0.25\r\n"
                              "  1991  0.8000  1.1000 -1.0000  1.0000   101     121     251     0     0-1234.56-12345.67    0.30\r\n";
    const std::string protocol = std::string(PROTOCOL_HEADER) + "\r\n" +
                                 "1990   1     5.00    0.00   0.300    0.001126.60    0.00  0.1000   0.2500     0.75   0.50"
                                 "   12.00-12345.60       120\r\n";
    const RunResults res = readRunResults(table, protocol);
    ASSERT_EQ(res.years.size(), 2u);
    EXPECT_EQ(res.years[0].year, 1990);
    EXPECT_EQ(res.years[0].model, 12345.6789);
    EXPECT_EQ(res.years[0].crn, 0.9);
    EXPECT_EQ(res.years[1].temTmin, -1234.56);
    EXPECT_EQ(res.years[1].temTbeg, -12345.67);
    EXPECT_EQ(res.years[1].rate, 0.3);
    ASSERT_EQ(res.days.size(), 1u);
    EXPECT_EQ(res.days[0].water, std::vector<double>{0.25});
    EXPECT_EQ(res.days[0].temperature, std::vector<double>{0.75});

    // Written again now: the same numbers, each column with a blank before it.
    YearlyTable written{1990, 1991, res.years};
    const std::string text = yearlyTableText(written);
    EXPECT_NE(text.find("  1990 12345.6789  0.9000"), std::string::npos) << text;
    EXPECT_NE(text.find("     0 -1234.56 -12345.67    0.30"), std::string::npos) << text;
    const RunResults again = readRunResults(text, protocol);
    EXPECT_EQ(again.years[1].temTbeg, -12345.67);
}

// What limits a day, worked by hand with W2 = 0.3 and W3 = 0.6: the lower
// rate, and for the soil water the limb of the response its moisture is on
// (the protocol's moisture has 3 decimals: 0.300 may lie just below W2).
TEST(Seasons, EachDayItsLimitTheSoilTooDryOrTooWet) {
    const std::tuple<double, double, double, Limit> days[] = {
        {0.5, 0.2, 0.25, Limit::Temperature}, {0.2, 0.9, 0.20, Limit::TooDry}, {0.4, 1.0, 0.85, Limit::TooWet},
        {0.999, 1.0, 0.300, Limit::TooDry},   {0.7, 1.0, 0.45, Limit::Frozen}, {1.0, 1.0, 0.5, Limit::None},
        {0.3, 0.8, 0.7, Limit::TooWet},       {0.3, 0.1, 0.7, Limit::Temperature}, {0.0, 0.0, 0.8, Limit::None},
        {0.9, 1.0, 0.600, Limit::TooWet}};
    for (const auto& [water, temperature, moisture, limit] : days)
        EXPECT_EQ(dayLimit(water, temperature, moisture, 0.3, 0.6, 0.0005), limit) << water << " " << temperature << " " << moisture;
}

// Two years of eight days: 1990 grows from day 3 to 6 with the days above;
// 1991 has no growth start, its end field 14 (the model's search for an end
// from day 14) and no growth. The season counts 1990's days 3-6 alone; the
// figure draws no end tick for 1991; the soil water is split in the
// figure, the CSV and the summary.
TEST(Seasons, SplitWaterLimitAndNoSeasonWithoutAStart) {
    RunResults res;
    res.years = {{1990, 1.2, 1.0, 0.7, -0.7, 2, 3, 6, 0, 0, 0, 0, 0}, {1991, 0.8, 1.0, -0.7, 0.7, 0, 0, 14, 0, 0, 0, 0, 0}};
    res.days = {{1990, {0.5, 0.2, 0.4, 0.999, 0.7, 1.0, 0.3, 0.3}, {0.2, 0.9, 1.0, 1.0, 1.0, 1.0, 0.8, 0.1},
                 {0.25, 0.20, 0.85, 0.300, 0.45, 0.5, 0.7, 0.7}},
                {1991, std::vector<double>(8, 0.0), std::vector<double>(8, 0.0), std::vector<double>(8, 0.8)}};
    const SeasonLimits l = seasonLimits(res, 0.3, 0.6);
    EXPECT_EQ(l.seasonDays, 4);
    EXPECT_EQ(l.temperature, 0);
    EXPECT_EQ(l.tooDry, 1);
    EXPECT_EQ(l.tooWet, 1);
    EXPECT_EQ(l.frozen, 1);
    EXPECT_EQ(l.yearsWithoutStart, std::vector<int>{1991});
    const std::string summary = seasonSummary(l, 0.3, 0.6);
    for (const char* part : {"Over the 4 days of the growth seasons", "by temperature on 0.0 %",
                             "by soil too dry (moisture below W2 = 0.3) on 25.0 %", "by soil too wet (above W3 = 0.6) on 25.0 %",
                             "by frozen soil (a root zone not yet thawed) on 25.0 %", "1 year has no growth start and no season: 1991."})
        EXPECT_NE(summary.find(part), std::string::npos) << part << "\n" << summary;

    const std::string csv = seasonsCsv(seasonDays(res, 0.3, 0.6));
    EXPECT_EQ(csv.substr(0, csv.find("\r\n")),
              "day,temperature_mean,temperature_p10,temperature_p90,water_mean,water_p10,water_p90,"
              "share_temperature,share_too_dry,share_too_wet,share_frozen_soil");
    // Day 2: temperature 0.9 and 0, water 0.2 and 0; 1990 too dry, 1991 neither.
    EXPECT_NE(csv.find("\r\n2,0.4500,0.0900,0.8100,0.1000,0.0200,0.1800,0.0000,0.5000,0.0000,0.0000\r\n"), std::string::npos) << csv;
    EXPECT_NE(csv.find("\r\n3,0.5000,0.1000,0.9000,0.2000,0.0400,0.3600,0.0000,0.0000,0.5000,0.0000\r\n"), std::string::npos) << csv;
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 9);

    ReportInputs in;
    in.w2 = 0.3;
    in.w3 = 0.6;
    in.year = 1991;
    const std::vector<Figure> figures = reportFigures(in, res);
    const Figure& seasons = figures[2];
    ASSERT_EQ(seasons.name, "seasons");
    int ends = 0, wet = 0;
    for (const Figure::Line& line : seasons.lines) {
        ends += line.colour.r == 128 && line.colour.g == 0 && line.colour.b == 0;  // the legend's and 1990's
        wet += line.colour.r == 120 && line.colour.g == 60 && line.colour.b == 170;
    }
    EXPECT_EQ(ends, 2);
    EXPECT_EQ(wet, 2);  // its legend and its share in (c)
    EXPECT_NE(seasons.caption.find("too wet above W3 = 0.6"), std::string::npos);
    EXPECT_NE(seasons.caption.find("which has no growth start"), std::string::npos);
    in.w3 = std::numeric_limits<double>::quiet_NaN();
    EXPECT_THROW(reportFigures(in, res), InputError);
}

// The chronology beside the one compared (the residual beside the
// standard) is drawn in grey over the run's years, said in the legend, and
// an RCS's regional curve gets a panel of its own, by cambial age.
TEST(Report, SideBySideChronologyAndRegionalCurve) {
    SampleRun run;
    for (int year = 1940; year <= 1970; ++year) {  // wider than the run's 1950-1961
        run.in.sideBySide.years.push_back(year);
        run.in.sideBySide.index.push_back(1 + 0.01 * (year - 1950));
    }
    run.in.observedKind = "standard, RCS";
    run.in.regionalCurve = {3, 2.5, 2.1, 1.8, 1.6};
    const std::vector<Figure> figures = reportFigures(run.in, readRunResults(run.in.tableText, run.in.protocolText));
    const Figure& f = figures[0];
    int grey12 = 0, curve5 = 0;
    for (const Figure::Line& l : f.lines) {
        grey12 += l.points.size() == 12 && l.colour.r == 150 && l.colour.g == 150;
        curve5 += l.points.size() == 5;
    }
    EXPECT_EQ(grey12, 1);
    EXPECT_EQ(curve5, 1);
    std::string all;
    for (const Figure::Text& t : f.texts) all += t.text + "\n";
    EXPECT_NE(all.find("residual chronology of the same ring widths, not compared; the observed one: standard, RCS"), std::string::npos) << all;
    EXPECT_NE(all.find("cambial age (years)"), std::string::npos) << all;
    EXPECT_NE(f.caption.find("regional curve"), std::string::npos);
}

// The inputs table names the units a climate record was read in: a CSV read
// in °F and inches must not be called mm and °C.
TEST(Report, ClimateUnitsAsTheRecordWasRead) {
    const struct {
        const char* kind;
        ClimateUnits said;
        const char* units;
    } cases[] = {
        {"climate CSV", ClimateUnits::Standard, "inches and °F (--climate-units standard)"},
        {"climate CSV", ClimateUnits::Metric, "mm and °C (--climate-units metric)"},
        {"climate CSV", ClimateUnits::Unstated, "mm and °C"},
        {"long-format climate CSV", ClimateUnits::Standard, "inches and °F (--climate-units standard)"},
        {"NOAA Climate Data Online daily CSV", ClimateUnits::Standard, "inches and °F (--climate-units standard)"},
        {"GHCN-Daily station CSV", ClimateUnits::Unstated, "tenths of mm and of °C (by the form)"},
    };
    for (const auto& c : cases) {
        PreparedSite site;
        site.record = ClimateRecord{};
        site.climateKind = c.kind;
        site.reading.climateUnits = c.said;
        const Provenance p = provenanceOf(site, Invocation{});
        ASSERT_EQ(p.files.size(), 3u);
        EXPECT_EQ(p.files[1].units, c.units) << c.kind;
    }
}

// A posterior's index is shaded behind the curves: its two 90 % bands and
// its dashed mean, in the chronology's units (its z values put back on the
// chronology's mean and deviation over the calibration years).
TEST(Report, PosteriorBandsAreShadedOnTheChronologysScale) {
    SampleRun run;
    CalibrationResult c;
    c.calibration = {1950, 1955};
    c.verification = YearRange{1956, 1961};
    c.best.calibration.years = c.best.verification.years = 6;
    c.predictive.draws = 200;
    c.predictive.calibrationR = 0.8, c.predictive.verificationR = 0.6;
    for (int year = 1950; year <= 1961; ++year)
        c.predictive.years.push_back({year, 0.2, 0.0, -0.5, 0.5, -1.0, 1.0, NAN, year <= 1955, year > 1955});
    run.in.calibration = &c;
    const RunResults res = readRunResults(run.in.tableText, run.in.protocolText);
    const Figure f = reportFigures(run.in, res)[0];
    double mean = 0, ss = 0;
    for (int i = 0; i < 6; ++i) mean += res.years[static_cast<std::size_t>(i)].crn / 6;
    for (int i = 0; i < 6; ++i) ss += std::pow(res.years[static_cast<std::size_t>(i)].crn - mean, 2);
    const double sd = std::sqrt(ss / 5);
    // The observed line gives the figure's vertical scale.
    const Points* observed = nullptr;
    const Figure::Line* dashed = nullptr;
    for (const Figure::Line& l : f.lines) {
        if (l.points.size() == 12 && !l.dashed && !observed) observed = &l.points;
        if (l.points.size() == 12 && l.dashed) dashed = &l;
    }
    ASSERT_TRUE(observed && dashed);
    const double b = ((*observed)[1].second - (*observed)[0].second) / (res.years[1].crn - res.years[0].crn);
    const double a = (*observed)[0].second - b * res.years[0].crn;
    for (const auto& [x, y] : dashed->points) EXPECT_NEAR(y, a + b * mean, 1e-9);
    ASSERT_EQ(f.areas.size(), 2u);  // the predictive band, then the mean's over it
    EXPECT_LT(f.areas[0].opacity, f.areas[1].opacity);
    ASSERT_EQ(f.areas[0].outline.size(), 24u);
    EXPECT_NEAR(f.areas[0].outline.front().second, a + b * (mean + sd), 1e-9);
    EXPECT_NEAR(f.areas[0].outline.back().second, a + b * (mean - sd), 1e-9);
    EXPECT_NEAR(f.areas[1].outline.front().second, a + b * (mean + 0.5 * sd), 1e-9);
    std::string texts;
    for (const Figure::Text& t : f.texts) texts += t.text + "\n";
    EXPECT_NE(texts.find("predictive mean, r = 0.800 calibration, 0.600 verification"), std::string::npos) << texts;
    EXPECT_NE(f.caption.find("200 draws"), std::string::npos);
}

// The report says how the station's temperatures were moved to the stand,
// naming where the stand's elevation came from.
TEST(Report, TheStandsClimateNamesTheMetadatasElevation) {
    SampleRun run;
    writeText(run.dir / "sample-crn-noaa.txt", "#   Elevation_m: 1500\n");
    SiteOptions o;
    o.stationElevation = 250;
    run.in.provenance = provenanceOf(prepareSite(run.in.inputs, o), Invocation{});
    const std::string html = reportHtml(run.in, readRunResults(run.in.tableText, run.in.protocolText), {}, {});
    const std::size_t row = html.find("<td>stand's climate</td><td>temperature offset P27 -8.125 °C: the stand at 1500 m (from the chronology's metadata)");
    EXPECT_NE(row, std::string::npos) << html;
}
