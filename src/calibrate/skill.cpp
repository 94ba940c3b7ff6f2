#include "calibrate/skill.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

#include "calibrate/objective.hpp"
#include "platform/run_state.hpp"

namespace arbolab {

// Fritts, H. C. (1976). Tree Rings and Climate. Academic Press, p. 24 (RE).
// Cook, E. R., Briffa, K. R. & Jones, P. D. (1994). Spatial regression
// methods in dendroclimatology: a review and comparison of two techniques.
// International Journal of Climatology 14, 379-402 (RE and CE): both are
// 1 - SSE / SS, the squared deviations of the verification years from the
// calibration mean for RE, from their own mean for CE.
std::pair<double, double> reductionOfError(const RunState& st, YearRange cal, YearRange ver) {
    double sx = 0, sy = 0, sxx = 0, sxy = 0, n = 0;
    for (int i = 1; i <= st.NUM; ++i)
        if (st.YEARS_ARRAY[i] >= cal.first && st.YEARS_ARRAY[i] <= cal.last) {
            const double x = st.ANOTHER_GR_MIDDLE[i], y = st.GR_INI[i];
            sx += x, sy += y, sxx += x * x, sxy += x * y, n += 1;
        }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double det = n * sxx - sx * sx;
    if (n < 2 || det == 0) return {nan, nan};
    const double b = (n * sxy - sx * sy) / det, a = (sy - b * sx) / n, calMean = sy / n;
    double sse = 0, sCal = 0, vy = 0, vn = 0;
    for (int i = 1; i <= st.NUM; ++i)
        if (st.YEARS_ARRAY[i] >= ver.first && st.YEARS_ARRAY[i] <= ver.last) vy += st.GR_INI[i], vn += 1;
    if (vn < 2) return {nan, nan};
    const double verMean = vy / vn;
    double sVer = 0;
    for (int i = 1; i <= st.NUM; ++i)
        if (st.YEARS_ARRAY[i] >= ver.first && st.YEARS_ARRAY[i] <= ver.last) {
            const double y = st.GR_INI[i], e = y - (a + b * st.ANOTHER_GR_MIDDLE[i]);
            sse += e * e;
            sCal += (y - calMean) * (y - calMean);
            sVer += (y - verMean) * (y - verMean);
        }
    return {sCal > 0 ? 1 - sse / sCal : nan, sVer > 0 ? 1 - sse / sVer : nan};
}

SetStatistics statisticsOf(const RunState& st, YearRange cal, std::optional<YearRange> ver) {
    SetStatistics s;
    s.calibration = agreementOver(st, cal);
    s.whole = agreementOver(st, {st.BEGYEAR, st.ENDYEAR});
    s.RE = s.CE = std::numeric_limits<double>::quiet_NaN();
    if (ver) {
        s.verification = agreementOver(st, *ver);
        std::tie(s.RE, s.CE) = reductionOfError(st, cal, *ver);
    } else {
        s.verification.r = s.verification.synch = std::numeric_limits<double>::quiet_NaN();
    }
    return s;
}

// Fisher, R. A. (1921). On the "probable error" of a coefficient of
// correlation deduced from a small sample. Metron 1, 3-32: z = atanh r is
// near normal with variance 1 / (n - 3).
double fisherZ(double r) { return std::atanh(std::clamp(r, -0.999999, 0.999999)); }

bool significantlyBelow(double r, double best, int n) {
    return (fisherZ(best) - fisherZ(r)) / std::sqrt(2.0 / (n - 3)) > Z_95;
}

bool verificationSignificantlyBelow(double calibrationR, int nCalibration, double verificationR, int nVerification) {
    const double d = (fisherZ(calibrationR) - fisherZ(verificationR)) / std::sqrt(1.0 / (nCalibration - 3) + 1.0 / (nVerification - 3));
    return d > Z_95;
}

}  // namespace arbolab
