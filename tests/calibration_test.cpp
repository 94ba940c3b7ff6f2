// The calibration on the synthetic sample, whose chronology was made from
// truth.par: bit-identical to a run, repeatable on any number of threads,
// keeping the panel's orders and the parameters that can act, and refusing
// bad settings before any work.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "calibrate/calibration.hpp"
#include "calibrate/candidate_runs.hpp"
#include "calibrate/cross_validation.hpp"
#include "calibrate/identifiable.hpp"
#include "calibrate/procedures.hpp"
#include "calibrate/seed_bits.hpp"
#include "calibrate/skill.hpp"
#include "io/result_tables.hpp"
#include "calibrate/objective.hpp"
#include "platform/errors.hpp"
#include "platform/number_text.hpp"
#include "plots/statistics.hpp"
#include "run/commands.hpp"
#include "run/parameter_table.hpp"
#include "run/tunables.hpp"
#include "run/tuning_rules.hpp"
#include "test_support.hpp"
#include "water_recount.hpp"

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

// The named bars fitted freely on every year, without cross-validation.
CalibrationSettings fullFitOnEveryYear(std::vector<std::string> keys, long budget) {
    CalibrationSettings s;
    s.freeKeys = std::move(keys);
    s.method = "full";
    s.noVerification = true;
    s.folds = 0;
    s.budget = budget;
    s.threads = 2;
    return s;
}

double tunedValue(const CalibrationResult& r, const std::string& key) {
    for (const auto& [k, v] : r.bestTuned)
        if (k == key) return v;
    return std::nan("");
}

}  // namespace

