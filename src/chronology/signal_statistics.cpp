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

namespace {

// The years both series have an index in.
void commonYears(const IndexSeries& a, const IndexSeries& b, std::vector<double>& x, std::vector<double>& y) {
    x.clear();
    y.clear();
    const int from = std::max(a.firstYear, b.firstYear);
    const int to = std::min(a.firstYear + static_cast<int>(a.index.size()), b.firstYear + static_cast<int>(b.index.size()));
    for (int yr = from; yr < to; ++yr) {
        const double u = a.index[static_cast<std::size_t>(yr - a.firstYear)];
        const double v = b.index[static_cast<std::size_t>(yr - b.firstYear)];
        if (!std::isnan(u) && !std::isnan(v)) x.push_back(u), y.push_back(v);
    }
}

// The pair's correlation; NaN where it has fewer than minOverlap common years.
double pairCorrelation(const IndexSeries& a, const IndexSeries& b, int minOverlap, RbarCorrelation c,
                       std::vector<double>& x, std::vector<double>& y) {
    commonYears(a, b, x, y);
    if (static_cast<int>(x.size()) < minOverlap || x.empty()) return std::numeric_limits<double>::quiet_NaN();
    return c == RbarCorrelation::Pearson ? pearsonCorrelation(x, y) : spearmanCorrelation(x, y);
}

std::vector<double> ranks(const std::vector<double>& v) {
    std::vector<std::size_t> order(v.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return v[a] < v[b]; });
    std::vector<double> r(v.size());
    for (std::size_t i = 0; i < order.size();) {
        std::size_t j = i;
        while (j + 1 < order.size() && v[order[j + 1]] == v[order[i]]) ++j;
        const double mean = (static_cast<double>(i) + static_cast<double>(j)) / 2 + 1;
        for (std::size_t k = i; k <= j; ++k) r[order[k]] = mean;
        i = j + 1;
    }
    return r;
}

}  // namespace

double spearmanCorrelation(const std::vector<double>& x, const std::vector<double>& y) {
    const std::vector<double> rx = ranks(x), ry = ranks(y);
    return pearsonCorrelation(rx, ry);
}

Rbar meanInterSeriesCorrelation(const std::vector<IndexSeries>& series, int minOverlap, RbarCorrelation correlation) {
    Rbar out;
    double sum = 0;
    std::vector<double> x, y;
    for (std::size_t i = 0; i < series.size(); ++i)
        for (std::size_t j = i + 1; j < series.size(); ++j) {
            const double r = pairCorrelation(series[i], series[j], minOverlap, correlation, x, y);
            if (std::isnan(r)) continue;
            sum += r;
            ++out.pairs;
        }
    out.value = out.pairs ? sum / out.pairs : std::numeric_limits<double>::quiet_NaN();
    return out;
}

TreeSignal treeSignal(const std::vector<IndexSeries>& series, const std::vector<int>& trees, int minOverlap,
                      RbarCorrelation correlation) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    TreeSignal out;
    const int nTrees = trees.empty() ? 0 : *std::max_element(trees.begin(), trees.end()) + 1;
    std::vector<std::vector<std::size_t>> cores(static_cast<std::size_t>(nTrees));
    for (std::size_t i = 0; i < series.size(); ++i) cores[static_cast<std::size_t>(trees[i])].push_back(i);
    std::vector<double> x, y;
    std::vector<bool> good(static_cast<std::size_t>(nTrees), false);
    double sumBt = 0, sumWt = 0;
    for (int a = 0; a < nTrees; ++a)
        for (int b = a + 1; b < nTrees; ++b)
            for (std::size_t i : cores[static_cast<std::size_t>(a)])
                for (std::size_t j : cores[static_cast<std::size_t>(b)]) {
                    const double r = pairCorrelation(series[i], series[j], minOverlap, correlation, x, y);
                    if (std::isnan(r)) continue;
                    sumBt += r;
                    ++out.nBt;
                    good[static_cast<std::size_t>(a)] = good[static_cast<std::size_t>(b)] = true;
                }
    std::vector<double> coresOfTree;  // of the good trees
    for (int t = 0; t < nTrees; ++t) {
        if (!good[static_cast<std::size_t>(t)]) continue;
        ++out.trees;
        const std::vector<std::size_t>& c = cores[static_cast<std::size_t>(t)];
        int pairs = 0;
        for (std::size_t i = 0; i < c.size(); ++i)
            for (std::size_t j = i + 1; j < c.size(); ++j) {
                const double r = pairCorrelation(series[c[i]], series[c[j]], minOverlap, correlation, x, y);
                if (std::isnan(r)) continue;
                sumWt += r;
                ++pairs;
            }
        out.nWt += pairs;
        // The cores the tree's within pairs stand for: p pairs of k cores, p = k (k - 1) / 2.
        coresOfTree.push_back(pairs ? 0.5 + std::sqrt(0.25 + 2.0 * pairs) : 1.0);
    }
    out.nTot = out.nWt + out.nBt;
    out.rbarTot = out.nTot ? (sumWt + sumBt) / out.nTot : nan;
    out.rbarWt = out.nWt ? sumWt / out.nWt : nan;
    out.rbarBt = out.nBt ? sumBt / out.nBt : nan;
    if (out.nWt == 0) {
        out.cEff = out.nBt ? 1 : 0;
        out.rbarEff = out.rbarBt;
    } else {
        double reciprocal = 0;
        for (double k : coresOfTree) reciprocal += 1 / k;
        reciprocal /= static_cast<double>(coresOfTree.size());
        out.cEff = 1 / reciprocal;
        out.rbarEff = out.rbarBt / (out.rbarWt + (1 - out.rbarWt) * reciprocal);
    }
    return out;
}

double expressedPopulationSignal(double rbar, double n) noexcept {
    return std::isnan(rbar) ? rbar : n * rbar / (1 + (n - 1) * rbar);
}

}  // namespace arbolab
