// The budget of a calibration bounds every model run it makes: counted by
// the objectives themselves, not by the calibration's own bookkeeping.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "calibrate/calibration.hpp"
#include "calibrate/objective.hpp"
#include "calibrate/procedures.hpp"
#include "calibrate/run_budget.hpp"
#include "run/site_inputs.hpp"

using namespace arbolab;

namespace {

const std::string SAMPLE = std::string(ARBOLAB_SOURCE) + "/data/sample/";

PreparedSite sampleSite() {
    return prepareSite({SAMPLE + "sample.par", SAMPLE + "site1950.cli", SAMPLE + "sample.crn", "55.0", "1999"}, {});
}

}  // namespace

// The shares worked by hand: 8 % a fit up to five folds, 48 % shared
// beyond; the folds left out where they, their 3 extra runs each, the fit
// and the 4 plain runs do not fit.
TEST(RunBudget, SharesOfTheBudget) {
    const struct {
        long budget;
        int folds;
        long fit, fold;
    } cases[] = {
        {150000, 5, 12000, 12000},  // the default: 12,000 a fit, as before the budget bounded everything
        {150000, 0, 12000, 0},
        {1000, 10, 43, 43},         // 480 / 11; 43 + 10 * 46 + 4 = 507
        {100, 5, 8, 8},             // 8 + 5 * 11 + 4 = 67
        {40, 5, 3, 3},              // 3 + 5 * 6 + 4 = 37
        {20, 5, 1, 0},              // 1 + 5 * 4 + 4 = 25 > 20
        {10, 5, 1, 0},              // 8 % is 0: the fit still runs its starting set
    };
    for (const auto& c : cases) {
        const RunShares s = runShares(c.budget, c.folds);
        EXPECT_EQ(s.fit, c.fit) << c.budget << " runs, " << c.folds << " folds";
        EXPECT_EQ(s.fold, c.fold) << c.budget << " runs, " << c.folds << " folds";
    }
}

// Small budgets over every phase: the runs the objectives made are the
// result's, within the budget, each phase within its share; the same on
// one thread as on two, where the cap cuts a phase short.
TEST(RunBudget, TheBudgetBoundsEveryRunOfTheCalibration) {
    const PreparedSite site = sampleSite();
    const struct {
        long budget;
        int folds;
        const char* method;
        bool crossValidated;
    } cases[] = {
        {10, 5, "sparse", false}, {40, 5, "sparse", true}, {500, 5, "sparse", true}, {3000, 5, "sparse", true},
        {1000, 8, "sparse", true}, {800, 0, "sparse", false}, {600, 3, "forward", true}, {600, 3, "full", true},
        {3000, 5, "posterior", true},
    };
    for (const auto& c : cases) {
        const std::string what = std::to_string(c.budget) + " runs, " + std::to_string(c.folds) + " folds, " + c.method;
        CalibrationSettings s;
        s.budget = c.budget;
        s.folds = c.folds;
        s.method = c.method;
        s.threads = 2;
        const long before = Objective::runsInProcess();
        const CalibrationResult r = calibrate(site, s);
        const long counted = Objective::runsInProcess() - before;
        EXPECT_EQ(counted, r.runs) << what;
        EXPECT_LE(counted, c.budget) << what;
        const CalibrationResult::PhaseRuns& p = r.phaseRuns;
        EXPECT_EQ(p.fit + p.crossValidation + p.predictive + p.ranges + p.plain, r.runs) << what;
        const RunShares share = runShares(c.budget, c.folds);
        EXPECT_GE(p.fit, 1) << what;
        EXPECT_LE(p.fit, share.fit) << what;
        EXPECT_LE(p.crossValidation, c.folds * (share.fold + FOLD_EXTRA_RUNS)) << what;
        EXPECT_EQ(p.plain, PLAIN_RUNS) << what;
        EXPECT_EQ(c.crossValidated, !std::isnan(r.expectedVerificationR)) << what;
        EXPECT_EQ(c.crossValidated, p.crossValidation > 0) << what;
        if (c.folds > 0 && !c.crossValidated) {
            EXPECT_NE(calibrationStatistics(r).find("the cross-validation was left out (too small a budget)"), std::string::npos)
                << calibrationStatistics(r);
        }
        EXPECT_NE(calibrationStatistics(r).find("runs of the budget " + std::to_string(c.budget) + ": fit " + std::to_string(p.fit) +
                                                ", cross-validation " + std::to_string(p.crossValidation) + ", ranges " +
                                                std::to_string(p.ranges) + ", plain 4"),
                  std::string::npos)
            << calibrationStatistics(r);
        EXPECT_NE(calibrationJson(r, site, s).find("\"runs_by_phase\": {\"fit\": " + std::to_string(p.fit) + ", "), std::string::npos);
        if (c.budget == 500) {
            EXPECT_TRUE(r.rangesCut) << what;  // the profiles alone would take thousands
            EXPECT_EQ(r.runs, c.budget) << what;  // the ranges took every run left
            s.threads = 1;
            const CalibrationResult one = calibrate(site, s);
            EXPECT_EQ(one.runs, r.runs);
            EXPECT_EQ(one.bestTuned, r.bestTuned);
            for (std::size_t k = 0; k < r.parameters.size(); ++k) {
                EXPECT_EQ(one.parameters[k].low, r.parameters[k].low) << r.parameters[k].key;
                EXPECT_EQ(one.parameters[k].high, r.parameters[k].high) << r.parameters[k].key;
            }
        }
    }
}