TEST(Calibration, BestSetReRunsToTheSameRAndRepeatsOnAnyThreadCount) {
    const PreparedSite site = sampleSite();
    CalibrationSettings s;
    s.freeKeys = {"P1", "P18", "P14", "P22", "P3"};
    s.noVerification = true;
    s.folds = 0;
    s.budget = 300;
    s.seed = 3;
    s.threads = 2;
    const CalibrationResult a = calibrate(site, s);
    RunState st;
    EXPECT_EQ(runR(site, a.bestTuned, st), a.best.calibration.r);  // to the last bit
    EXPECT_EQ(a.best.whole.r, a.best.calibration.r);
    EXPECT_GT(a.best.calibration.r, a.start.calibration.r);
    s.threads = 1;
    const CalibrationResult b = calibrate(site, s);
    EXPECT_EQ(a.bestTuned, b.bestTuned);
    EXPECT_EQ(a.runs, b.runs);
    EXPECT_EQ(a.best.calibration.r, b.best.calibration.r);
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
        {"unknown method", [](CalibrationSettings& s) { s.method = "bayes"; }, "Unknown method \"bayes\"; the methods are sparse, "},
        {"one fold", [](CalibrationSettings& s) { s.folds = 1; }, "needs at least 2 folds (or 0 for none), not 1"},
        {"more folds than years", [](CalibrationSettings& s) { s.folds = 30; }, "30 folds are more than the 25 years of the calibration period 1950-1974"},
        {"a fold under 3 years", [](CalibrationSettings& s) { s.folds = 9; },
         "9 folds over the 25 calibration years 1950-1974 leave a fold of 2 years; a fold needs at least 3 (at most 8 folds)"},
        {"only soil-thaw keys", [](CalibrationSettings& s) { s.freeKeys = {"P7", "P9"}; }, "No parameter is left to fit: P7, P9 act only with soil thaw"},
    };
    for (const auto& c : cases) {
        CalibrationSettings s;
        c.change(s);
        std::string said = "no error";
        try {
            (void)calibrate(site, s, nullptr, [&](const CalibrationProgress& p) {
                if (p.note.empty()) said = "work started";
            });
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
    std::vector<std::string> phases;
    const CalibrationResult r = calibrate(site, s, &stop, [&](const CalibrationProgress& p) {
        if (phases.empty() || phases.back() != p.phase) phases.push_back(p.phase);
        if (p.runs > 300) stop = true;
    });
    EXPECT_TRUE(r.stopped);
    EXPECT_LT(r.runs, 100000);
    EXPECT_GE(r.best.calibration.r, r.start.calibration.r);
    EXPECT_TRUE(std::isnan(r.expectedVerificationR));  // no cross-validation was finished
    EXPECT_GT(r.undefinedRuns, 0);  // random settings without growth were scored and passed over
    ASSERT_FALSE(phases.empty());
    EXPECT_EQ(phases.front(), "fit");
    // Ranges never claimed after a stop: "not computed", and not identifiable.
    for (const ParameterResult& p : r.parameters) {
        EXPECT_EQ(p.rangeOf, "not computed") << p.key;
        EXPECT_FALSE(p.identifiable) << p.key;
    }
    EXPECT_NE(calibrationSummary(r).find("not computed"), std::string::npos);
}

TEST(Calibration, TheTrustStatementAgreesWithItself) {
    // From the truth itself the fits follow the noise and the start is kept;
    // from sample.par the fit is kept. Either way a range holds the value
    // reported or says it is the fit's, and only a fitted set is overfitted.
    for (const char* parameters : {"truth.par", "sample.par"}) {
        CalibrationSettings s;
        s.freeKeys = {"P1", "P18", "P14", "P22"};
        s.budget = 400;
        s.folds = 3;
        s.threads = 2;
        const CalibrationResult r = calibrate(sampleSite(parameters), s);
        if (std::string(parameters) == "truth.par") {
            EXPECT_TRUE(r.keptStart);
        }
        for (const ParameterResult& p : r.parameters) {
            if (p.rangeOf == "answer") {
                EXPECT_LE(p.low, p.best + 1e-12) << parameters << " " << p.key;
                EXPECT_GE(p.high, p.best - 1e-12) << parameters << " " << p.key;
            } else {
                EXPECT_EQ(p.rangeOf, "fit not kept") << parameters << " " << p.key;
                EXPECT_TRUE(r.keptStart);
            }
        }
        if (r.keptStart) {
            EXPECT_FALSE(r.overfitted);
        }
    }
}

TEST(Calibration, SoilThawAndSoilWaterAsThePanelKeepsThem) {
    const PreparedSite site = sampleSite();
    // W1..W4, and two soil-thaw bars without soil thaw
    const CalibrationSettings s = fullFitOnEveryYear({"P17", "P18", "P19", "P5", "P7", "P8"}, 400);
    const CalibrationResult r = calibrate(site, s);
    std::vector<std::string> keys;
    for (const ParameterResult& p : r.parameters) keys.push_back(p.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"P17", "P18", "P19", "P5"}));
    ASSERT_FALSE(r.notes.empty());
    EXPECT_NE(r.notes.front().find("P7, P8 not fitted: they act only with soil thaw"), std::string::npos) << r.notes.front();
    const double w1 = tunedValue(r, "P17"), w2 = tunedValue(r, "P18"), w3 = tunedValue(r, "P19"), w4 = tunedValue(r, "P5");
    EXPECT_LE(w1, w2);
    EXPECT_LE(w2, w3);
    EXPECT_LE(w3, w4);

    // A candidate out of order is put in order before it is run: the bar
    // below its left neighbour moves up to the first position not below it.
    const Objective o(site, s);
    std::vector<int> p = o.startPositions();  // W1 0.05, W2 0.3, W3 0.7, W4 0.9 in the sample
    const auto at = [&](const char* key) {
        for (std::size_t f = 0; f < o.free().size(); ++f)
            if (o.free()[f]->key == key) return f;
        return o.free().size();
    };
    p[at("P18")] = 30;  // W2 0.75, above W3 0.7
    p[at("P5")] = 1;    // W4 0.3, below both
    o.keepSoilWaterOrder(p);
    const TrackBarRule &W2 = trackBarRule(8), &W3 = trackBarRule(9), &W4 = trackBarRule(10);
    EXPECT_GE(W3.value(p[at("P19")]), W2.value(30));  // W3 up to W2, no further
    EXPECT_LT(W3.value(p[at("P19")] - 1), W2.value(30));
    EXPECT_GE(W4.value(p[at("P5")]), W3.value(p[at("P19")]));  // W4 up to W3
    EXPECT_LT(W4.value(p[at("P5")] - 1), W3.value(p[at("P19")]));
}

