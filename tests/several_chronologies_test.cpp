// One parameter set fitted to several chronologies of a site: a chronology
// given twice fits as once, the order does not matter, a run gives each
// chronology the r a run on it alone gives, and a chronology that lacks the
// period's years is refused in one sentence before any search.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>

#include "api/arbolab.hpp"
#include "calibrate/calibration.hpp"
#include "calibrate/objective.hpp"
#include "calibrate/site_run.hpp"
#include "calibrate/site_settings.hpp"
#include "platform/errors.hpp"
#include "test_support.hpp"

using namespace arbolab;
using namespace arbolab::test;

namespace {

const std::string SAMPLE = std::string(ARBOLAB_SOURCE) + "/data/sample/";

// The sample chronology's years from `first` to `last`, but `hole`, each
// index moved by `f` (a neighbour's chronology: the same climate, its own noise).
std::string chronologyText(double (*f)(int, double), int first = 0, int last = 9999, int hole = 0) {
    std::istringstream in(readText(SAMPLE + "sample.crn"));
    std::string out;
    int year = 0;
    double index = 0;
    char line[64];
    while (in >> year >> index)
        if (year >= first && year <= last && year != hole) {
            std::snprintf(line, sizeof line, "%d %.3f\n", year, f(year, index));
            out += line;
        }
    return out;
}
double same(int, double x) { return x; }
double neighbour(int year, double x) { return 0.6 * x + 0.4 + 0.25 * std::sin(1.7 * year); }

PreparedSite siteWith(const std::string& chronology, const std::vector<std::string>& others = {}) {
    PreparedSite site = prepareSite({SAMPLE + "sample.par", SAMPLE + "site1950.cli", chronology, "55.0", "1999"}, {});
    for (const std::string& o : others) site.otherChronologies.push_back(loadOtherChronology(o, {}));
    return site;
}

CalibrationSettings settings() {
    CalibrationSettings s;
    s.freeKeys = {"P1", "P3", "P14", "P22"};
    s.method = "full";
    s.folds = 2;
    s.budget = 300;
    s.seed = 7;
    s.threads = 2;
    return s;
}

SiteRun runOf(const std::string& chronology, const std::vector<std::string>& more, RunState& st) {
    SiteRunRequest q;
    q.inputs = {SAMPLE + "sample.par", SAMPLE + "site1950.cli", chronology, "55.0", "1999"};
    q.moreChronologies = more;
    q.writeFiles = false;
    return runSite(q, st);
}

}  // namespace

TEST(SeveralChronologies, TheirRAreCombinedAsTheMeanFisherZ) {
    // By hand: exp(2 mean z) = sqrt((1.5 / 0.5) (1.8 / 0.2)) = sqrt(27), and
    // r = (exp(2z) - 1) / (exp(2z) + 1).
    EXPECT_NEAR(Objective::combinedR({0.5, 0.8}), (std::sqrt(27.0) - 1) / (std::sqrt(27.0) + 1), 1e-15);
    EXPECT_NEAR(Objective::combinedR({0.5, -0.5}), 0.0, 1e-15);  // a set growing against one chronology gains nothing
    EXPECT_EQ(Objective::combinedR({0.37, 0.37, 0.37}), 0.37);   // the same r, to the last bit
    EXPECT_EQ(Objective::combinedR({0.37}), 0.37);
    EXPECT_TRUE(std::isnan(Objective::combinedR({0.4, std::nan("")})));
    EXPECT_NEAR(Objective::combinedR({1.0, 0.0}), std::tanh(std::atanh(1 - 1e-12) / 2), 1e-12);  // |r| = 1 stays finite
}

TEST(SeveralChronologies, AChronologyGivenTwiceFitsTheSameSetAsOnce) {
    TempDir dir;
    const std::string copy = dir / "copy.crn";
    writeText(copy, chronologyText(same));
    const CalibrationResult one = calibrate(siteWith(SAMPLE + "sample.crn"), settings());
    const CalibrationResult two = calibrate(siteWith(SAMPLE + "sample.crn", {copy}), settings());
    EXPECT_EQ(two.bestTuned, one.bestTuned);
    EXPECT_EQ(two.best.calibration.r, one.best.calibration.r);
    EXPECT_EQ(two.expectedVerificationR, one.expectedVerificationR);
    EXPECT_EQ(two.keptStart, one.keptStart);
    EXPECT_TRUE(one.chronologies.empty());  // one chronology: no table of them
    ASSERT_EQ(two.chronologies.size(), 2u);
    for (const ChronologyFit& c : two.chronologies) {
        EXPECT_EQ(c.calibrationR, one.best.calibration.r);  // the lockstep scoring is the plain run's r
        EXPECT_EQ(c.verificationR, one.best.verification.r);
        EXPECT_EQ(c.startR, one.start.calibration.r);
    }
    EXPECT_EQ(two.chronologies[1].path, copy);
    EXPECT_EQ(two.combinedCalibrationR, one.best.calibration.r);
    EXPECT_NE(calibrationSummary(two).find("2 chronologies fitted with one set"), std::string::npos);
}

