#pragma once
// The fitting procedures a calibration offers, and blocked k-fold
// cross-validation of any of them over the calibration years.
#include <string>
#include <vector>

#include "calibrate/fit_search.hpp"

namespace arbolab {

struct ProcedureSettings {
    std::string method = "forward";
    long budget = 24000;    // runs of one fit
    unsigned seed = 1;
    double penalty = 0.1;   // "penalized": per squared trackbar range moved
    int penaltyNorm = 2;
    double alpha = 0.05;    // "forward": level of the test that admits a bar
    int maxFreed = 8;       // "forward": at most this many bars
};

struct ProcedureResult {
    Scored best;                       // positions of every free bar
    std::vector<std::size_t> freed;    // the bars the procedure moved (indices into free())
};

// The method names, for help and errors: "forward penalized full start".
std::string procedureNames();
bool isProcedure(const std::string& name);

// Fits on `years` by the named procedure; `log`, where given, gets every
// set it measured.
ProcedureResult runProcedure(const ProcedureSettings& settings, CandidateRuns& runs, const YearMask& years,
                             const std::function<void()>& afterBatch = {}, std::vector<Scored>* log = nullptr);

struct CrossValidation {
    double r = 0;                    // of the pooled held-out predictions
    std::vector<double> predicted;   // 1..years: the held-out prediction of each calibration year
    std::vector<ProcedureResult> folds;
};

// Blocked k-fold cross-validation (Snee 1977; Michaelsen 1987 for tree
// rings): the calibration years in `folds` contiguous blocks; each block
// predicted by the procedure fitted afresh on the other blocks, its index
// standardised by its own mean and deviation over those other years. The
// predictions of all blocks together against the chronology give r.
// (Rescaling to the chronology instead would carry each block's training
// mean of the chronology into its prediction, and that mean is low where
// the held-out block is high: r drifts below 0 for weak fits.)
CrossValidation crossValidate(const ProcedureSettings& settings, CandidateRuns& runs, const YearMask& calibration, int folds,
                              const std::function<void()>& afterBatch = {});

// The blocks of the calibration years, as masks over the run's years.
std::vector<YearMask> foldsOf(const YearMask& calibration, int folds);

}  // namespace arbolab