TEST(Calibration, TheSummaryNamesEachParameterAndEachFigure) {
    const PreparedSite site = sampleSite();
    CalibrationSettings s;
    s.freeKeys = {"P1", "P22", "P14"};
    s.budget = 150;
    s.threads = 2;
    const CalibrationResult r = calibrate(site, s);
    EXPECT_EQ(r.method, "sparse");
    EXPECT_EQ(r.folds, 5);
    EXPECT_FALSE(std::isnan(r.expectedVerificationR));
    const std::string summary = calibrationSummary(r);
    for (const char* expected : {"expected verification r ", "cross-validated over the calibration years", "RE or CE at or below 0 means no skill",
                                 "r     n   p", "P1   Min temperature T1", "P22  Temperature sum Tbeg", "P14  First coefficient"})
        EXPECT_NE(summary.find(expected), std::string::npos) << expected << "\n" << summary;
    // Each line of a parameter: its key, name and unit from the one table.
    for (const ParameterResult& p : r.parameters) {
        const ParameterDescription& d = describeParameter(p.key);
        const std::size_t line = summary.find("  " + p.key + " ");
        ASSERT_NE(line, std::string::npos) << p.key;
        const std::string text = summary.substr(line, summary.find('\n', line) - line);
        EXPECT_NE(text.find(d.name.substr(0, 20)), std::string::npos) << text;
        EXPECT_NE(text.find(std::string(d.unit)), std::string::npos) << text;
    }
    const std::string json = calibrationJson(r, site, s);
    EXPECT_EQ(json.rfind("{\n  \"expected_verification_r\": ", 0), 0u) << json.substr(0, 80);
    EXPECT_NE(json.find("\"key\": \"P22\", \"name\": \"Temperature sum Tbeg\", \"unit\": \"°C·d\""), std::string::npos);
    EXPECT_NE(json.find("\"n\": 25, \"p\": "), std::string::npos);
}

TEST(Calibration, EveryMethodFitsAndSaysWhatItMoved) {
    const PreparedSite site = sampleSite();
    for (const char* method : {"sparse", "shrunk", "forward", "full", "start", "posterior"}) {
        CalibrationSettings s;
        s.method = method;
        s.freeKeys = {"P1", "P22", "P14"};
        s.noVerification = true;
        s.folds = 0;
        s.budget = 2500;  // 200 runs for the fit
        s.threads = 2;
        const CalibrationResult r = calibrate(site, s);
        EXPECT_EQ(r.method, method);
        int moved = 0, freed = 0;
        for (const ParameterResult& p : r.parameters) moved += p.best != p.start, freed += p.freed;
        EXPECT_EQ(moved, freed) << method;  // "fitted" marks exactly the bars that moved
        if (std::string(method) == "start") {
            EXPECT_EQ(r.best.calibration.r, r.start.calibration.r);
            EXPECT_EQ(freed, 0);
        } else {
            EXPECT_GT(r.best.calibration.r, r.start.calibration.r) << method;  // the sample's start is far from its truth
        }
    }
}

