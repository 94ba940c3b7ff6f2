#pragma once
// How a calibration spends its budget (--budget): every model run it makes,
// the fit's, the cross-validation's, the ranges' and the plain runs, counts
// against it, each phase stopping at its share.
namespace arbolab {

// The plain runs every calibration makes: the starting set when the inputs
// are read, the start's and the answer's statistics, the answer's water balance.
inline constexpr long PLAIN_RUNS = 4;
// A fold's runs besides its fit: the held-out prediction, and the starting
// set's own fold (its run and its prediction).
inline constexpr long FOLD_EXTRA_RUNS = 3;

struct RunShares {
    long fit = 0;   // the fit on every calibration year (at least 1: the starting set)
    long fold = 0;  // each fold's fit, FOLD_EXTRA_RUNS more for the fold; 0: no cross-validation
};

// Each fit, the fit on every calibration year and each fold's, gets 8 % of
// the budget, the same for all so the folds measure the fit as it is made;
// with more than five folds the six shares (48 %) are shared equally among
// the fit and the folds. Where the folds with their extra runs and the
// plain runs do not fit in the budget, the cross-validation is left out.
// The ranges (the sensitivity sweep, the sets near the best and the
// profiles) get whatever is left, less the plain runs.
inline RunShares runShares(long budget, int folds) {
    const long each = folds > 5 ? budget * 48 / (100L * (folds + 1)) : budget * 8 / 100;
    RunShares s{each > 0 ? each : 1, each};
    if (folds == 0 || each < 1 || s.fit + folds * (each + FOLD_EXTRA_RUNS) + PLAIN_RUNS > budget) s.fold = 0;
    return s;
}

}  // namespace arbolab
