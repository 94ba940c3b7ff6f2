#include "platform/sample_statistics.hpp"

#include <cmath>
#include <limits>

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

}  // namespace arbolab
