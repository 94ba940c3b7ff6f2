#include "chronology/signal_statistics.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/sample_statistics.hpp"

namespace arbolab {

// Wigley, T. M. L., Briffa, K. R. & Jones, P. D. (1984). On the average
// value of correlated time series, with applications in
// dendroclimatology and hydrometeorology. Journal of Climate and Applied
// Meteorology 23, 201-213.

Rbar meanInterSeriesCorrelation(const std::vector<IndexSeries>& series, int minOverlap) {
    Rbar out;
    double sum = 0;
    for (std::size_t i = 0; i < series.size(); ++i)
        for (std::size_t j = i + 1; j < series.size(); ++j) {
            std::vector<double> x, y;
            const IndexSeries &a = series[i], &b = series[j];
            const int from = std::max(a.firstYear, b.firstYear);
            const int to = std::min(a.firstYear + static_cast<int>(a.index.size()),
                                    b.firstYear + static_cast<int>(b.index.size()));
            for (int yr = from; yr < to; ++yr) {
                const double u = a.index[static_cast<std::size_t>(yr - a.firstYear)];
                const double v = b.index[static_cast<std::size_t>(yr - b.firstYear)];
                if (!std::isnan(u) && !std::isnan(v)) x.push_back(u), y.push_back(v);
            }
            if (static_cast<int>(x.size()) < minOverlap) continue;
            const double r = pearsonCorrelation(x, y);
            if (std::isnan(r)) continue;
            sum += r;
            ++out.pairs;
        }
    out.value = out.pairs ? sum / out.pairs : std::numeric_limits<double>::quiet_NaN();
    return out;
}

double expressedPopulationSignal(double rbar, double n) noexcept {
    return std::isnan(rbar) ? rbar : n * rbar / (1 + (n - 1) * rbar);
}

}  // namespace arbolab
