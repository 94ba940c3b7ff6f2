#pragma once
// Prewhitening: a series' autoregressive persistence taken out, for the
// residual chronology.
#include <vector>

namespace arbolab {

struct ArFit {
    int order = 0;
    std::vector<double> coefficients;  // phi_1 .. phi_order
    double mean = 0;
    // x minus its AR prediction, plus the mean; NaN for the first `order`
    // values, which have no prediction.
    std::vector<double> residuals;
};

// The autoregressive model of order 0 to min(n - 1, floor(10 log10 n))
// with the least AIC, n log(sigma^2_p) + 2 p, fitted by the Yule-Walker
// equations solved by Levinson-Durbin recursion (Box & Jenkins 1976;
// Akaike 1974), as R's ar() fits it by default, which dplR's chron(prewhiten
// = TRUE) calls. `x` has no NaN. Cook (1985) builds the residual chronology
// from these residuals.
ArFit fitArByAic(const std::vector<double>& x);

}  // namespace arbolab
