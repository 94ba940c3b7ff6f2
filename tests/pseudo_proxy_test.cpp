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
        EXPECT_NEAR(a.truthPeriodR, 0.7, 0.25);  // about the asked r, as a sample of years scatters
        EXPECT_GT(a.verificationRFloor, 0);
        EXPECT_LT(a.verificationRFloor, 0.5);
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
    // Truths that also warm the climate start from their own offset, free or not.
    study.truthOffset = 1.5;
    for (const bool offsetFree : {true, false}) {
        CalibrationSettings c = calibration;
        if (offsetFree) c.freeKeys.push_back("P27");
        const PseudoProxyStudy warm = pseudoProxyStudy(site, c, study);
        ASSERT_EQ(warm.cases.size(), 4u);
        for (const PseudoProxyCase& t : warm.cases) EXPECT_NEAR(t.fittedR, t.truthR, 1e-9) << offsetFree;
    }
}

// Pinned down: recovered in at least half the cases whose truth moved it;
// never moved: not tried. Long lists go on over lines a window shows whole.
TEST(PseudoProxy, WhatTheDataPinDownByHand) {
    PseudoProxyStudy s;
    s.cases.resize(4);
    auto parameter = [](const char* key, int moved, int recovered) {
        PseudoProxyParameter p;
        p.key = key, p.movedInTruth = moved, p.recovered = recovered;
        return p;
    };
    s.parameters = {parameter("P1", 4, 2), parameter("P2", 3, 1), parameter("P3", 0, 0), parameter("P4", 1, 1)};
    const bool expected[] = {true, false, false, true};
    for (std::size_t i = 0; i < s.parameters.size(); ++i) EXPECT_EQ(pinnedDown(s.parameters[i]), expected[i]) << s.parameters[i].key;
    EXPECT_EQ(pseudoProxyPinnedDown(s),
              "what this site's data can pin down (recovered in at least half the cases whose truth moved it): P1, P4\n"
              "not pinned down (recovered of moved): P2 (1 of 3)\n"
              "not moved by any truth, so not tried: P3\n");
    s.parameters.clear();
    for (int k = 10; k < 31; ++k) s.parameters.push_back(parameter(("P" + std::to_string(k)).c_str(), 10, k < 20 ? 9 : 0));
    const std::string text = pseudoProxyPinnedDown(s);
    EXPECT_EQ(text.rfind("what this site's data can pin down (recovered in at least half the cases whose truth moved it): P10, P11, P12, P13, P14,\n  P15, ", 0), 0u);
    std::size_t longest = 0, from = 0;
    for (std::size_t at; (at = text.find('\n', from)) != std::string::npos; from = at + 1) longest = std::max(longest, at - from);
    EXPECT_LE(longest, 120u);
    for (int k = 10; k < 31; ++k)
        EXPECT_NE(text.find(k < 20 ? "P" + std::to_string(k) + (k < 19 ? "," : "\n") : "P" + std::to_string(k) + " (0 of 10)"),
                  std::string::npos) << k;
}

// Stopped before a case finished, or no case with an r: said, with no
// figures (no "nan", no share "undefined", no folds blamed).
TEST(PseudoProxy, NoFiguresWithoutACase) {
    PseudoProxyStudy stopped;
    stopped.stopped = true;
    stopped.parameters.resize(2);
    summarisePseudoProxyCases(stopped);
    PseudoProxyStudy constant;
    constant.cases.resize(2);
    for (PseudoProxyCase& c : constant.cases) c.truthR = std::nan("");
    summarisePseudoProxyCases(constant);
    for (const auto& [study, said] : {std::pair{&stopped, "no case finished: no figures\n"},
                                      {&constant, "no case has an r over the verification years"}}) {
        const std::string text = pseudoProxySummary(*study);
        EXPECT_NE(text.find(said), std::string::npos) << text;
        for (const char* wrong : {"nan", "undefined", "folds", "share"}) EXPECT_EQ(text.find(wrong), std::string::npos) << wrong << "\n" << text;
    }
    EXPECT_EQ(pseudoProxyPinnedDown(stopped), "");
}

// The posterior on a budget too small for its chains: every case keeps
// the start's verification r, none fails, and each is counted as not converged.
TEST(PseudoProxy, APosteriorTooSmallToSampleFinishesEveryCaseAsNotConverged) {
    const PreparedSite site = sampleSite();
    CalibrationSettings calibration = smallCalibration();
    calibration.method = "posterior";
    calibration.budget = 300;
    PseudoProxySettings study;
    study.cases = 2;
    study.moved = 2;
    PseudoProxyStudy s;
    ASSERT_NO_THROW(s = pseudoProxyStudy(site, calibration, study));
    ASSERT_EQ(s.cases.size(), 2u);
    for (const PseudoProxyCase& c : s.cases) {
        EXPECT_TRUE(std::isinf(c.rHat));
        EXPECT_EQ(c.fittedR, c.startR);
    }
    EXPECT_EQ(s.notConverged, 2 - s.withoutR);
    EXPECT_NE(pseudoProxySummary(s).find("R-hat not reached"), std::string::npos) << pseudoProxySummary(s);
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

// Each case fitting only what its truth moved: the fit's values of every
// free parameter of the study, the others left at the start (where the
// truth has them too), so none of those counts as moved wrongly.
TEST(PseudoProxy, FittingOnlyTheMovedLeavesTheOthersAtTheStart) {
    const PreparedSite site = sampleSite();
    PseudoProxySettings study;
    study.cases = 4;
    study.moved = 2;
    study.freeMoved = true;
    study.seed = 5;
    study.threads = 2;
    const PseudoProxyStudy s = pseudoProxyStudy(site, smallCalibration(), study);
    ASSERT_EQ(s.cases.size(), 4u);
    for (const PseudoProxyCase& c : s.cases) {
        ASSERT_EQ(c.fittedValues.size(), s.freeKeys.size());
        for (std::size_t f = 0; f < s.freeKeys.size(); ++f)
            if (std::find(c.movedKeys.begin(), c.movedKeys.end(), s.freeKeys[f]) == c.movedKeys.end()) {
                EXPECT_EQ(c.fittedValues[f], c.truthValues[f]) << s.freeKeys[f];
            }
    }
    for (const PseudoProxyParameter& p : s.parameters) EXPECT_EQ(p.movedWrongly, 0) << p.key;
}
