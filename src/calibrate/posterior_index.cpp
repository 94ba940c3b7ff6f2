#include "calibrate/posterior_index.hpp"

#include <cmath>

#include "platform/number_text.hpp"

namespace arbolab {
namespace {

std::string number(double v) { return std::isfinite(v) ? fixed(v, 0, 6) : std::string("NA"); }

}  // namespace

std::string posteriorIndexCsv(const PosteriorPredictive& p) {
    std::string out = "year,median_set,predictive_mean,mean_low,mean_high,predictive_low,predictive_high,chronology,period\n";
    for (const PredictiveYear& y : p.years)
        out += std::to_string(y.year) + "," + number(y.median) + "," + number(y.mean) + "," + number(y.meanLow) + "," +
               number(y.meanHigh) + "," + number(y.low) + "," + number(y.high) + "," + number(y.chronology) + "," +
               (y.calibration ? "calibration" : y.verification ? "verification" : "") + "\n";
    return out;
}

std::string posteriorIndexPath(const std::string& reportPath) {
    std::string stem = reportPath;
    if (stem.size() >= 5 && stem.compare(stem.size() - 5, 5, ".json") == 0) stem.resize(stem.size() - 5);
    return stem + "_posterior_index.csv";
}

}  // namespace arbolab
