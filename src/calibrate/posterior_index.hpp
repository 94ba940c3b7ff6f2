#pragma once
// The posterior-predictive index of a calibration, year by year, as its
// report and its table give it.
#include <limits>
#include <string>
#include <vector>

namespace arbolab {

struct PredictiveYear {
    int year = 0;
    double median = 0;               // the answer's standardised index (the draw nearest the mean)
    double mean = 0;                 // the posterior-predictive mean (the mean of the draws' indices)
    double meanLow = 0, meanHigh = 0;  // 5 and 95 % of the draws' indices: the parameters' uncertainty
    double low = 0, high = 0;        // 5 and 95 % of the indices with their AR(1) noise: a new chronology value's band
    double chronology = std::numeric_limits<double>::quiet_NaN();  // standardised alike
    bool calibration = false, verification = false;
};

struct PosteriorPredictive {
    int draws = 0;                   // the draws run (those with growth)
    std::vector<PredictiveYear> years;  // every year of the period
    // Pearson r with the chronology of the predictive mean and of the
    // median set over the calibration and the verification years (NaN without them).
    double calibrationR = std::numeric_limits<double>::quiet_NaN(), verificationR = calibrationR;
    double medianCalibrationR = calibrationR, medianVerificationR = calibrationR;
};

// The per-year table as CSV (year, median_set, predictive_mean, mean_low,
// mean_high, predictive_low, predictive_high, chronology, period), numbers
// with a point whatever the locale.
std::string posteriorIndexCsv(const PosteriorPredictive& p);

// The file the table goes to beside a calibration report: its name less
// ".json", with "_posterior_index.csv".
std::string posteriorIndexPath(const std::string& reportPath);

}  // namespace arbolab
