#pragma once
// Further chronologies of a site beside the one a run reads: nearby stands
// of the same climate, the cheapest extra data a calibration can have. Each
// is read as the first is (any form, ring widths built into a chronology)
// and set beside the run's own years, so that one simulated index is
// compared with each.
#include <string>
#include <vector>

#include "platform/array1.hpp"

namespace arbolab {

struct SiteOptions;

struct OtherChronology {
    std::string path;        // as typed
    std::string series;      // the name of the series taken (a file's first)
    std::vector<int> years;  // increasing
    std::vector<double> index;
};

// Reads a further chronology in any form the first is read in (its first
// series: a series chosen by name or number is the first chronology's).
// InputError or ConversionError naming the file.
OtherChronology loadOtherChronology(const std::string& path, const SiteOptions& options);

// InputError where the chronology holds no year from `first` to `last`:
// said before a run, which could not compare it with any year.
void checkOverlap(const OtherChronology& c, int first, int last);

// The chronology's value for each of the run's years (entries 1..n of
// `years`), in a vector of n + 1 (entry 0 unused). InputError in one
// sentence where it lacks a year of the period.
std::vector<double> alignedChronology(const OtherChronology& c, const INTEGER100& years, int n);

}  // namespace arbolab
