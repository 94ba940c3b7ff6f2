#pragma once
// Tukey's biweight robust mean, the chronology's mean of indices per year.
#include <vector>

namespace arbolab {

// One step of Tukey's biweight from the median, c = 9 median absolute
// deviations (Mosteller & Tukey 1977; Cook & Kairiukstis 1990). NaN for no
// values.
double biweightMean(std::vector<double> values);

// The median (the mean of the two middle values for an even count).
double median(std::vector<double> v);

}  // namespace arbolab
