// The calibration on the synthetic sample, whose chronology was made from
// truth.par: bit-identical to a run, repeatable, finding the truth where
// the data hold it, and refusing bad settings before any work.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/errors.hpp"
#include "platform/number_text.hpp"
#include "plots/statistics.hpp"
#include "calibrate/calibration.hpp"
#include "run/commands.hpp"
#include "run/tunables.hpp"
#include "test_support.hpp"
#include "run/tuning_rules.hpp"

using namespace arbolab;

namespace {

const std::string SAMPLE = std::string(ARBOLAB_SOURCE) + "/data/sample/";

PreparedSite sampleSite(const std::string& parameters = "sample.par", const std::string& chronology = SAMPLE + "sample.crn") {
    return prepareSite({SAMPLE + parameters, SAMPLE + "site1950.cli", chronology, "55.0", "1999"}, {});
}

// The whole-period r of a run with these tuned values, as `run --tuned` computes it.
double runR(const PreparedSite& site, const std::vector<std::pair<std::string, double>>& tuned, RunState& st) {
    applyTunedValues(st, tuned);
    calculationRun(st, site.inputs, site.options(false));
    return pearson(st.NUM, st.GR_MIDDLE, st.GR_INI);
}

double stepOf(const std::string& key) {
    for (const TrackBarRule& r : TRACKBAR_RULES)
        if (r.key == key) return r.value(r.min + 1) - r.value(r.min);
    return 0;
}

}  // namespace

TEST(Calibration, BestSetReRunsToTheSameRAndSameSeedRepeats) {
    const PreparedSite site = sampleSite();
    CalibrationSettings s;
    s.freeKeys = {"P1", "P18", "P14", "P22", "P3"};
    s.noVerification = true;
    s.budget = 300;
    s.seed = 3;
    s.threads = 2;
    const CalibrationResult a = calibrate(site, s);
    RunState st;
    EXPECT_EQ(runR(site, a.bestTuned, st), a.best.calibration.r);  // to the last bit
    EXPECT_EQ(a.best.whole.r, a.best.calibration.r);
    EXPECT_GT(a.best.calibration.r, a.start.calibration.r);
    const CalibrationResult b = calibrate(site, s);
    EXPECT_EQ(a.bestTuned, b.bestTuned);
    EXPECT_EQ(a.runs, b.runs);
    EXPECT_EQ(a.runs, 300 + 1 + 5 * 11);  // the search, the starting set, 11 positions of each free parameter
}

TEST(Calibration, PseudoProxyWithoutNoiseIsFoundExactly) {
    // The truth's own index as the chronology: the four parameters in which
    // sample.par differs from the truth are found, and r reaches 1.
    test::TempDir dir;
    RunState truth;
    const PreparedSite truthSite = sampleSite("truth.par");
    calculationRun(truth, truthSite.inputs, truthSite.options(false));
    std::string chronology;
    for (int i = 1; i <= truth.NUM; ++i) chronology += std::to_string(truth.YEARS_ARRAY[i]) + " " + shortestRoundTrip(truth.ANOTHER_GR_MIDDLE[i]) + "\n";
    test::writeText(dir / "proxy.crn", chronology);
    const PreparedSite site = sampleSite("sample.par", dir / "proxy.crn");
    CalibrationSettings s;
    s.freeKeys = {"P1", "P18", "P14", "P22"};
    s.budget = 1500;
    s.threads = 2;
    const CalibrationResult r = calibrate(site, s);
    EXPECT_GE(r.best.calibration.r, 0.999);
    const std::map<std::string, double> truthValues{{"P1", 4}, {"P18", 0.2}, {"P14", 0.8}, {"P22", 90}};
    for (const ParameterResult& p : r.parameters) {
        const double t = truthValues.at(p.key);
        EXPECT_LE(p.low, t + 1e-9) << p.key;
        EXPECT_GE(p.high, t - 1e-9) << p.key;
        if (p.identifiable) {
            EXPECT_LE(std::abs(p.best - t), 2 * stepOf(p.key) + 1e-9) << p.key;
        }
    }
}

TEST(Calibration, BadSettingsRefusedBeforeAnyWork) {
    const PreparedSite site = sampleSite();
    const struct {
        const char* name;
        void (*change)(CalibrationSettings&);
        const char* says;
    } cases[] = {
        {"outside", [](CalibrationSettings& s) { s.calibration = YearRange{1940, 1960}; }, "is not within the run's years 1950-1999"},
        {"verification outside", [](CalibrationSettings& s) { s.verification = YearRange{1990, 2005}; }, "verification period 1990-2005 is not within"},
        {"overlap", [](CalibrationSettings& s) { s.calibration = YearRange{1950, 1980}; s.verification = YearRange{1975, 1999}; }, "overlap"},
        {"too short", [](CalibrationSettings& s) { s.calibration = YearRange{1950, 1958}; }, "has 9 years; a fit needs at least 10"},
        {"unknown key", [](CalibrationSettings& s) { s.freeKeys = {"P1", "P6"}; }, "Unknown parameter key \"P6\""},
        {"no budget", [](CalibrationSettings& s) { s.budget = 0; }, "budget must be at least 1"},
        {"unknown algorithm", [](CalibrationSettings& s) { s.algorithm = "pso"; }, "Unknown algorithm \"pso\"; the algorithms are gaco"},
    };
    for (const auto& c : cases) {
        CalibrationSettings s;
        c.change(s);
        std::string said = "no error";
        try {
            (void)calibrate(site, s, nullptr, [&](const CalibrationProgress&) { said = "work started"; });
        } catch (const InputError& e) {
            said = e.what();
        }
        EXPECT_NE(said.find(c.says), std::string::npos) << c.name << ": " << said;
    }
}

TEST(Calibration, StoppedEarlyKeepsTheBestSoFar) {
    const PreparedSite site = sampleSite();
    CalibrationSettings s;
    s.budget = 100000;
    s.threads = 2;
    std::atomic<bool> stop{false};
    const CalibrationResult r = calibrate(site, s, &stop, [&](const CalibrationProgress& p) {
        if (p.runs > 200) stop = true;
    });
    EXPECT_TRUE(r.stopped);
    EXPECT_LT(r.runs, 100000);
    EXPECT_GE(r.best.calibration.r, r.start.calibration.r);
    EXPECT_GT(r.undefinedRuns, 0);  // random settings without growth were scored and passed over
}

TEST(Calibration, AllTwentyOneFreeReachTheTruthsFit) {
    // The sample chronology is truth.par's index plus noise: a fit from
    // sample.par with every trackbar free reaches the truth's calibration r
    // less 0.01 with the default budget.
    const PreparedSite truthSite = sampleSite("truth.par");
    CalibrationSettings one;
    one.freeKeys = {"P1"};
    one.budget = 1;
    const double truthR = calibrate(truthSite, one).start.calibration.r;
    CalibrationSettings s;
    s.threads = 2;
    const CalibrationResult r = calibrate(sampleSite(), s);
    EXPECT_GE(r.best.calibration.r, truthR - 0.01);
    EXPECT_EQ(r.parameters.size(), 21u);
}
