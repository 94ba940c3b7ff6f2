// The budget of a calibration bounds every model run it makes: counted by
// the objectives themselves, not by the calibration's own bookkeeping.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "calibrate/calibration.hpp"
#include "calibrate/objective.hpp"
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