// "Not identifiable" where the range of values not significantly worse than
// the best covers more than half of the trackbar, or where moving the
// parameter alone over its range changes r by less than 0.005.
TEST(Calibration, IdentifiableUpToHalfTheTrackbar) {
    const TrackBarRule& T1 = trackBarRule(1);  // positions 1..35: half is 17 steps
    const TrackBarRule& W2 = trackBarRule(8);  // 4..40: half is 18 steps
    const struct {
        const TrackBarRule& rule;
        int low, high;
        double sensitivity;
        bool stopped, expected;
    } cases[] = {
        {T1, 5, 5, 0.2, false, true},
        {T1, 1, 18, 0.2, false, true},    // 17 of 34 steps
        {T1, 1, 19, 0.2, false, false},   // 18
        {T1, 10, 19, 0.2, false, true},   // 9: more than a quarter is still identifiable
        {W2, 4, 22, 0.2, false, true},    // 18 of 36
        {W2, 21, 40, 0.2, false, false},  // 19
        {T1, 5, 5, 0.005, false, true},
        {T1, 5, 5, 0.0049, false, false},
        {T1, 5, 5, 0, true, true},        // stopped before the sweep: the range alone
        {T1, 1, 35, 0.2, true, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(identifiable(c.rule, c.low, c.high, c.sensitivity, c.stopped), c.expected)
            << "TrackBar" << c.rule.number << " " << c.low << ".." << c.high << ", sensitivity " << c.sensitivity;
}

// On a chronology of noise no parameter set predicts the years it was not
// fitted on: the cross-validated r of a fit of every bar stays near 0,
// where the fit's own r over the years it was fitted on is well above it.
// Three noise chronologies, so one chance correlation does not decide.
TEST(CrossValidation, ANoiseChronologyExpectsNoSkill) {
    test::TempDir dir;
    test::Lcg random{2027};
    double expected = 0, inSample = 0;
    const int chronologies = 3;
    for (int k = 0; k < chronologies; ++k) {
        std::string text;
        for (int y = 1950; y <= 1999; ++y) text += std::to_string(y) + " " + fixed(0.5 + static_cast<double>(random.below(1000)) / 1000.0, 0, 3) + "\n";
        const std::string crn = dir / ("noise" + std::to_string(k) + ".crn");
        test::writeText(crn, text);
        const PreparedSite site = sampleSite("sample.par", crn);
        const Objective o(site, CalibrationSettings{});
        CandidateRuns runs(o, 2);
        const YearMask years = o.mask(1950, 1999);
        ProcedureSettings p;
        p.method = "full";
        p.budget = 240;
        p.seed = static_cast<unsigned>(k + 1);
        const double cv = crossValidate(p, runs, years, 5).r;
        const double fitted = runProcedure(p, runs, years).best.r;
        expected += cv / chronologies;
        inSample += fitted / chronologies;
    }
    EXPECT_LT(std::abs(expected), 0.2);
    EXPECT_GT(inSample, 0.3);
}

// Between the start and the fit, where the answer is known. The sample's
// chronology is truth.par's index with a little noise; started from that
// set with the first transpiration coefficient and Tbeg moved away (r -0.04
// over all years), every decision
// keeps the fit, whose cross-validated r is far above the start's. On chronologies of pure noise no fit predicts held-out years:
// "significant" keeps the start on each of them (a fit may beat it by
// chance, not by 1.645 of its standard errors), and says so.
TEST(Calibration, TheDecisionKeepsTheFitOnAStrongSignalAndTheStartOnNoise) {
    CalibrationSettings s;
    s.freeKeys = {"P1", "P18", "P14", "P22"};
    s.budget = 5000;
    s.folds = 3;
    s.threads = 2;
    s.ranges = false;
    s.tuned = {{"P14", 0.9}, {"P22", 200}};
    for (const char* decision : {"cv", "significant", "none"}) {
        s.decision = decision;
        const CalibrationResult r = calibrate(sampleSite("truth.par"), s);
        EXPECT_FALSE(r.keptStart) << decision;
        EXPECT_GT(r.fittedExpectedR, r.startExpectedR + 0.2) << decision;
        EXPECT_GT(r.best.verification.r, r.start.verification.r) << decision;
    }
    test::TempDir dir;
    test::Lcg random{1989};
    s.tuned.clear();
    s.decision = "significant";
    for (int k = 0; k < 3; ++k) {
        std::string text;
        for (int y = 1950; y <= 1999; ++y) text += std::to_string(y) + " " + fixed(0.5 + static_cast<double>(random.below(1000)) / 1000.0, 0, 3) + "\n";
        const std::string crn = dir / ("noise" + std::to_string(k) + ".crn");
        test::writeText(crn, text);
        const CalibrationResult r = calibrate(sampleSite("sample.par", crn), s);
        EXPECT_TRUE(r.keptStart) << "noise " << k << ": cross-validated r " << r.fittedExpectedR << " against " << r.startExpectedR;
        EXPECT_EQ(r.expectedVerificationR, r.startExpectedR);
        bool said = false;
        for (const std::string& n : r.notes) said = said || n.find("did not beat it significantly") != std::string::npos;
        EXPECT_TRUE(said) << "noise " << k;
    }
    s.decision = "maybe";
    EXPECT_THROW(calibrate(sampleSite(), s), InputError);
}

// A climate with years missing: every statistic over the calibration years
// counts the years with climate data, and the folds must leave 3 of those
// each, however long the period.
TEST(Calibration, TheYearsWithDataAreTheN) {
    test::TempDir dir;
    for (const auto& e : std::filesystem::directory_iterator(SAMPLE))
        if (e.path().extension() == ".cli" || e.path().extension() == ".crn" || e.path().extension() == ".par")
            std::filesystem::copy_file(e.path(), dir / e.path().filename().string());
    for (const int year : {1953, 1958, 1959, 1966})  // four of the calibration years 1950-1974
        std::filesystem::remove(dir / ("site" + std::to_string(year) + ".cli"));
    const PreparedSite site = prepareSite({dir / "sample.par", dir / "site1950.cli", dir / "sample.crn", "55.0", "1999"}, {});
    CalibrationSettings s;
    s.freeKeys = {"P1", "P22"};
    s.budget = 60;
    s.threads = 2;
    const CalibrationResult r = calibrate(site, s);
    EXPECT_EQ(r.calibration.years(), 25);
    EXPECT_EQ(r.calibrationN, 21);
    EXPECT_EQ(r.best.calibration.years, 21);
    EXPECT_EQ(r.start.calibration.years, 21);
    EXPECT_EQ(r.expectedP, correlationP(r.expectedVerificationR, 21));
    EXPECT_NE(calibrationJson(r, site, s).find("\"expected_verification\": {\"r\": " + shortestRoundTrip(r.expectedVerificationR) +
                                               ", \"n\": 21, "),
              std::string::npos);
    EXPECT_NE(calibrationSummary(r).find("(n 21, p "), std::string::npos) << calibrationSummary(r);

    const struct {
        YearRange calibration;
        int folds;
        const char* says;
    } refused[] = {
        {{1950, 1961}, 3, "The calibration period 1950-1961 has 9 years with climate data; a fit needs at least 10"},
        {{1950, 1966}, 5, "5 folds over the 13 calibration years with climate data 1950-1966 leave a fold of 2 years; "
                          "a fold needs at least 3 (at most 4 folds)"},
        {{1950, 1961}, 0, "has 9 years with climate data"},
    };
    for (const auto& c : refused) {
        CalibrationSettings bad = s;
        bad.calibration = c.calibration;
        bad.folds = c.folds;
        std::string said = "no error";
        try {
            (void)calibrate(site, bad);
        } catch (const InputError& e) {
            said = e.what();
        }
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
    }
}

// Seeds are 64-bit: two that differ only above bit 32 search differently,
// and the findings record the seed as given.
TEST(Calibration, SeedsAboveThirtyTwoBits) {
    EXPECT_EQ(seed32(1), 1u);
    EXPECT_EQ(seed32(4294967295ULL), 4294967295u);  // below 2^32: as it is
    EXPECT_NE(seed32(4294967297ULL), seed32(1));
    EXPECT_NE(seed32(1ULL << 40), seed32(0));

    // The search itself: each set it measured, in order.
    const PreparedSite site = sampleSite();
    CalibrationSettings s;
    s.freeKeys = {"P1", "P18", "P14", "P22"};
    const Objective o(site, s);
    CandidateRuns runs(o, 2);
    const auto tried = [&](std::uint64_t seed) {
        ProcedureSettings p;
        p.method = "full";
        p.budget = 80;
        p.seed = seed;
        std::vector<Scored> log;
        (void)runProcedure(p, runs, o.mask(1950, 1999), {}, &log);
        std::vector<std::vector<int>> sets;
        for (const Scored& scored : log) sets.push_back(scored.positions);
        return sets;
    };
    EXPECT_EQ(tried(4294967297ULL), tried(4294967297ULL));
    EXPECT_NE(tried(4294967297ULL), tried(1));

    s.method = "start";
    s.folds = 0;
    s.noVerification = true;
    s.threads = 2;
    s.seed = 4294967297ULL;
    const CalibrationResult r = calibrate(site, s);
    EXPECT_EQ(r.seed, 4294967297ULL);
    EXPECT_NE(calibrationJson(r, site, s).find("\"seed\": 4294967297,"), std::string::npos);
    EXPECT_NE(calibrationSummary(r).find(", seed 4294967297, "), std::string::npos) << calibrationSummary(r);
}

// The answer's daily water balance as the findings give it: the shares of
// the growth-season days the plain protocol of the answer shows overdrawn
// and at the floor W1, with little of the rain reaching the soil (C1 0.2).
TEST(Calibration, TheWaterBalanceOfTheAnswerIsTheProtocols) {
    const PreparedSite site = sampleSite();
    CalibrationSettings s = fullFitOnEveryYear({"P14", "P15", "P17", "P13"}, 750);  // 60 runs for the fit
    s.tuned = {{"P16", 0.2}};
    const CalibrationResult r = calibrate(site, s);
    const Objective o(site, s);
    std::vector<int> answer;
    for (const ParameterResult& p : r.parameters) answer.push_back(p.bestPosition);
    RunState st;
    ProtocolColumns days;
    YearlyTable table;
    ASSERT_TRUE(o.runPlain(answer, st, &days, &table));
    std::vector<test::Season> seasons;
    for (const YearRow& row : table.rows) seasons.push_back({row.begin, row.end});
    ParameterSet set = site.parameterSet();
    for (const Tunable& t : TUNABLES)
        if (!t.inPC) set.P[t.index] = st.*t.value;
    const LockstepWater w = test::waterFromProtocol(days, seasons, set.P, set.K[4]);
    ASSERT_GT(w.seasonDays, 0);
    EXPECT_GT(w.floorDays, 0);
    EXPECT_EQ(r.water.seasonDays, w.seasonDays);
    EXPECT_EQ(r.water.overdrawnShare, static_cast<double>(w.overdrawnDays) / w.seasonDays);
    EXPECT_EQ(r.water.floorShare, static_cast<double>(w.floorDays) / w.seasonDays);
    EXPECT_EQ(r.water.largestTranspiration, w.largestTranspiration);
    EXPECT_EQ(r.water.implausible, r.water.overdrawnShare > 0.25 || r.water.floorShare > 0.5);
}
