// What the default calibration promises, checked where the answer is known
// and on real sites: pseudo-proxies made by the model itself, and six real
// station and ring-width pairs (tests/data/dev_sites, see its README), each
// fitted on one half of its years and verified on the other, both ways.
// Minutes of work: labelled slow, and left out of the sanitizer builds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "calibrate/calibration.hpp"
#include "platform/number_text.hpp"
#include "run/commands.hpp"
#include "test_support.hpp"

using namespace arbolab;

namespace {

const std::string SAMPLE = std::string(ARBOLAB_SOURCE) + "/data/sample/";
const std::string DEV = std::string(ARBOLAB_TEST_DATA) + "/dev_sites/";

PreparedSite sampleSite(const std::string& parameters, const std::string& chronology) {
    return prepareSite({parameters, SAMPLE + "site1950.cli", chronology, "55.0", "1999"}, {});
}

// The start set's figures with another parameter file: a calibration that fits nothing.
SetStatistics statisticsOf(const PreparedSite& site, YearRange calibration) {
    CalibrationSettings s;
    s.method = "start";
    s.folds = 0;
    s.calibration = calibration;
    return calibrate(site, s).start;
}

}  // namespace

TEST(CalibrationProof, PseudoProxyReachesTheTruthsFitWithTheTruthInsideTheRanges) {
    // The sample chronology is truth.par's index plus red noise; sample.par
    // differs from the truth in T1, W2, C2 and Tbeg.
    const double truthR = statisticsOf(sampleSite(SAMPLE + "truth.par", SAMPLE + "sample.crn"), {1950, 1974}).calibration.r;
    CalibrationSettings s;
    s.threads = 2;
    const CalibrationResult r = calibrate(sampleSite(SAMPLE + "sample.par", SAMPLE + "sample.crn"), s);
    EXPECT_GE(r.best.calibration.r, truthR - 0.01);
    EXPECT_FALSE(r.keptStart);
    const std::map<std::string, double> truth{{"P1", 4}, {"P18", 0.2}, {"P14", 0.8}, {"P22", 90}};
    for (const ParameterResult& p : r.parameters) {
        const auto t = truth.find(p.key);
        const double value = t == truth.end() ? p.start : t->second;  // the others are the truth's already
        EXPECT_LE(p.low, value + 1e-9) << p.key;
        EXPECT_GE(p.high, value - 1e-9) << p.key;
    }
}

TEST(CalibrationProof, WhereFourParametersActAboutFourAreFreed) {
    // A chronology made from sample.par with four values changed (T2 11,
    // W3 0.55, C1 0.45, q 0.006) plus a little red noise: the start is far
    // off (r about -0.2), and moving four bars is enough to reach the truth.
    test::TempDir dir;
    std::string par = test::readText(SAMPLE + "sample.par");
    for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
             {" 14.0000   2", " 11.0000   2"}, {"  0.7000  19", "  0.5500  19"}, {"  0.7000  16", "  0.4500  16"}, {"  0.0030  21", "  0.0060  21"}}) {
        const std::size_t at = par.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        par.replace(at, from.size(), to);
    }
    test::writeText(dir / "truth4.par", par);
    RunState truth;
    const PreparedSite truthSite = sampleSite(dir / "truth4.par", SAMPLE + "sample.crn");
    calculationRun(truth, truthSite.inputs, truthSite.options(false));
    test::Lcg random{4};
    std::string chronology;
    double noise = 0;
    for (int i = 1; i <= truth.NUM; ++i) {
        // AR(1) with memory 0.5; innovations uniform with deviation 0.06.
        noise = 0.5 * noise + 0.06 * std::sqrt(12.0) * (static_cast<double>(random.below(1000001)) / 1000000 - 0.5);
        chronology += std::to_string(truth.YEARS_ARRAY[i]) + " " + shortestRoundTrip(truth.ANOTHER_GR_MIDDLE[i] + noise) + "\n";
    }
    test::writeText(dir / "four.crn", chronology);
    const double truthR = statisticsOf(sampleSite(dir / "truth4.par", dir / "four.crn"), {1950, 1974}).calibration.r;
    CalibrationSettings s;
    s.threads = 2;
    const CalibrationResult r = calibrate(sampleSite(SAMPLE + "sample.par", dir / "four.crn"), s);
    int freed = 0;
    std::string keys;
    for (const ParameterResult& p : r.parameters)
        if (p.freed) ++freed, keys += p.key + " ";
    EXPECT_GE(freed, 2) << keys;
    EXPECT_LE(freed, 6) << keys;
    EXPECT_GE(r.best.calibration.r, truthR - 0.03) << keys;
}

TEST(CalibrationProof, RealSitesVerifyAtLeastAsWellAsTheStart) {
    test::TempDir dir;
    for (const char* station : {"merced", "seattle", "sion"})
        ASSERT_EQ(std::system(("gzip -dc '" + DEV + station + ".csv.gz' > '" + dir / station + ".csv'").c_str()), 0);
    std::ifstream list(DEV + "fits.csv");
    std::string line;
    std::getline(list, line);
    double startSum = 0, bestSum = 0, expectedSum = 0;
    int fits = 0;
    while (std::getline(list, line)) {
        std::vector<std::string> c;
        std::stringstream cells(line);
        for (std::string cell; std::getline(cells, cell, ',');) c.push_back(cell);
        ASSERT_EQ(c.size(), 8u) << line;
        SiteOptions options;
        options.firstYear = std::stoi(c[4]);
        const PreparedSite site = prepareSite({SAMPLE + "sample.par", dir / c[1], DEV + c[2], c[3], c[5]}, options);
        CalibrationSettings s;
        s.threads = 2;
        s.calibration = parseYearRange(c[6]);
        s.verification = parseYearRange(c[7]);
        const CalibrationResult r = calibrate(site, s);
        const double verification = std::isnan(r.best.verification.r) ? -1 : r.best.verification.r;
        EXPECT_GE(verification, r.start.verification.r - 0.05) << c[0];
        startSum += r.start.verification.r;
        bestSum += verification;
        expectedSum += r.expectedVerificationR;
        ++fits;
        std::printf("%-14s start %6.3f  calibration %6.3f  cross-validated %6.3f  verification %6.3f%s\n", c[0].c_str(),
                    r.start.verification.r, r.best.calibration.r, r.expectedVerificationR, verification,
                    r.keptStart ? "  (start kept)" : "");
    }
    ASSERT_EQ(fits, 12);
    EXPECT_GT(bestSum / fits, startSum / fits);
    // The cross-validated r tells beforehand, on average, what verification finds.
    EXPECT_NEAR(expectedSum / fits, bestSum / fits, 0.15);
}
