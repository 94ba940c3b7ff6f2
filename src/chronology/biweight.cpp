#include "chronology/biweight.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace arbolab {

// Mosteller, F. & Tukey, J. W. (1977). Data Analysis and Regression.
// Addison-Wesley, pp. 203-209. Cook, E. R. & Kairiukstis, L. A. (eds.)
// (1990). Methods of Dendrochronology. Kluwer, pp. 125-127: one step from
// the median with c = 9, the weights (1 - u^2)^2 for |u| <= 1.
double median(std::vector<double> v) {
    const std::size_t n = v.size(), h = n / 2;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(h), v.end());
    const double upper = v[h];
    if (n % 2) return upper;
    return (*std::max_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(h)) + upper) / 2;
}

double biweightMean(std::vector<double> values) {
    if (values.empty()) return std::numeric_limits<double>::quiet_NaN();
    const double m = median(values);
    std::vector<double> deviations;
    deviations.reserve(values.size());
    for (double v : values) deviations.push_back(std::abs(v - m));
    const double s = median(deviations);
    double sw = 0, swx = 0;
    for (double v : values) {
        const double u = (v - m) / (9 * s + 1e-6);
        if (std::abs(u) > 1) continue;
        const double w = (1 - u * u) * (1 - u * u);
        sw += w;
        swx += w * v;
    }
    return swx / sw;  // the median itself has weight 1
}

}  // namespace arbolab
