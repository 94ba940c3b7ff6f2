// The pseudo-proxy study on the synthetic sample: truths that move what was
// asked, noise at the asked r, the same cases on any number of threads, the
// halves swapped, its means worked by hand, and bad settings refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "calibrate/pseudo_proxy.hpp"
#include "platform/errors.hpp"
#include "run/site_inputs.hpp"

using namespace arbolab;

namespace {

const std::string SAMPLE = std::string(ARBOLAB_SOURCE) + "/data/sample/";

PreparedSite sampleSite() {
    return prepareSite({SAMPLE + "sample.par", SAMPLE + "site1950.cli", SAMPLE + "sample.crn", "55.0", "1999"}, {});
}

CalibrationSettings smallCalibration() {
    CalibrationSettings s;
    s.freeKeys = {"P1", "P14", "P18", "P22"};
    s.budget = 200;
    s.folds = 2;
    return s;
}

}  // namespace

TEST(PseudoProxy, TruthsMoveWhatWasAskedWithNoiseAtTheAskedRAndRepeatOnAnyThreadCount) {
    const PreparedSite site = sampleSite();
    PseudoProxySettings study;
    study.cases = 3;
    study.movedKeys = {"P22", "P14"};
    study.noiseR = 0.7;
    study.bothHalves = true;
    study.threads = 1;
    const PseudoProxyStudy one = pseudoProxyStudy(site, smallCalibration(), study);
    study.threads = 3;
    const PseudoProxyStudy three = pseudoProxyStudy(site, smallCalibration(), study);
    ASSERT_EQ(one.cases.size(), 6u);
    ASSERT_EQ(three.cases.size(), 6u);
    const std::vector<std::string> free{"P1", "P22", "P18", "P14"};  // trackbar order
    ASSERT_EQ(one.freeKeys.size(), 4u);
    for (std::size_t c = 0; c < one.cases.size(); ++c) {
        const PseudoProxyCase& a = one.cases[c];
        EXPECT_EQ(a.truth, static_cast<int>(c / 2));
        EXPECT_EQ(a.swapped, c % 2 == 1);
        std::vector<std::string> moved = a.movedKeys;
        std::sort(moved.begin(), moved.end());
        EXPECT_EQ(moved, (std::vector<std::string>{"P14", "P22"}));
        EXPECT_NEAR(a.truthPeriodR, 0.7, 1e-9);
        // The unmoved parameters are the start's in every truth.
        for (std::size_t f = 0; f < one.freeKeys.size(); ++f)
            if (one.freeKeys[f] == "P1" || one.freeKeys[f] == "P18") {
                EXPECT_EQ(a.truthValues[f], one.cases[0].truthValues[f]) << one.freeKeys[f];
            }
        EXPECT_EQ(a.fittedR, three.cases[c].fittedR);
        EXPECT_EQ(a.truthR, three.cases[c].truthR);
        EXPECT_EQ(a.expectedR, three.cases[c].expectedR);
    }
    // The halves swapped: the first case's calibration years verify the second.
    EXPECT_EQ(one.cases[1].calibration.first, one.cases[0].verification.first);
    EXPECT_EQ(one.cases[1].verification.last, one.cases[0].calibration.last);
    EXPECT_EQ(one.cases[0].calibration.first, 1950);
    EXPECT_EQ(one.cases[0].calibration.last, 1974);
    // Different truths, different moves.
    EXPECT_NE(one.cases[0].truthValues, one.cases[2].truthValues);
    int moved = 0;
    for (const PseudoProxyParameter& p : one.parameters) moved += p.movedInTruth;
    EXPECT_EQ(moved, 12);  // two a case
}

