// The climate's temperature offset P27 and precipitation factor P28 freed in
// a calibration: the lockstep runs a moved climate as the plain run does, a
// known offset is found again from a strong signal, the answer runs again to
// its r from --tuned and from the saved file, and what cannot be fitted is
// refused with a sentence that says why.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>

#include "calibrate/calibration.hpp"
#include "calibrate/objective.hpp"
#include "calibrate/pseudo_proxy.hpp"
#include "calibrate/site_run.hpp"
#include "calibrate/site_settings.hpp"
#include "calibrate/skill.hpp"
#include "io/parameter_file.hpp"
#include "platform/errors.hpp"
#include "plots/statistics.hpp"
#include "run/commands.hpp"
#include "run/site_inputs.hpp"
#include "test_support.hpp"

using namespace arbolab;

namespace {

const std::string SAMPLE = std::string(ARBOLAB_SOURCE) + "/data/sample/";

RunInputs sampleInputs(const std::string& parameters = SAMPLE + "sample.par", const std::string& climate = SAMPLE + "site1950.cli") {
    return {parameters, climate, SAMPLE + "sample.crn", "55.0", "1999"};
}

// The sample's parameter file with one entry's line replaced.
std::string parametersWith(const test::TempDir& dir, const std::string& line, const std::string& replacement) {
    std::string par = test::readText(SAMPLE + "sample.par");
    const std::size_t at = par.find(line);
    if (at == std::string::npos) throw std::logic_error("no line " + line);
    par.replace(at, line.size(), replacement);
    const std::string path = dir / "changed.par";
    test::writeText(path, par);
    return path;
}

std::string errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const InputError& e) {
        return e.what();
    }
    return "";
}

}  // namespace

TEST(ClimateFree, TheLockstepRunsEveryMovedClimateAsThePlainRunDoes) {
    const PreparedSite site = prepareSite(sampleInputs(), {});
    for (const bool thaw : {false, true}) {
    SCOPED_TRACE(thaw ? "soil thaw" : "no soil thaw");
    CalibrationSettings s;
    s.freeKeys = {"P1", "P14", "P27", "P28"};
    s.soilMelting = thaw;
    const Objective o(site, s);
    ASSERT_EQ(o.free().size(), 4u);
    EXPECT_TRUE(o.isClimate(2) && o.isClimate(3) && !o.isClimate(1));
    // The grids about the file's 0 °C and factor 1: -3..3 °C by 0.1, 0.5..2 by 0.05.
    EXPECT_EQ(o.valueOf(2, o.free()[2]->min), -3.0);
    EXPECT_EQ(o.valueOf(2, o.free()[2]->max), 3.0);
    EXPECT_EQ(o.valueOf(2, 15), 1.5);
    EXPECT_EQ(o.valueOf(3, o.free()[3]->min), 0.5);
    EXPECT_EQ(o.valueOf(3, o.free()[3]->max), 2.0);
    EXPECT_EQ(o.valueOf(3, 3), 1.15);
    // Climates mixed in one batch, more than eight of some, one alone: eights
    // of one climate and eights of several.
    std::vector<std::vector<int>> candidates;
    for (int c = 0; c < 21; ++c) {
        std::vector<int> p = o.startPositions();
        p[0] += c % 3;
        p[1] += 7 * (c % 5);
        p[2] = c % 2 ? 15 : c == 20 ? -30 : 0;
        p[3] = c % 4 == 1 ? -6 : 0;
        candidates.push_back(p);
    }
    Objective::Evaluator evaluator(o);
    std::vector<Simulated> out;
    evaluator.run(candidates, out);
    for (std::size_t c = 0; c < candidates.size(); ++c) {
        RunState st;
        ASSERT_TRUE(o.runPlain(candidates[c], st));
        ASSERT_TRUE(out[c].defined);
        for (int i = 1; i <= o.years(); ++i) ASSERT_EQ(out[c].growth[i], st.GR_MIDDLE[i]) << "candidate " << c << ", year " << i;
    }
    // And the offset acts: 1.5 °C warmer is not the start.
    EXPECT_NE(out[1].growth[5], out[0].growth[5]);
    }
}

TEST(ClimateFree, AKnownOffsetIsFoundFromAStrongSignal) {
    // Truths: the start with 1.5 °C more, their index plus red noise at r 0.9.
    const PreparedSite site = prepareSite(sampleInputs(), {});
    CalibrationSettings s;
    s.freeKeys = {"P27"};
    s.budget = 3000;
    s.folds = 2;
    PseudoProxySettings study;
    study.cases = 2;
    study.moved = 0;
    study.truthOffset = 1.5;
    study.noiseR = 0.9;
    study.bothHalves = true;
    const PseudoProxyStudy done = pseudoProxyStudy(site, s, study);
    ASSERT_EQ(done.cases.size(), 4u);
    ASSERT_EQ(done.freeKeys, std::vector<std::string>{"P27"});
    for (const PseudoProxyCase& c : done.cases) {
        EXPECT_EQ(c.truthValues[0], 1.5);
        EXPECT_LE(std::fabs(c.fittedValues[0] - 1.5), 0.3 + 1e-9) << "truth " << c.truth << (c.swapped ? ", swapped" : "");
    }
}

