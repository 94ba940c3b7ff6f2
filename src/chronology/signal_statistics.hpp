#pragma once
// The common signal of a set of tree-ring series: the mean correlation
// between series (rbar) and the expressed population signal (EPS).
#include <vector>

namespace arbolab {

// One detrended series: its index from `firstYear` on, NaN where it has none.
struct IndexSeries {
    int firstYear = 0;
    std::vector<double> index;
};

// Pairs of series enter rbar when they overlap at least this many years.
inline constexpr int RBAR_MIN_OVERLAP = 30;

struct Rbar {
    double value = 0;  // NaN when no pair overlaps enough
    int pairs = 0;     // pairs that entered it
};

// The mean Pearson correlation over every pair of series with at least
// `minOverlap` common years (Wigley, Briffa & Jones 1984; the "rbar.tot"
// of dplR's rwi.stats).
Rbar meanInterSeriesCorrelation(const std::vector<IndexSeries>& series, int minOverlap = RBAR_MIN_OVERLAP);

// The expressed population signal of a mean of n series whose mean
// correlation is rbar: n rbar / (1 + (n - 1) rbar) (Wigley, Briffa & Jones
// 1984). NaN with rbar. The chronology builder gives the mean sample depth
// as n and the rbar over all pairs: a variant of dplR's rwi.stats, whose n
// is the number of trees and whose rbar is the effective one (rbar.eff).
double expressedPopulationSignal(double rbar, double n) noexcept;

}  // namespace arbolab
