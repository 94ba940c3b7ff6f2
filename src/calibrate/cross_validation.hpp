#pragma once
// Blocked k-fold cross-validation of a fitting procedure over the
// calibration years: how well the procedure's fits hold on years they were
// not fitted on, known before any verification.
#include <functional>
#include <vector>

#include "calibrate/procedures.hpp"

namespace arbolab {

struct CrossValidation {
    double r = 0;                    // of the pooled held-out predictions
    std::vector<double> predicted;   // 1..years: the held-out prediction of each calibration year
    std::vector<ProcedureResult> folds;
};

// The calibration years in `folds` contiguous blocks, as masks over the
// run's years, of equal length where the years allow, else one apart.
std::vector<YearMask> foldsOf(const YearMask& calibration, int folds);

// Blocked k-fold cross-validation (Snee 1977; Burman, Chow & Nolan 1994 for
// blocks of serially dependent years): each block predicted by the
// procedure fitted afresh on the other blocks, its index standardised by
// its own mean and deviation over those other years. The predictions of
// all blocks together against the chronology give r. (Rescaling to the
// chronology instead would carry each block's training mean of the
// chronology into its prediction, and that mean is low where the held-out
// block is high: r drifts below 0 for weak fits.)
CrossValidation crossValidate(const ProcedureSettings& settings, CandidateRuns& runs, const YearMask& calibration, int folds,
                              const std::function<void(int fold)>& foldStarted = {},
                              const std::function<void(const Fitting&)>& afterBatch = {});

}  // namespace arbolab
