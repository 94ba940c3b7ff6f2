// The posterior-predictive index: its mean is the mean of the draws'
// indices as the plain run computes them, its bands are type-7 quantiles of
// the draws, with and without their AR(1) noise, every year of the period
// gets one, and its table is the same bytes in any locale.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <tuple>

#include "api/arbolab.hpp"
#include "api/site_request.hpp"
#include "calibrate/calibration.hpp"
#include "calibrate/candidate_runs.hpp"
#include "calibrate/objective.hpp"
#include "calibrate/posterior.hpp"
#include "calibrate/posterior_predictive.hpp"
#include "platform/run_state.hpp"
#include "run/tuning_rules.hpp"
#include "test_support.hpp"

using namespace arbolab;

namespace {

const std::string SAMPLE = std::string(ARBOLAB_SOURCE) + "/data/sample/";

PreparedSite sampleSite() {
    return prepareSite({SAMPLE + "sample.par", SAMPLE + "site1950.cli", SAMPLE + "sample.crn", "55.0", "1999"}, {});
}

// x standardised with its mean and sample deviation over the years [first, last].
std::vector<double> zOver(const RunState& st, const REAL100& x, int first, int last) {
    double n = 0, sum = 0, ss = 0;
    for (int i = 1; i <= st.NUM; ++i)
        if (st.YEARS_ARRAY[i] >= first && st.YEARS_ARRAY[i] <= last) n += 1, sum += x[i];
    const double mean = sum / n;
    for (int i = 1; i <= st.NUM; ++i)
        if (st.YEARS_ARRAY[i] >= first && st.YEARS_ARRAY[i] <= last) ss += (x[i] - mean) * (x[i] - mean);
    const double sd = std::sqrt(ss / (n - 1));
    std::vector<double> z;
    for (int i = 1; i <= st.NUM; ++i) z.push_back((x[i] - mean) / sd);
    return z;
}

double pearson(const std::vector<double>& x, const std::vector<double>& y) {
    const double n = static_cast<double>(x.size());
    double mx = 0, my = 0;
    for (std::size_t i = 0; i < x.size(); ++i) mx += x[i] / n, my += y[i] / n;
    double sxy = 0, sxx = 0, syy = 0;
    for (std::size_t i = 0; i < x.size(); ++i)
        sxy += (x[i] - mx) * (y[i] - my), sxx += (x[i] - mx) * (x[i] - mx), syy += (y[i] - my) * (y[i] - my);
    return sxy / std::sqrt(sxx * syy);
}

// Five hand-made draws about the start of someBars()'s three bars.
std::vector<PosteriorDraw> fiveDraws(const std::vector<int>& start) {
    std::vector<PosteriorDraw> draws;
    for (const auto& [a, b, c] : {std::tuple{0, 0, 0}, {2, 0, 0}, {-2, 3, 0}, {0, -3, 1}, {1, 2, -1}}) {
        PosteriorDraw d;
        d.positions = {start[0] + a, start[1] + b, start[2] + c};
        draws.push_back(d);
    }
    return draws;
}

CalibrationSettings someBars() {
    CalibrationSettings s;
    s.freeKeys = {"P1", "P22", "P14"};
    s.calibration = YearRange{1950, 1969};
    s.verification = YearRange{1970, 1984};  // 1985-1999 in neither
    s.threads = 2;
    return s;
}

}  // namespace

