#include "platform/sample_statistics.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <boost/math/distributions/students_t.hpp>

namespace arbolab {

double sampleMean(std::span<const double> x) noexcept {
    if (x.empty()) return std::numeric_limits<double>::quiet_NaN();
    double s = 0;
    for (const double v : x) s += v;
    return s / static_cast<double>(x.size());
}

double pearsonCorrelation(std::span<const double> x, std::span<const double> y) noexcept {
    const double mx = sampleMean(x), my = sampleMean(y);
    double sxx = 0, syy = 0, sxy = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        sxx += (x[i] - mx) * (x[i] - mx);
        syy += (y[i] - my) * (y[i] - my);
        sxy += (x[i] - mx) * (y[i] - my);
    }
    const double denominator = std::sqrt(syy * sxx);
    if (!(denominator > 0)) return std::numeric_limits<double>::quiet_NaN();
    return sxy / denominator;
}

double correlationP(double r, int n) noexcept {
    if (n < 3 || std::isnan(r)) return std::numeric_limits<double>::quiet_NaN();
    const double a = std::abs(r);
    if (a >= 1) return 0;
    const double df = n - 2;
    const double t = a * std::sqrt(df / (1 - a * a));
    const boost::math::students_t_distribution<double> student(df);
    return 2 * boost::math::cdf(boost::math::complement(student, t));
}

double criticalCorrelation(int n, double alpha) noexcept {
    if (n < 3 || !(alpha > 0 && alpha < 1)) return std::numeric_limits<double>::quiet_NaN();
    const double df = n - 2;
    const boost::math::students_t_distribution<double> student(df);
    const double t = boost::math::quantile(boost::math::complement(student, alpha / 2));
    return t / std::sqrt(df + t * t);
}

double quantile(std::vector<double> values, double q) {
    values.erase(std::remove_if(values.begin(), values.end(), [](double x) { return !std::isfinite(x); }), values.end());
    if (values.empty()) return std::numeric_limits<double>::quiet_NaN();
    std::sort(values.begin(), values.end());
    const double h = (static_cast<double>(values.size()) - 1) * q;
    const std::size_t lo = static_cast<std::size_t>(std::floor(h));
    const std::size_t hi = std::min(lo + 1, values.size() - 1);
    return values[lo] + (h - static_cast<double>(lo)) * (values[hi] - values[lo]);
}

}  // namespace arbolab
