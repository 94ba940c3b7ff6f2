#include "calibrate/skill.hpp"

#include <boost/math/distributions/normal.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/run_state.hpp"
#include "plots/statistics.hpp"

namespace arbolab {

namespace {
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

std::vector<char> yearsIn(const RunState& st, YearRange range) {
    std::vector<char> m(static_cast<std::size_t>(st.NUM) + 1, 0);
    for (int i = 1; i <= st.NUM; ++i) m[static_cast<std::size_t>(i)] = st.YEARS_ARRAY[i] >= range.first && st.YEARS_ARRAY[i] <= range.last;
    return m;
}
}  // namespace

Agreement agreementOver(const RunState& st, YearRange range) {
    REAL100 x, y;
    int n = 0;
    for (int i = 1; i <= st.NUM; ++i)
        if (st.YEARS_ARRAY[i] >= range.first && st.YEARS_ARRAY[i] <= range.last) {
            ++n;
            x[n] = st.GR_MIDDLE[i];
            y[n] = st.GR_INI[i];
        }
    Agreement a;
    a.years = n;
    a.r = n >= 2 ? pearson(n, x, y) : NaN;
    a.synch = n >= 2 ? synchronicityPercent(n, x, y) : NaN;
    a.p = correlationP(a.r, n);
    return a;
}

SetStatistics statisticsOf(const RunState& st, YearRange cal, std::optional<YearRange> ver) {
    SetStatistics s;
    s.calibration = agreementOver(st, cal);
    s.whole = agreementOver(st, {st.BEGYEAR, st.ENDYEAR});
    s.RE = s.CE = NaN;
    if (ver) {
        s.verification = agreementOver(st, *ver);
        std::vector<double> x(static_cast<std::size_t>(st.NUM) + 1, 0), y(x.size(), 0);
        for (int i = 1; i <= st.NUM; ++i) x[static_cast<std::size_t>(i)] = st.ANOTHER_GR_MIDDLE[i], y[static_cast<std::size_t>(i)] = st.GR_INI[i];
        const ReductionOfError e = reductionOfError(x, y, yearsIn(st, cal), yearsIn(st, *ver));
        s.RE = e.RE, s.CE = e.CE;
    } else {
        s.verification.r = s.verification.synch = s.verification.p = NaN;
    }
    return s;
}

// Fisher, R. A. (1921). On the "probable error" of a coefficient of
// correlation deduced from a small sample. Metron 1, 3-32: z = atanh r is
// near normal with variance 1 / (n - 3).
double fisherZ(double r) { return std::atanh(std::clamp(r, -0.999999, 0.999999)); }

// Meng, X.-L., Rosenthal, R. & Rubin, D. B. (1992). Comparing correlated
// correlation coefficients. Psychological Bulletin 111, 172-175:
// Z = (z1 - z2) sqrt((n - 3) / (2 (1 - rx) h)), with the mean squared
// correlation m = (r1^2 + r2^2) / 2, f = (1 - rx) / (2 (1 - m)) at most 1
// and h = (1 - f m) / (1 - m).
double dependentCorrelationZ(double r1, double r2, double rx, int n) {
    if (std::isnan(r1) || std::isnan(r2) || std::isnan(rx) || n < 4) return NaN;
    rx = std::clamp(rx, -0.999999, 0.999999);
    const double meanSquare = (r1 * r1 + r2 * r2) / 2;
    const double f = std::min(1.0, (1 - rx) / (2 * (1 - meanSquare)));
    const double h = (1 - f * meanSquare) / (1 - meanSquare);
    return (fisherZ(r1) - fisherZ(r2)) * std::sqrt((n - 3) / (2 * (1 - rx) * h));
}

double upperNormalP(double z) {
    if (std::isnan(z)) return NaN;
    return boost::math::cdf(boost::math::complement(boost::math::normal(), z));
}

bool significantlyBelow(double r, double best, double rx, int n) { return dependentCorrelationZ(best, r, rx, n) > Z_95; }

bool verificationSignificantlyBelow(double calibrationR, int nCalibration, double verificationR, int nVerification) {
    const double d = (fisherZ(calibrationR) - fisherZ(verificationR)) / std::sqrt(1.0 / (nCalibration - 3) + 1.0 / (nVerification - 3));
    return d > Z_95;
}

// Fritts, H. C. (1976). Tree Rings and Climate. Academic Press, p. 24 (RE).
// Cook, E. R., Briffa, K. R. & Jones, P. D. (1994). Spatial regression
// methods in dendroclimatology: a review and comparison of two techniques.
// International Journal of Climatology 14, 379-402 (RE and CE): both are
// 1 - SSE / SS, the squared deviations of the verification years from the
// calibration mean for RE, from their own mean for CE.
ReductionOfError reductionOfError(const std::vector<double>& x, const std::vector<double>& y,
                                  const std::vector<char>& calibration, const std::vector<char>& verification) {
    double calSum = 0, calN = 0, verSum = 0, verN = 0;
    for (std::size_t i = 0; i < y.size(); ++i) {
        if (calibration[i]) calSum += y[i], calN += 1;
        if (verification[i]) verSum += y[i], verN += 1;
    }
    if (calN < 2 || verN < 2) return {NaN, NaN};
    // A constant index over the calibration years has no line to rescale by.
    double first = NaN;
    bool constant = true;
    for (std::size_t i = 0; i < x.size(); ++i)
        if (calibration[i]) {
            if (std::isnan(first)) first = x[i];
            constant = constant && x[i] == first;
        }
    if (constant) return {NaN, NaN};
    const std::vector<double> fitted = rescaled(x, y, calibration);
    const double calMean = calSum / calN, verMean = verSum / verN;
    double sse = 0, aroundCal = 0, aroundVer = 0;
    for (std::size_t i = 0; i < y.size(); ++i)
        if (verification[i]) {
            sse += (y[i] - fitted[i]) * (y[i] - fitted[i]);
            aroundCal += (y[i] - calMean) * (y[i] - calMean);
            aroundVer += (y[i] - verMean) * (y[i] - verMean);
        }
    return {aroundCal > 0 ? 1 - sse / aroundCal : NaN, aroundVer > 0 ? 1 - sse / aroundVer : NaN};
}

std::vector<double> rescaled(const std::vector<double>& x, const std::vector<double>& y, const std::vector<char>& fit) {
    double n = 0, sx = 0, sy = 0;
    for (std::size_t i = 0; i < x.size(); ++i)
        if (fit[i]) n += 1, sx += x[i], sy += y[i];
    std::vector<double> out(x.size(), n > 0 ? sy / n : NaN);
    if (n < 2) return out;
    const double mx = sx / n, my = sy / n;
    double sxx = 0, sxy = 0;
    for (std::size_t i = 0; i < x.size(); ++i)
        if (fit[i]) sxx += (x[i] - mx) * (x[i] - mx), sxy += (x[i] - mx) * (y[i] - my);
    if (!(sxx > 0)) return out;
    const double b = sxy / sxx;
    for (std::size_t i = 0; i < x.size(); ++i) out[i] = my + b * (x[i] - mx);
    return out;
}

std::vector<double> standardized(const std::vector<double>& x, const std::vector<char>& fit) {
    double n = 0, sx = 0;
    for (std::size_t i = 0; i < x.size(); ++i)
        if (fit[i]) n += 1, sx += x[i];
    std::vector<double> out(x.size(), 0);
    if (n < 2) return out;
    const double mean = sx / n;
    double ss = 0;
    for (std::size_t i = 0; i < x.size(); ++i)
        if (fit[i]) ss += (x[i] - mean) * (x[i] - mean);
    if (!(ss > 0)) return out;
    const double sd = std::sqrt(ss / (n - 1));
    for (std::size_t i = 0; i < x.size(); ++i) out[i] = (x[i] - mean) / sd;
    return out;
}

double correlationOver(const std::vector<double>& x, const std::vector<double>& y, const std::vector<char>& use) {
    double n = 0, sx = 0, sy = 0;
    for (std::size_t i = 0; i < x.size(); ++i)
        if (use[i]) n += 1, sx += x[i], sy += y[i];
    if (n < 2) return NaN;
    const double mx = sx / n, my = sy / n;
    double sxx = 0, syy = 0, sxy = 0;
    for (std::size_t i = 0; i < x.size(); ++i)
        if (use[i]) sxx += (x[i] - mx) * (x[i] - mx), syy += (y[i] - my) * (y[i] - my), sxy += (x[i] - mx) * (y[i] - my);
    return sxx > 0 && syy > 0 ? sxy / std::sqrt(sxx * syy) : NaN;
}

}  // namespace arbolab