TEST(PosteriorPredictive, DrawsAreThinnedEvenlyFromTheWalkersNotStuck) {
    const TrackBarRule& T1 = trackBarRule(1);  // positions 1..35
    EnsembleChain chain;
    for (int i = 0; i < 10; ++i) {
        chain.points.emplace_back();
        for (int w = 0; w < 4; ++w) chain.points.back().push_back({4.0 * i + w + 0.4, std::log(0.5), 0.3});
        // Walker 3 stuck far below the others' density.
        chain.logDensity.push_back({-1.0, -2.0 - 0.1 * i, -1.5, -100.0});
    }
    const std::vector<const TrackBarRule*> bars{&T1};
    // Three walkers' steps 5..9 hold 15 draws; 6 of them: every 2.5th, walker by walker.
    const std::vector<PosteriorDraw> d = thinnedDraws(chain, 5, bars, 6);
    ASSERT_EQ(d.size(), 6u);
    const int expected[] = {20, 22, 26, 29, 33, 35};  // 36 kept on the bar
    for (std::size_t k = 0; k < d.size(); ++k) {
        EXPECT_EQ(d[k].positions, std::vector<int>{expected[k]}) << k;
        EXPECT_DOUBLE_EQ(d[k].sigma, 0.5);
        EXPECT_DOUBLE_EQ(d[k].phi, 0.3);
    }
    EXPECT_EQ(thinnedDraws(chain, 5, bars, 500).size(), 15u);  // never more than there are
    EXPECT_TRUE(thinnedDraws(chain, 10, bars, 6).empty());

    // Three coordinates: a converged ensemble's log-density deviates by
    // sqrt(3/2) = 1.225, so walkers within 3.674 of the best mean stay.
    for (auto& step : chain.logDensity) step = {0.0, -3.6, -3.7, 2.0};
    EXPECT_EQ(walkersNotStuck(chain, 5, 3), (std::vector<std::size_t>{0, 3}));  // 0 is 2.0 below the best, 1 is 5.6
    for (auto& step : chain.logDensity) step = {0.0, -1.6, -1.65, 2.0};
    EXPECT_EQ(walkersNotStuck(chain, 5, 3), (std::vector<std::size_t>{0, 1, 2, 3}));
}

// Five hand-made draws run the plain way: the mean, the answer's index
// and the band of the mean, by hand.
TEST(PosteriorPredictive, MeanAndBandAreTheDrawsRunThePlainWay) {
    const PreparedSite site = sampleSite();
    const CalibrationSettings s = someBars();
    Objective o(site, s);
    CandidateRuns runs(o, 2);
    const std::vector<int> start = o.startPositions();
    const std::vector<PosteriorDraw> draws = fiveDraws(start);
    const std::vector<int> median = draws[3].positions;
    const PosteriorPredictive p =
        posteriorPredictive(runs, draws, median, o.mask(1950, 1969), o.mask(1970, 1984), 1);
    ASSERT_EQ(p.draws, 5);
    ASSERT_EQ(p.years.size(), 50u);

    std::vector<std::vector<double>> z;
    RunState st;
    for (const PosteriorDraw& d : draws) {
        st = RunState{};
        ASSERT_TRUE(o.runPlain(d.positions, st));
        z.push_back(zOver(st, st.GR_MIDDLE, 1950, 1969));
    }
    const std::vector<double> chronology = zOver(st, st.GR_INI, 1950, 1969);
    std::vector<double> meanV, chronologyV;
    for (std::size_t i = 0; i < 50; ++i) {
        const PredictiveYear& y = p.years[i];
        EXPECT_EQ(y.year, 1950 + static_cast<int>(i));
        EXPECT_EQ(y.calibration, y.year <= 1969);
        EXPECT_EQ(y.verification, y.year >= 1970 && y.year <= 1984);
        std::vector<double> v;
        for (const auto& zk : z) v.push_back(zk[i]);
        double mean = 0;
        for (double x : v) mean += x / 5;
        EXPECT_NEAR(y.mean, mean, 1e-9) << y.year;
        EXPECT_NEAR(y.median, z[3][i], 1e-9) << y.year;
        EXPECT_NEAR(y.chronology, chronology[i], 1e-9) << y.year;
        // Type 7 over 5 values: the 5 % quantile 0.2 of the way from the
        // least to the next, the 95 % 0.8 of the way from the fourth to the largest.
        std::sort(v.begin(), v.end());
        EXPECT_NEAR(y.meanLow, v[0] + 0.2 * (v[1] - v[0]), 1e-9) << y.year;
        EXPECT_NEAR(y.meanHigh, v[3] + 0.8 * (v[4] - v[3]), 1e-9) << y.year;
        EXPECT_LE(y.meanLow, y.mean);
        EXPECT_GE(y.meanHigh, y.mean);
        if (y.verification) meanV.push_back(y.mean), chronologyV.push_back(y.chronology);
    }
    EXPECT_NEAR(p.verificationR, pearson(meanV, chronologyV), 1e-9);
}