// The posterior with budgets too small for its chains: the start (or the
// sparse fit's answer) stands in, said with the budget that samples, never
// "no set gave growth" where the start grows. The least runs worked by
// hand: 16 chains in 7 states (their first and six generations, the last
// four split in two halves of two for R-hat) and the answer, 113; two
// fifths of the fit go first to the sparse fit, so F - floor(2F / 5) >= 113
// from F = 187, which 8 % of the budget gives from 2,338 runs.
TEST(RunBudget, APosteriorTooSmallToSampleKeepsTheStartAndSaysWhatSamples) {
    EXPECT_EQ(posteriorLeastFitRuns(), 187);
    EXPECT_EQ(runShares(2338, 5).fit, 187);
    EXPECT_EQ(runShares(2337, 5).fit, 186);
    const PreparedSite site = sampleSite();
    CalibrationSettings start;
    start.method = "start";
    start.budget = 10;
    const double startR = calibrate(site, start).best.calibration.r;
    ASSERT_TRUE(std::isfinite(startR));
    for (const long budget : {1L, 10L, 20L, 300L}) {
        for (const int threads : {1, 3}) {
            const std::string what = std::to_string(budget) + " runs on " + std::to_string(threads) + " threads";
            CalibrationSettings s;
            s.method = "posterior";
            s.budget = budget;
            s.threads = threads;
            CalibrationResult r;
            ASSERT_NO_THROW(r = calibrate(site, s)) << what;
            EXPECT_LE(r.runs, std::max(budget, 1 + PLAIN_RUNS)) << what;
            // The sparse fit with 0-9 runs moves nothing here: the start is the answer.
            EXPECT_EQ(r.best.calibration.r, startR) << what;
            EXPECT_TRUE(std::isinf(r.rHat)) << what;  // not reached
            EXPECT_TRUE(r.predictive.years.empty()) << what;
            const std::string notes = calibrationSummary(r);
            EXPECT_NE(notes.find("the posterior was not sampled (R-hat not reached): a budget of " + std::to_string(budget)), std::string::npos)
                << notes;
            EXPECT_NE(notes.find("its chains need 187 for R-hat to be judged: the answer is the start, without credible intervals; "
                                 "--budget 2338 or more samples it"),
                      std::string::npos)
                << notes;
        }
    }
    // At the least budget named, the chains sample: an R-hat, draws, no such note.
    CalibrationSettings s;
    s.method = "posterior";
    s.budget = 2338;
    const CalibrationResult r = calibrate(site, s);
    EXPECT_TRUE(std::isfinite(r.rHat)) << r.rHat;
    EXPECT_FALSE(r.predictive.years.empty());
    EXPECT_EQ(calibrationSummary(r).find("was not sampled"), std::string::npos);
}
