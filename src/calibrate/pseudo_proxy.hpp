#pragma once
// The pseudo-proxy study: what a site's climate and years let a calibration
// pin down. Hidden "truth" sets (the starting set with a few parameters
// moved) are run on the site's own climate; each truth's index plus red
// noise, scaled so that the truth itself correlates with it only as well as
// real trees do, is calibrated exactly as `calibrate` would calibrate the
// site's chronology, and verified on the held-out years, where the truth's
// own r is the ceiling of what any fit can reach (the pseudo-proxy approach
// of Mann & Rutherford 2002 and Smerdon 2012, here for parameters).
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "calibrate/calibration.hpp"

namespace arbolab {

struct PseudoProxySettings {
    int cases = 20;                     // hidden truths
    int moved = 4;                      // parameters each truth moves, chosen at random among the free ones ...
    std::vector<std::string> movedKeys; // ... or exactly these (then `moved` is ignored)
    double noiseR = 0;                  // r of a truth with its pseudo-chronology over all years; 0: the default
    double persistence = 0.4;           // AR(1) coefficient of the noise
    bool bothHalves = false;            // each truth fitted on the calibration years and again with the halves swapped
    bool freeMoved = false;             // each case frees exactly what its truth moved: what a fit could do if it knew
    double truthOffset = 0;             // °C: every truth also moves the temperature offset P27 by this much (-3..3)
    // Each case's calibration starts from its truth instead of the starting
    // set: what a fit that maximises the calibration r does from the best
    // place there is. The start's r stays the starting set's.
    bool startAtTruth = false;
    unsigned long long seed = 1;
    int threads = 0;                    // cases calibrated at once, one core each; 0: every core
};

struct PseudoProxyCase {
    int truth = 0;                      // which truth (0-based)
    bool swapped = false;               // the halves swapped
    YearRange calibration, verification;
    std::vector<std::string> movedKeys; // what the truth moved
    std::vector<double> truthValues;    // of every free parameter, in trackbar order
    std::vector<double> fittedValues;   // the calibration's answer
    double startR = 0, truthR = 0, fittedR = 0;  // verification r of the three sets
    double truthPeriodR = 0;            // the truth's r over all years: the noise r
    double truthCalibrationR = 0;       // the truth's r over the calibration years
    double expectedR = 0;               // the calibration's expected verification r
    double calibrationSeconds = 0;
    bool keptStart = false;
    double rHat = 0;                    // the posterior's, where the method samples one; NaN otherwise
    double predictiveR = 0;             // verification r of the posterior-predictive mean; NaN without a posterior
    // The least mean |estimate - verification r| of any estimate of this
    // case's answer made from the calibration years (pseudo_noise.hpp).
    double verificationRFloor = 0;
};

struct PseudoProxyParameter {
    std::string key;
    double spanLow = 0, spanHigh = 0;
    int movedInTruth = 0;   // cases whose truth moved it
    int recovered = 0;      // of those: the fit within a tenth of its span of the truth, and nearer than the start
    int movedWrongly = 0;   // cases whose truth left it and the fit moved it by more than a tenth of its span
};

struct PseudoProxyStudy {
    double noiseR = 0;                  // as used
    std::string noiseRFrom;             // how it was chosen
    std::vector<std::string> freeKeys;
    std::vector<PseudoProxyCase> cases;
    std::vector<PseudoProxyParameter> parameters;
    double meanStartR = 0, meanTruthR = 0, meanFittedR = 0;
    double shareOfGain = 0;             // (fitted - start) / (truth - start), of the means
    int belowStart = 0;                 // cases whose fit verifies more than 0.05 below the start
    // Cases whose truth itself verifies more than 0.05 below the start: what
    // the verification years' noise leaves even to a method that always
    // kept the truth.
    int truthBelowStart = 0;
    int keptStart = 0;
    int withoutR = 0;                   // cases left out of the means: the truth or the start without r there
    double meanEstimateError = 0;       // mean |expected verification r - verification r|
    int notConverged = 0;               // cases whose posterior's R-hat is 1.1 or above
    // The floor of the estimate's error: the cases' mean verificationRFloor,
    // what an estimate told the truth and the noise's law would still miss.
    double estimateFloor = 0;
    double seconds = 0;
    bool stopped = false;               // interrupted: the cases finished so far
};

struct PseudoProxyProgress {
    int done = 0, cases = 0;
    double seconds = 0;
};

// Throws InputError for settings that cannot make a study, before any work.
PseudoProxyStudy pseudoProxyStudy(const PreparedSite& site, const CalibrationSettings& calibration,
                                  const PseudoProxySettings& study, const std::atomic<bool>* stop = nullptr,
                                  const std::function<void(const PseudoProxyProgress&)>& progress = {});
using PseudoProxyFunction = decltype(&pseudoProxyStudy);

// The study for a terminal: the headlines, what the data can pin down, one
// line per parameter, one per case.
std::string pseudoProxySummary(const PseudoProxyStudy& study);
// Its first lines: the cases, the mean verification r of the start, the
// truth and the fit, the share of the gain, the fits below the start, the
// estimate's error and its floor.
std::string pseudoProxyHeadlines(const PseudoProxyStudy& study);
// A parameter the data pin down: the fit recovered it in at least half the
// cases whose truth moved it.
bool pinnedDown(const PseudoProxyParameter& parameter);
// Which parameters the data pin down, which not (recovered of moved), which
// no truth moved.
std::string pseudoProxyPinnedDown(const PseudoProxyStudy& study);

// The mean figures of some cases (share of gain, below start, estimate error).
void summarisePseudoProxyCases(PseudoProxyStudy& study);

}  // namespace arbolab
