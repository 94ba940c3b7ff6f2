#include "chronology/prewhiten.hpp"

#include <cmath>
#include <limits>

#include "platform/sample_statistics.hpp"

namespace arbolab {

// Akaike, H. (1974). A new look at the statistical model identification.
// IEEE Transactions on Automatic Control 19, 716-723. Box, G. E. P. &
// Jenkins, G. M. (1976). Time Series Analysis: Forecasting and Control.
// Holden-Day. Cook, E. R. (1985). A time series analysis approach to
// tree ring standardization. PhD thesis, University of Arizona.
ArFit fitArByAic(const std::vector<double>& x) {
    ArFit fit;
    const std::size_t n = x.size();
    fit.residuals.assign(n, std::numeric_limits<double>::quiet_NaN());
    if (n == 0) return fit;
    fit.mean = sampleMean(x);
    if (n < 3) {
        fit.residuals = x;
        return fit;
    }
    const int maxOrder = static_cast<int>(std::min<double>(static_cast<double>(n) - 1, std::floor(10 * std::log10(static_cast<double>(n)))));
    // Autocovariances with divisor n, as the Yule-Walker estimate takes them.
    std::vector<double> c(static_cast<std::size_t>(maxOrder) + 1, 0);
    for (int k = 0; k <= maxOrder; ++k) {
        double s = 0;
        for (std::size_t t = static_cast<std::size_t>(k); t < n; ++t) s += (x[t] - fit.mean) * (x[t - static_cast<std::size_t>(k)] - fit.mean);
        c[static_cast<std::size_t>(k)] = s / static_cast<double>(n);
    }
    if (!(c[0] > 0)) {
        fit.residuals = x;
        return fit;
    }
    // Levinson-Durbin: the coefficients and innovation variance of each order.
    std::vector<double> phi, best;
    double v = c[0], bestAic = static_cast<double>(n) * std::log(v);
    for (int p = 1; p <= maxOrder; ++p) {
        double acc = c[static_cast<std::size_t>(p)];
        for (int j = 1; j < p; ++j) acc -= phi[static_cast<std::size_t>(j - 1)] * c[static_cast<std::size_t>(p - j)];
        const double k = acc / v;
        std::vector<double> next(static_cast<std::size_t>(p));
        for (int j = 1; j < p; ++j)
            next[static_cast<std::size_t>(j - 1)] = phi[static_cast<std::size_t>(j - 1)] - k * phi[static_cast<std::size_t>(p - j - 1)];
        next[static_cast<std::size_t>(p - 1)] = k;
        phi = std::move(next);
        v *= 1 - k * k;
        if (!(v > 0)) break;
        const double aic = static_cast<double>(n) * std::log(v) + 2.0 * p;
        if (aic < bestAic) bestAic = aic, best = phi;
    }
    fit.order = static_cast<int>(best.size());
    fit.coefficients = best;
    for (std::size_t t = static_cast<std::size_t>(fit.order); t < n; ++t) {
        double e = x[t] - fit.mean;
        for (int j = 1; j <= fit.order; ++j) e -= best[static_cast<std::size_t>(j - 1)] * (x[t - static_cast<std::size_t>(j)] - fit.mean);
        fit.residuals[t] = e + fit.mean;
    }
    return fit;
}

}  // namespace arbolab