TEST(SeveralChronologies, TwoChronologiesFitTheSameSetInEitherOrder) {
    TempDir dir;
    const std::string a = dir / "a.crn", b = dir / "b.crn";
    writeText(a, chronologyText(same));
    writeText(b, chronologyText(neighbour));
    const CalibrationResult ab = calibrate(siteWith(a, {b}), settings());
    const CalibrationResult ba = calibrate(siteWith(b, {a}), settings());
    EXPECT_EQ(ab.bestTuned, ba.bestTuned);
    EXPECT_EQ(ab.combinedCalibrationR, ba.combinedCalibrationR);
    ASSERT_EQ(ab.chronologies.size(), 2u);
    ASSERT_EQ(ba.chronologies.size(), 2u);
    EXPECT_EQ(ab.chronologies[0].calibrationR, ba.chronologies[1].calibrationR);
    EXPECT_EQ(ab.chronologies[1].calibrationR, ba.chronologies[0].calibrationR);
    EXPECT_NE(ab.chronologies[0].calibrationR, ab.chronologies[1].calibrationR);  // two chronologies, two r
    EXPECT_NEAR(ab.combinedCalibrationR, Objective::combinedR({ab.chronologies[0].calibrationR, ab.chronologies[1].calibrationR}), 1e-15);
}

TEST(SeveralChronologies, ARunGivesEachChronologyItsOwnR) {
    TempDir dir;
    const std::string b = dir / "b.crn";
    writeText(b, chronologyText(neighbour));
    RunState alone, beside, both;
    const SiteRun a = runOf(SAMPLE + "sample.crn", {}, alone);
    const SiteRun onB = runOf(b, {}, beside);
    const SiteRun two = runOf(SAMPLE + "sample.crn", {b}, both);
    EXPECT_TRUE(a.chronologies.empty());
    ASSERT_EQ(two.chronologies.size(), 2u);
    EXPECT_EQ(two.chronologies[0].r, alone.C_COEF);
    EXPECT_EQ(two.chronologies[0].synch, alone.SYNCH);
    EXPECT_EQ(two.chronologies[1].r, beside.C_COEF);
    EXPECT_EQ(two.chronologies[1].synch, beside.SYNCH);
    EXPECT_EQ(two.chronologies[1].path, b);
    EXPECT_EQ(both.C_COEF, alone.C_COEF);  // the run's own figures stay the first chronology's
    EXPECT_NE(alone.C_COEF, beside.C_COEF);

    // The facade (and so R and Python) takes them as one text, paths separated by ';'.
    api::Site site;
    site.parameters = SAMPLE + "sample.par";
    site.climate = SAMPLE + "site1950.cli";
    site.chronology = SAMPLE + "sample.crn; " + b;
    site.latitude = "55.0";
    site.endYear = "1999";
    const api::RunResult facade = api::run(site);
    ASSERT_EQ(facade.chronologies.size(), 2u);
    EXPECT_EQ(facade.r, alone.C_COEF);
    EXPECT_EQ(facade.chronologies[1].chronology, b);
    EXPECT_EQ(facade.chronologies[1].r, beside.C_COEF);
    EXPECT_EQ(facade.chronologies[1].synchronicity, beside.SYNCH);
}

TEST(SeveralChronologies, AChronologyWithoutThePeriodsYearsIsOneSentence) {
    TempDir dir;
    struct Case {
        const char* name;
        std::string text;
        const char* said;
    } cases[] = {
        {"early.crn", "1900 1.0\n1901 1.1\n1940 0.9\n", "does not overlap the period 1950 to 1999: it covers 1900 to 1940"},
        {"empty.crn", "", "does not overlap the period 1950 to 1999: it holds no year"},
        {"late.crn", "2005 1.0\n2006 0.9\n", "does not overlap the period 1950 to 1999: it covers 2005 to 2006"},
        {"holed.crn", chronologyText(same, 0, 9999, 1960), "has no value for 1960, a year of the period 1950 to 1999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / c.name;
        writeText(path, c.text);
        RunState st;
        try {
            (void)runOf(SAMPLE + "sample.crn", {path}, st);
            ADD_FAILURE() << "the run took it";
        } catch (const InputError& e) {
            EXPECT_NE(std::string(e.what()).find("The chronology \"" + path + "\" " + c.said), std::string::npos) << e.what();
            EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos);
        }
        bool searched = false;
        try {
            (void)calibrate(siteWith(SAMPLE + "sample.crn", {path}), settings(), nullptr,
                            [&](const CalibrationProgress& p) { searched = searched || p.runs > 0; });
            ADD_FAILURE() << "the calibration took it";
        } catch (const InputError& e) {
            EXPECT_NE(std::string(e.what()).find(c.said), std::string::npos) << e.what();
        }
        EXPECT_FALSE(searched);
    }
}

TEST(SeveralChronologies, TheFrontDoorSplitsTheListAtSemicolons) {
    SiteSettings s;
    s.parameters = "p.par";
    s.climate = "c.csv";
    s.latitude = "50";
    s.end_year = "1999";
    s.chronology = "my stand, north.crn";  // one path: taken whole, blanks and commas too
    SiteRunRequest r = requestOf(s);
    EXPECT_EQ(r.inputs.chronology, "my stand, north.crn");
    EXPECT_TRUE(r.moreChronologies.empty());
    s.chronology = " a.crn ;; b one.rwl; c.csv ";
    r = requestOf(s);
    EXPECT_EQ(r.inputs.chronology, "a.crn");
    EXPECT_EQ(r.moreChronologies, (std::vector<std::string>{"b one.rwl", "c.csv"}));
    s.chronology = " ; ";
    EXPECT_THROW((void)requestOf(s), SettingError);
}
