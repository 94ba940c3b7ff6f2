#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/errors.hpp"
#include "platform/run_state.hpp"
#include "plots/statistics.hpp"
#include "run/growth.hpp"
#include "io/result_tables.hpp"
#include "report/report.hpp"
#include "report/report_figures.hpp"
#include "report/report_page.hpp"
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

// A calibration adds the shading of its periods, RE and CE to the legend,
// and the parameters figure with the unidentifiable ones apart.
TEST(Report, CalibrationShadesItsPeriodsAndDrawsTheParameters) {
    SampleRun run;
    CalibrationResult c;
    c.calibration = {1950, 1955};
    c.verification = YearRange{1956, 1961};
    c.best.calibration.r = 0.9, c.best.verification.r = 0.7, c.best.RE = 0.41, c.best.CE = 0.33;
    c.parameters.push_back({"P1", 1, 6, 7, 6, 7, 5, 9, 1, 35, 0.1, true, true, 0});
    c.parameters.push_back({"P9", 18, 1, 2, 0.002, 0.003, 0.001, 0.0195, 0.001, 0.0195, 0.001, false, true, 0});
    run.in.calibration = &c;
    const std::vector<Figure> figures = reportFigures(run.in, readRunResults(run.in.tableText, run.in.protocolText));
    ASSERT_EQ(figures.size(), 4u);
    EXPECT_EQ(figures[0].boxes.size(), 4u);  // two shadings, two legend boxes
    std::string all;
    for (const Figure::Text& t : figures[0].texts) all += t.text + "\n";
    for (const char* part : {"RE = 0.41", "CE = 0.33", "calibration years 1950\u20131955", "verification years 1956\u20131961"})
        EXPECT_NE(all.find(part), std::string::npos) << part << " in\n" << all;
    std::string params;
    for (const Figure::Text& t : figures[3].texts) params += t.text + "\n";
    EXPECT_LT(params.find("P1"), params.find("Not identifiable"));
    EXPECT_GT(params.find("P9"), params.find("Not identifiable"));
}

// The page names every input and figure, and says when there are no gaps.
TEST(Report, PageNamesEveryInputAndFigure) {
    SampleRun run;
    run.in.gaps = {"year 1955 is missing from the climate record"};
    const std::string html = reportHtml(run.in, {{"chronology", "<?xml version=\"1.0\"?><svg>c</svg>"}, {"seasons", "<svg>s</svg>"}});
    for (const std::string& part : {run.in.inputs.parameters, run.in.inputs.climate, run.in.inputs.chronology,
                                    run.in.tablePath, run.in.protocolPath, std::string("chronology.svg"),
                                    std::string("seasons.pdf"), std::string("<svg>c</svg>"), std::string("year 1955 is missing")})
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