// The answer: of the same five draws, the one whose index (standardised
// over the fitted years) correlates best over every year with their mean
// index, found here by plain runs.
TEST(PosteriorPredictive, TheAnswerIsTheDrawNearestTheDrawsMeanIndex) {
    const PreparedSite site = sampleSite();
    const CalibrationSettings s = someBars();
    Objective o(site, s);
    CandidateRuns runs(o, 2);
    Fitting fit(runs, o.mask(1950, 1969));
    const std::vector<int> start = o.startPositions();
    const std::vector<PosteriorDraw> draws = fiveDraws(start);
    std::vector<std::vector<double>> z;
    for (const PosteriorDraw& d : draws) {
        RunState st;
        ASSERT_TRUE(o.runPlain(d.positions, st));
        z.push_back(zOver(st, st.GR_MIDDLE, 1950, 1969));
    }
    std::vector<double> mean(50, 0);
    for (const auto& zk : z)
        for (std::size_t i = 0; i < 50; ++i) mean[i] += zk[i] / 5;
    std::size_t nearest = 0;
    for (std::size_t k = 1; k < z.size(); ++k)
        if (pearson(z[k], mean) > pearson(z[nearest], mean)) nearest = k;
    const std::optional<std::vector<int>> answer = nearestToPredictiveMean(fit, draws);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, draws[nearest].positions) << "nearest draw " << nearest;
    EXPECT_FALSE(nearestToPredictiveMean(fit, {}).has_value());
}

// Every draw the same set: the band of the mean shuts on it, and the
// predictive band is that of AR(1) noise, z(0.95) stationary deviations
// either side (sigma 0.6, phi 0.5: 1.6449 * 0.6 / sqrt(0.75) = 1.1396).
TEST(PosteriorPredictive, PredictiveBandIsTheNoisesOwn) {
    const PreparedSite site = sampleSite();
    const CalibrationSettings s = someBars();
    Objective o(site, s);
    CandidateRuns runs(o, 2);
    PosteriorDraw d;
    d.positions = o.startPositions();
    d.sigma = 0.6;
    d.phi = 0.5;
    const std::vector<PosteriorDraw> draws(200, d);
    const PosteriorPredictive p = posteriorPredictive(runs, draws, d.positions, o.mask(1950, 1969), {}, 3);
    ASSERT_EQ(p.years.size(), 50u);
    double halfWidth = 0;
    for (const PredictiveYear& y : p.years) {
        EXPECT_NEAR(y.meanLow, y.mean, 1e-12);
        EXPECT_NEAR(y.meanHigh, y.mean, 1e-12);
        EXPECT_NEAR(y.mean, y.median, 1e-12);
        halfWidth += (y.high - y.low) / 2 / 50;
    }
    EXPECT_NEAR(halfWidth, 1.6449 * 0.6 / std::sqrt(0.75), 0.05);
    EXPECT_TRUE(std::isnan(p.verificationR));  // no verification years
    const PosteriorPredictive again = posteriorPredictive(runs, draws, d.positions, o.mask(1950, 1969), {}, 3);
    EXPECT_EQ(posteriorIndexCsv(again), posteriorIndexCsv(p));  // the seed gives the same band
}

