#pragma once
// Skill statistics of a simulated index against a chronology: r with its
// significance, the test for two correlations that share the chronology,
// RE and CE of the index rescaled over calibration years, and the pieces
// of cross-validation.
#include <optional>
#include <vector>

#include "calibrate/calibration.hpp"
#include "platform/sample_statistics.hpp"

namespace arbolab {

// The agreement of the run in `state` over the years of `range`.
Agreement agreementOver(const RunState& state, YearRange range);

// r, synchronicity, RE and CE of the run in `state`.
SetStatistics statisticsOf(const RunState& state, YearRange calibration, std::optional<YearRange> verification);


// Fisher's z of a correlation (Fisher 1921), kept finite at |r| = 1.
double fisherZ(double r);

// The one-sided 5 % point of the standard normal distribution.
inline constexpr double Z_95 = 1.6448536269514722;

// The z statistic of r1 = r(y, a) above r2 = r(y, b) over the same n years,
// where a and b correlate rx (Meng, Rosenthal & Rubin 1992). Two
// correlations with the same chronology are dependent: the more a and b
// agree, the smaller a difference is significant.
double dependentCorrelationZ(double r1, double r2, double rx, int n);
// One-sided p-value of a standard normal z.
double upperNormalP(double z);

// True when r is significantly below best, both with the same chronology
// over the same n years, their two simulations correlating rx there
// (one-sided test at 5 %, dependentCorrelationZ).
bool significantlyBelow(double r, double best, double rx, int n);

// True when a verification r over nVerification years is significantly
// below a calibration r over nCalibration years. The years differ, so the
// two are independent: a one-sided test of the Fisher-z difference at 5 %.
bool verificationSignificantlyBelow(double calibrationR, int nCalibration, double verificationR, int nVerification);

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
