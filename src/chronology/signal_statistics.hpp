#pragma once
// The common signal of a set of tree-ring series: the mean correlation
// between series (rbar) and the expressed population signal (EPS).
#include <vector>

#include "chronology/chronology_settings.hpp"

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
Rbar meanInterSeriesCorrelation(const std::vector<IndexSeries>& series, int minOverlap = RBAR_MIN_OVERLAP,
                                RbarCorrelation correlation = RbarCorrelation::Pearson);

// Spearman's rank correlation: Pearson's of the ranks, ties given their
// mean rank (Spearman 1904). NaN where either series is constant.
double spearmanCorrelation(const std::vector<double>& x, const std::vector<double>& y);

// rbar within and between trees and the effective rbar of a set of cores
// of `trees[i]` each (Briffa & Jones 1990, in Cook & Kairiukstis, pp.
// 137-152), as dplR's rwi.stats() counts them: pairs of cores of different
// trees with `minOverlap` common years give rbar.bt; a tree with such a
// pair is "good", and the pairs of its own cores give rbar.wt; c.eff is the
// harmonic mean of the good trees' cores (each counted from its within
// pairs), rbar.eff = rbar.bt / (rbar.wt + (1 - rbar.wt) / c.eff), or
// rbar.bt where no tree has two cores; n is the number of good trees.
struct TreeSignal {
    double rbarTot = 0, rbarWt = 0, rbarBt = 0, rbarEff = 0, cEff = 0;
    int nTot = 0, nWt = 0, nBt = 0, trees = 0;
};
TreeSignal treeSignal(const std::vector<IndexSeries>& series, const std::vector<int>& trees, int minOverlap,
                      RbarCorrelation correlation);

// The expressed population signal of a mean of n series whose mean
// correlation is rbar: n rbar / (1 + (n - 1) rbar) (Wigley, Briffa & Jones
// 1984). NaN with rbar. The chronology builder gives the mean sample depth
// as n and the rbar over all pairs: a variant of dplR's rwi.stats, whose n
// is the number of trees and whose rbar is the effective one (rbar.eff).
double expressedPopulationSignal(double rbar, double n) noexcept;

}  // namespace arbolab