TEST(PosteriorPredictive, CalibrationReportsItForThePosteriorOnly) {
    const PreparedSite site = sampleSite();
    CalibrationSettings s = someBars();
    s.method = "posterior";
    s.decision = "none";  // the answer is the posterior's
    s.budget = 6000;
    const CalibrationResult r = calibrate(site, s);
    const PosteriorPredictive& p = r.predictive;
    ASSERT_EQ(p.years.size(), 50u);
    // At most 200, fewer where the second half of chains this short (16
    // chains, a few generations at this budget) holds fewer.
    EXPECT_TRUE(p.draws >= 16 && p.draws <= 200) << p.draws;
    EXPECT_EQ(r.phaseRuns.predictive, p.draws + 1);  // every draw had growth, and the median set
    for (const PredictiveYear& y : p.years) {
        EXPECT_TRUE(y.meanLow <= y.mean && y.mean <= y.meanHigh) << y.year;
        EXPECT_TRUE(y.low <= y.meanLow && y.meanHigh <= y.high) << y.year;
    }
    // The answer's r, run in lockstep, is the plain run's to the last digits.
    EXPECT_NEAR(p.medianVerificationR, r.best.verification.r, 1e-12);
    EXPECT_NEAR(p.medianCalibrationR, r.best.calibration.r, 1e-12);
    const std::string draws = std::to_string(p.draws);
    EXPECT_NE(calibrationSummary(r).find("posterior-predictive mean of " + draws + " draws: calibration r "), std::string::npos);
    const std::string json = calibrationJson(r, site, s);
    EXPECT_NE(json.find("\"posterior_predictive\": {\"draws\": " + draws + ", "), std::string::npos);
    EXPECT_NE(json.find("\n    {\"year\": 1999, \"median\": "), std::string::npos);  // past the verification years

    std::setlocale(LC_ALL, "C");
    const std::string underC = posteriorIndexCsv(p);
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "locales-all is needed";
    const std::string underComma = posteriorIndexCsv(p);
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(underC, underComma);
    EXPECT_EQ(std::count(underC.begin(), underC.end(), '\n'), 51);
    EXPECT_EQ(underC.rfind("year,median_set,predictive_mean,mean_low,mean_high,predictive_low,predictive_high,chronology,period\n"
                           "1950,", 0), 0u);
    EXPECT_EQ(posteriorIndexPath("out/fit.json"), "out/fit_posterior_index.csv");

    s.method = "sparse";
    s.budget = 2000;
    const CalibrationResult sparse = calibrate(site, s);
    EXPECT_TRUE(sparse.predictive.years.empty());
    EXPECT_EQ(sparse.phaseRuns.predictive, 0);
    EXPECT_EQ(calibrationJson(sparse, site, s).find("posterior_predictive"), std::string::npos);
}

// The packages' calibrate result: the posterior's index as columns of the
// yearly table beside each year, its verification r in the summary, and
// the table beside the report.
TEST(PosteriorPredictive, PackagesGetItBesideTheYearlyTable) {
    api::linkedCalibration = &arbolab::calibrate;  // the search linked in, as the packages link it
    test::TempDir dir;
    api::Site site;
    site.parameters = SAMPLE + "sample.par";
    site.climate = SAMPLE + "site1950.cli";
    site.chronology = SAMPLE + "sample.crn";
    site.endYear = "1999";
    site.latitude = "55.0";
    api::CalibrationOptions o;
    o.free = {"P1", "P22", "P14"};
    o.method = "posterior";
    o.budget = 6000;
    o.threads = 2;
    o.report = dir / "fit.json";
    const api::CalibrationOutcome out = api::calibrate(site, o);
    const api::Column* year = out.run.yearly.find("year");
    const api::Column* mean = out.run.yearly.find("posterior_mean");
    ASSERT_TRUE(year && mean);
    ASSERT_EQ(mean->reals.size(), 50u);
    for (const char* name : {"posterior_median_set", "posterior_mean_low", "posterior_mean_high", "posterior_predictive_low",
                             "posterior_predictive_high"})
        EXPECT_NE(out.run.yearly.find(name), nullptr) << name;
    // The CSV beside the report holds the same means, year by year.
    const std::string csv = test::readText(dir / "fit_posterior_index.csv");
    std::size_t at = csv.find('\n') + 1;
    for (std::size_t i = 0; i < 50; ++i) {
        const std::size_t comma = csv.find(',', at), second = csv.find(',', comma + 1), third = csv.find(',', second + 1);
        EXPECT_EQ(std::stoi(csv.substr(at, comma - at)), year->integers[i]);
        EXPECT_NEAR(std::stod(csv.substr(second + 1, third - second - 1)), mean->reals[i], 1e-6);
        at = csv.find('\n', at) + 1;
    }
    const api::Column* r = out.summary.find("posterior_predictive_verification_r");
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(std::isfinite(r->reals.front()));
    EXPECT_NE(std::find(out.run.written.begin(), out.run.written.end(), dir / "fit_posterior_index.csv"),
              out.run.written.end());

    o.method = "sparse";
    o.budget = 2000;
    o.report.clear();
    const api::CalibrationOutcome sparse = api::calibrate(site, o);
    EXPECT_EQ(sparse.run.yearly.find("posterior_mean"), nullptr);
    EXPECT_TRUE(std::isnan(sparse.summary.find("posterior_predictive_verification_r")->reals.front()));
}