TEST(PseudoProxy, MeansAsWorkedByHand) {
    PseudoProxyStudy s;
    PseudoProxyCase a, b;
    a.startR = 0.1, a.truthR = 0.5, a.fittedR = 0.3, a.expectedR = 0.2;
    b.startR = 0.2, b.truthR = 0.4, b.fittedR = 0.1, b.expectedR = 0.3, b.keptStart = true;
    s.cases = {a, b};
    summarisePseudoProxyCases(s);
    EXPECT_NEAR(s.meanStartR, 0.15, 1e-12);
    EXPECT_NEAR(s.meanTruthR, 0.45, 1e-12);
    EXPECT_NEAR(s.meanFittedR, 0.2, 1e-12);
    EXPECT_NEAR(s.shareOfGain, 0.05 / 0.30, 1e-12);
    EXPECT_EQ(s.belowStart, 1);  // 0.1 < 0.2 - 0.05
    EXPECT_EQ(s.keptStart, 1);
    EXPECT_NEAR(s.meanEstimateError, 0.15, 1e-12);
    EXPECT_EQ(s.truthBelowStart, 0);
    s.cases[0].truthR = 0.04;  // the truth itself below 0.1 - 0.05
    summarisePseudoProxyCases(s);
    EXPECT_EQ(s.truthBelowStart, 1);
    // Truths that verify no better than the start leave no gain to share.
    s.cases[0].truthR = 0.1, s.cases[1].truthR = 0.1;
    summarisePseudoProxyCases(s);
    EXPECT_TRUE(std::isnan(s.shareOfGain));
}

// Started at the truth, a calibration that does not search answers the
// truth itself: it verifies as the truth does, while the start's r stays
// the starting set's, as in the study started from the start.
TEST(PseudoProxy, StartedAtTheTruthTheAnswerIsTheTruthAndTheStartStaysTheStart) {
    const PreparedSite site = sampleSite();
    PseudoProxySettings study;
    study.cases = 2;
    study.movedKeys = {"P22", "P14"};
    study.noiseR = 0.6;
    study.bothHalves = true;
    study.threads = 2;
    CalibrationSettings calibration = smallCalibration();
    calibration.method = "start";
    calibration.tuned = {{"P22", 100}};  // the start's, which each truth moves: the truth's value starts
    const PseudoProxyStudy fromStart = pseudoProxyStudy(site, calibration, study);
    study.startAtTruth = true;
    const PseudoProxyStudy fromTruth = pseudoProxyStudy(site, calibration, study);
    ASSERT_EQ(fromTruth.cases.size(), 4u);
    for (std::size_t c = 0; c < fromTruth.cases.size(); ++c) {
        const PseudoProxyCase& a = fromStart.cases[c];
        const PseudoProxyCase& t = fromTruth.cases[c];
        EXPECT_NEAR(a.fittedR, a.startR, 1e-9) ;
        EXPECT_NEAR(t.fittedR, t.truthR, 1e-9);
        EXPECT_NEAR(t.startR, a.startR, 1e-9);
        EXPECT_EQ(t.truthR, a.truthR);
        for (std::size_t f = 0; f < t.fittedValues.size(); ++f) EXPECT_NEAR(t.fittedValues[f], t.truthValues[f], 1e-9);
    }
    EXPECT_NEAR(fromTruth.shareOfGain, 1, 1e-9);
    EXPECT_NEAR(fromStart.shareOfGain, 0, 1e-9);
}

TEST(PseudoProxy, BadSettingsRefusedBeforeAnyWork) {
    const PreparedSite site = sampleSite();
    auto refused = [&](PseudoProxySettings study, CalibrationSettings calibration = smallCalibration()) {
        EXPECT_THROW(pseudoProxyStudy(site, calibration, study), InputError);
    };
    PseudoProxySettings s;
    s.cases = 0;
    refused(s);
    s = {}, s.noiseR = 1.2;
    refused(s);
    s = {}, s.persistence = 1;
    refused(s);
    s = {}, s.movedKeys = {"P2"};  // not free
    refused(s);
    s = {}, s.moved = 5;           // more than the four free
    refused(s);
    CalibrationSettings none = smallCalibration();
    none.noVerification = true;
    refused({}, none);
}
