#pragma once
// Skill statistics of a simulated index against a chronology: the
// significance of r, the test for two correlations sharing the chronology,
// RE and CE of the index rescaled over calibration years, and the pooled
// predictions of cross-validation.
#include <vector>

namespace arbolab {

// Two-sided p-value of a Pearson r over n pairs (t with n - 2 degrees of
// freedom); NaN where undefined.
double correlationPValue(double r, int n);
// The smallest |r| over n pairs significant at `alpha`, two-sided.
double criticalCorrelation(int n, double alpha = 0.05);

// Meng, Rosenthal & Rubin (1992) test of two correlations r1 = r(y, a) and
// r2 = r(y, b) over the same n years, where a and b correlate rx: the z
// statistic of r1 > r2. Correlations with one series in common are
// dependent, so the difference is smaller than two independent ones would
// need to be significant when a and b agree.
double dependentCorrelationZ(double r1, double r2, double rx, int n);
// One-sided p-value of a standard normal z.
double upperNormalP(double z);

// RE and CE (Fritts 1976; Cook, Briffa & Jones 1994): the simulated index x
// rescaled to the chronology y by least squares over the calibration years,
// its squared error over the verification years against the calibration
// mean (RE) and against the verification mean (CE). Above 0 the rescaled
// index beats that mean; at or below 0 it has no skill. NaN where undefined.
struct ReductionOfError {
    double RE, CE;
};
ReductionOfError reductionOfError(const std::vector<double>& x, const std::vector<double>& y,
                                  const std::vector<char>& calibration, const std::vector<char>& verification);

// x rescaled by the least-squares line of y on x over the `fit` entries:
// a + b x for every entry. Where x is constant there, the mean of y.
std::vector<double> rescaled(const std::vector<double>& x, const std::vector<double>& y, const std::vector<char>& fit);

// x less its mean over the `fit` entries, divided by its standard deviation
// there; 0 everywhere where x is constant there.
std::vector<double> standardized(const std::vector<double>& x, const std::vector<char>& fit);

// Pearson r of the `use` entries; NaN where undefined.
double correlationOver(const std::vector<double>& x, const std::vector<double>& y, const std::vector<char>& use);

}  // namespace arbolab