TEST(ClimateFree, TheAnswerRunsAgainToItsRFromTheTunedLineAndFromTheSavedFile) {
    test::TempDir dir;
    SiteSettings typed;
    typed.parameters = SAMPLE + "sample.par";
    typed.climate = SAMPLE + "site1950.cli";
    typed.chronology = SAMPLE + "sample.crn";
    typed.latitude = "55.0";
    typed.end_year = "1999";
    typed.free = "P1,P22,P27,P28";
    typed.tuned = "P27=1.2 P28=0.8";  // the centres: a stand warmer and drier than the file says
    typed.method = "full";
    typed.budget = "1500";
    typed.folds = "0";
    typed.out = dir / "fit";
    SiteRunRequest r = requestOf(typed);
    r.calibrate = true;
    RunState st;
    const SiteRun done = runSite(r, st, calibrate);
    const CalibrationResult& c = *done.calibration;
    ASSERT_EQ(c.bestClimate.size(), 2u);
    EXPECT_NE(c.parameters[2].start, c.parameters[2].best);  // it moved from 1.2 °C
    EXPECT_EQ(c.parameters[2].start, 1.2);
    EXPECT_EQ(c.parameters[3].start, 0.8);
    EXPECT_EQ(c.bestClimate[0].first, "P27");
    EXPECT_EQ(c.parameters.back().key, "P28");
    EXPECT_EQ(c.parameters.back().best, c.bestClimate[1].second);
    // The run after the fit took the fitted climate.
    EXPECT_EQ(st.P_RES[27], c.bestClimate[0].second);
    EXPECT_EQ(st.P_RES[28], c.bestClimate[1].second);
    const double allYears = pearson(st.NUM, st.GR_MIDDLE, st.GR_INI);
    const double fitted = agreementOver(st, c.calibration).r;
    EXPECT_EQ(fitted, c.best.calibration.r);
    // The tuned line, as run takes it.
    std::string tuned;
    for (const auto& [key, value] : c.bestTuned) tuned += key + "=" + tunedValueText(key, value) + " ";
    for (const auto& [key, value] : c.bestClimate) tuned += key + "=" + shortestRoundTrip(value) + " ";
    SiteSettings again = typed;
    again.free = again.budget = again.folds = again.method = "";
    again.tuned = tuned;
    RunState st2;
    (void)runSite(requestOf(again), st2);
    EXPECT_EQ(agreementOver(st2, c.calibration).r, c.best.calibration.r) << tuned;
    // The saved file, P27 and P28 written.
    saveParameterFile(st, typed.parameters, dir / "fitted.par");
    const ParameterSet saved = readParameterFile(dir / "fitted.par");
    EXPECT_EQ(saved.P[27], c.bestClimate[0].second);
    EXPECT_EQ(saved.P[28], c.bestClimate[1].second);
    SiteSettings fromFile = again;
    fromFile.parameters = dir / "fitted.par";
    fromFile.tuned = "";  // the file holds them all
    RunState st3;
    (void)runSite(requestOf(fromFile), st3);
    EXPECT_EQ(pearson(st3.NUM, st3.GR_MIDDLE, st3.GR_INI), allYears);
}

TEST(ClimateFree, WhatCannotBeFittedIsRefusedWithWhy) {
    test::TempDir dir;
    // Per-year files whose precipitation is 0 on every day.
    for (int y = 1950; y <= 1999; ++y) {
        std::string text, line;
        std::istringstream in(test::readText(SAMPLE + "site" + std::to_string(y) + ".cli"));
        while (std::getline(in, line)) {
            std::istringstream f(line);
            std::string d, m, yy, p, t;
            f >> d >> m >> yy >> p >> t;
            text += d + " " + m + " " + yy + " 0 " + t + "\n";
        }
        test::writeText(dir / ("dry" + std::to_string(y) + ".cli"), text);
    }
    struct Case {
        std::string name, parameters, climate, free, says;
    };
    const std::string factor3 = parametersWith(dir, "  1.0000  28", "  3.0000  28");
    const std::vector<Case> cases{
        {"a factor outside 0.5..2", factor3, SAMPLE + "site1950.cli", "P28", "between 0.5 and 2; the parameter file's is 3"},
        {"no precipitation", SAMPLE + "sample.par", dir / "dry1950.cli", "P1,P28", "no precipitation on any day"},
        {"unknown key", SAMPLE + "sample.par", SAMPLE + "site1950.cli", "P30", "the climate's P27 P28"},
    };
    for (const Case& k : cases) {
        CalibrationSettings s;
        s.freeKeys = listItems(k.free);
        s.budget = 50;
        s.folds = 0;
        const std::string said = errorOf([&] { (void)calibrate(prepareSite(sampleInputs(k.parameters, k.climate), {}), s); });
        EXPECT_NE(said.find(k.says), std::string::npos) << k.name << ": " << said;
    }
    // A temperature factor of 0 leaves the offset nothing to shift.
    const std::string flat = parametersWith(dir, "  1.0000  26", "  0.0000  26");
    CalibrationSettings s;
    s.freeKeys = {"P27"};
    EXPECT_NE(errorOf([&] { (void)calibrate(prepareSite(sampleInputs(flat), {}), s); }).find("P26 is 0"), std::string::npos);
    // --tuned takes the climate's entries within their spans only.
    for (const char* bad : {"P27=warm", "P27=60", "P28=-1", "P28=11"})
        EXPECT_THROW(tunedValuesOf(bad), SettingError) << bad;
    EXPECT_EQ(tunedValuesOf("P27=-1.5 P28=1.25").back().second, 1.25);
}
