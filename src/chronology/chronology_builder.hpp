#pragma once
// A standard chronology from ring widths, as dendrochronologists build one:
// each series detrended, ratio indices, a robust mean per year.
#include <string>
#include <vector>

#include "chronology/chronology_settings.hpp"
#include "chronology/signal_statistics.hpp"
#include "io/chronology_sources.hpp"

namespace arbolab {

struct ChronologyReport {
    int series = 0;                 // series used
    int firstYear = 0, lastYear = 0;  // of the chronology kept
    std::vector<int> depthYears, depth;  // sample depth per year, over every year with a value
    double rbar = 0;                // mean inter-series correlation; NaN when no pair overlaps enough
    int rbarPairs = 0;              // pairs that entered it
    double meanDepth = 0;           // over the years kept
    double eps = 0;                 // expressed population signal at epsN; NaN with rbar
    double epsN = 0;                // the count EPS is taken at (settings.epsCount)
    TreeSignal trees;               // rbar within and between trees, where EPS is taken at trees or series
    ChronologySettings settings;    // as built
    std::vector<std::pair<int, int>> droppedYears;  // ranges left out for too few series
    std::vector<std::string> straightLines;          // series a negative exponential did not fit
    std::vector<std::string> meanDetrended;          // series whose spline is not all positive: by their mean
    std::vector<std::string> shortSeries;            // series under 4 rings: by their mean
    int zeroRings = 0;                               // rings of width 0
    std::vector<std::string> implausible;            // rings wider than 50 mm, years after the present
    int missingRings = 0;                            // rings marked not measured
    std::vector<std::string> fileNotes;              // the site, and what the reader found odd in the file
    // The other chronology, reported beside the one built: the residual
    // one beside the standard, or the standard beside the residual.
    ChronologySeries sideBySide;
    std::vector<int> arOrders;                       // of each series prewhitened, by AIC
    std::vector<double> regionalCurve;               // RCS: width (mm) at cambial age 1, 2, ...
    int signalFreeIterations = 0;                    // signal-free: the iterations it took
    bool signalFreeSettled = true;                   // false where 25 iterations did not settle it
};

struct BuiltChronology {
    ChronologySeries chronology;
    ChronologyReport report;
};

// Is a chronology of the kind asked for: its name for the report.
const char* chronologyKindName(ChronologyOutput kind);

// Detrends every series, takes ratio indices and their biweight mean per
// year, and leaves out the years with fewer than `minDepth` series; also
// the residual chronology of the indices prewhitened. Throws
// InputError when no year keeps enough series.
BuiltChronology buildChronology(const std::vector<RingWidthSeries>& series, const ChronologySettings& settings,
                                const std::string& name);
BuiltChronology buildChronology(const std::vector<RingWidthSeries>& series, Detrending detrending, int minDepth,
                                const std::string& name);

// Rings wider than this are reported as implausible.
inline constexpr double WIDEST_PLAUSIBLE_MM = 50;

// The report as lines for a terminal.
std::vector<std::string> reportLines(const ChronologyReport& report);

}  // namespace arbolab
