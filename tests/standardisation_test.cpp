// The standardisations beyond one spline against what they are built to
// recover: an AR(1) series whose residuals are white, synthetic series
// sharing one age curve, a known common signal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

#include "chronology/chronology_builder.hpp"
#include "chronology/detrend_spline.hpp"
#include "chronology/prewhiten.hpp"
#include "platform/file_io.hpp"
#include "platform/sample_statistics.hpp"
#include "test_support.hpp"

using namespace arbolab;

namespace {

// Standard normal deviates by Box-Muller from a fixed generator, the same
// on every standard library.
class Normal {
public:
    explicit Normal(unsigned seed) : engine_(seed) {}
    double operator()() {
        const double u1 = (static_cast<double>(engine_()) + 1) / 4294967297.0, u2 = static_cast<double>(engine_()) / 4294967296.0;
        return std::sqrt(-2 * std::log(u1)) * std::cos(2 * std::numbers::pi * u2);
    }

private:
    std::mt19937 engine_;
};

double autocorrelation(const std::vector<double>& x, std::size_t lag) {
    const double m = sampleMean(x);
    double num = 0, den = 0;
    for (std::size_t t = 0; t < x.size(); ++t) den += (x[t] - m) * (x[t] - m);
    for (std::size_t t = lag; t < x.size(); ++t) num += (x[t] - m) * (x[t - lag] - m);
    return num / den;
}

ChronologySettings withDetrending(Detrending d) {
    ChronologySettings s;
    s.detrending = d;
    s.minDepth = 1;
    return s;
}

}  // namespace

// x_t = 0.6 x_(t-1) + e_t, 600 values about a mean of 1: AIC picks order 1,
// whose Yule-Walker coefficient is r_1 = c_1 / c_0 exactly, and the
// residuals are white (every autocorrelation of lags 1-10 within the 95 %
// band 2 / sqrt(n) of white noise), where the series' own lag-1
// autocorrelation is 0.6.
TEST(Standardisation, PrewhiteningAnAr1SeriesLeavesWhiteResiduals) {
    Normal e(20240611);
    std::vector<double> x(600);
    double v = 0;
    for (double& xi : x) xi = 1 + (v = 0.6 * v + 0.1 * e());
    const ArFit fit = fitArByAic(x);
    ASSERT_EQ(fit.order, 1);
    EXPECT_NEAR(fit.coefficients[0], autocorrelation(x, 1), 1e-12);
    EXPECT_NEAR(fit.coefficients[0], 0.6, 0.07);
    EXPECT_TRUE(std::isnan(fit.residuals[0]));
    const std::vector<double> r(fit.residuals.begin() + 1, fit.residuals.end());
    EXPECT_NEAR(sampleMean(r), 1, 0.01);  // the mean put back
    const double band = 2 / std::sqrt(static_cast<double>(r.size()));
    for (std::size_t lag = 1; lag <= 10; ++lag) EXPECT_LT(std::abs(autocorrelation(r, lag)), band) << lag;
    EXPECT_GT(autocorrelation(x, 1), 0.5);

    // White noise itself: order 0, the residuals the series.
    std::vector<double> w(300);
    for (double& wi : w) wi = 1 + 0.1 * e();
    const ArFit white = fitArByAic(w);
    EXPECT_EQ(white.order, 0);
    EXPECT_EQ(white.residuals, w);
}

// 60 series of 80 to 200 rings begun in years 1 to 300, each ring the age
// curve g(a) = 2 exp(-0.03 a) + 0.4 times a common signal of mean 1 and
// noise of 5 %. RCS recovers g where at least 20 series reach the age, and
// its chronology the common signal.
TEST(Standardisation, RegionalCurveRecoversTheSharedAgeCurve) {
    Normal e(7);
    auto g = [](double age) { return 2 * std::exp(-0.03 * age) + 0.4; };
    auto signal = [](int year) { return 1 + 0.25 * std::sin(2 * std::numbers::pi * year / 23.0); };
    std::vector<RingWidthSeries> series;
    std::vector<int> reaching(201, 0);
    std::size_t longest = 0;
    for (int i = 0; i < 60; ++i) {
        RingWidthSeries s{"S" + std::to_string(i), 1 + (i * 37) % 300, {}};
        const int length = 80 + (i * 53) % 121;
        longest = std::max(longest, static_cast<std::size_t>(length));
        for (int a = 1; a <= length; ++a) {
            s.widths.push_back(g(a) * signal(s.firstYear + a - 1) * (1 + 0.05 * e()));
            ++reaching[static_cast<std::size_t>(a)];
        }
        series.push_back(std::move(s));
    }
    const BuiltChronology b = buildChronology(series, withDetrending(Detrending::RegionalCurve), "rcs");
    const std::vector<double>& rc = b.report.regionalCurve;
    ASSERT_EQ(rc.size(), longest);
    for (std::size_t a = 1; a <= rc.size(); ++a) {
        if (reaching[a] >= 20) {
            EXPECT_NEAR(rc[a - 1] / g(static_cast<double>(a)), 1, 0.05) << a;
        }
    }
    std::vector<double> truth;
    for (int year : b.chronology.years) truth.push_back(signal(year));
    EXPECT_GT(pearsonCorrelation(b.chronology.index, truth), 0.97);
}

// Signal-free detrending (Melvin & Briffa 2008) keeps the common signal a
// spline of each series partly takes for growth trend: 40 series of 120
// rings begun every 10 years, each the age curve 1.5 exp(-0.02 a) + 0.5
// times a signal that swings over 60 years, with 10 % noise. Its
// chronology's error against the signal (in log) is smaller than the
// standard spline chronology's.
TEST(Standardisation, SignalFreeRecoversTheCommonSignalBetterThanOnePass) {
    Normal e(11);
    auto signal = [](int year) { return std::exp(0.3 * std::sin(2 * std::numbers::pi * year / 60.0)); };
    std::vector<RingWidthSeries> series;
    for (int i = 0; i < 40; ++i) {
        RingWidthSeries s{"S" + std::to_string(i), 1 + 10 * (i % 20), {}};
        for (int a = 1; a <= 120; ++a)
            s.widths.push_back((1.5 * std::exp(-0.02 * a) + 0.5) * signal(s.firstYear + a - 1) * std::exp(0.1 * e()));
        series.push_back(std::move(s));
    }
    auto error = [&](const ChronologySeries& c) {
        // Both on a mean of 1 in log over the years of full depth, then the RMS of the difference.
        std::vector<double> d;
        for (std::size_t i = 0; i < c.years.size(); ++i)
            if (c.depth[i] >= 6) d.push_back(std::log(c.index[i]) - std::log(signal(c.years[i])));
        const double m = sampleMean(d);
        double ss = 0;
        for (double v : d) ss += (v - m) * (v - m);
        return std::sqrt(ss / static_cast<double>(d.size()));
    };
    const BuiltChronology standard = buildChronology(series, withDetrending(Detrending::Spline), "standard");
    const BuiltChronology free = buildChronology(series, withDetrending(Detrending::SignalFree), "signal-free");
    EXPECT_TRUE(free.report.signalFreeSettled);
    EXPECT_GT(free.report.signalFreeIterations, 1);
    EXPECT_LT(error(free.chronology), 0.75 * error(standard.chronology))
        << error(free.chronology) << " against " << error(standard.chronology);
}

// The age-dependent spline (Melvin et al. 2007) leaves a straight line as it
// is (its second differences are 0), and its response to a wave of 150
// years changes along the series as its own wavelength grows: at ring t it
// is near the fixed spline's response at 50 + t years, 1 / (1 + lambda 12
// (1 - cos w)^2 / (2 + cos w)), w = 2 pi / 150, lambda of that wavelength.
TEST(Standardisation, AgeDependentSplineStiffensWithAge) {
    std::vector<double> line(300), wave(600);
    for (std::size_t t = 0; t < line.size(); ++t) line[t] = 2 + 0.01 * static_cast<double>(t);
    const std::vector<double> fitted = ageDependentSpline(line, 50);
    for (std::size_t t = 0; t < line.size(); ++t) EXPECT_NEAR(fitted[t], line[t], 1e-9) << t;

    const double w = 2 * std::numbers::pi / 150;
    for (std::size_t t = 0; t < wave.size(); ++t) wave[t] = 1 + 0.1 * std::sin(w * static_cast<double>(t));
    const std::vector<double> g = ageDependentSpline(wave, 50);
    auto response = [&](double period) {
        const double c = std::cos(2 * std::numbers::pi / period), lambda = (c + 2) / (12 * (c - 1) * (c - 1));
        return 1 / (1 + lambda * 12 * (1 - std::cos(w)) * (1 - std::cos(w)) / (2 + std::cos(w)));
    };
    // Crests and troughs of the wave at t = 37.5 + 75 k: the fitted amplitude there.
    for (std::size_t crest : {38u, 112u, 188u}) {
        const double expected = response(50.0 + static_cast<double>(crest));
        EXPECT_NEAR((g[crest] - 1) / (wave[crest] - 1), expected, 0.08) << crest;  // the wavelength changes within one wave: near, not at
    }
    EXPECT_GT(response(50 + 38.0), response(50 + 188.0) + 0.5);  // the stiffening is visible
}

// Cores that miss the pith: each series of the case above without its
// first 1 to 15 rings. With their pith offsets (the age of the first ring
// kept, as dplR's po) RCS still finds g where 20 series reach the age;
// counted from the first ring instead, the curve is shifted and misses it.
TEST(Standardisation, RegionalCurveTakesPithOffsets) {
    Normal e(7);
    auto g = [](double age) { return 2 * std::exp(-0.03 * age) + 0.4; };
    std::vector<RingWidthSeries> series;
    std::string offsets = "series,pith.offset\n";
    std::vector<int> reaching(220, 0);
    for (int i = 0; i < 60; ++i) {
        const int missed = 1 + (i * 7) % 15, length = 80 + (i * 53) % 121;
        RingWidthSeries s{"S" + std::to_string(i), 1 + (i * 37) % 300 + missed, {}};
        for (int a = missed + 1; a <= length; ++a) {
            s.widths.push_back(g(a) * (1 + 0.05 * e()));
            ++reaching[static_cast<std::size_t>(a)];
        }
        offsets += s.id + "," + std::to_string(missed + 1) + "\n";
        series.push_back(std::move(s));
    }
    test::TempDir dir;
    writeFileAtomically(dir / "po.csv", offsets);
    ChronologySettings s = withDetrending(Detrending::RegionalCurve);
    const std::vector<double> counted = buildChronology(series, s, "rcs").report.regionalCurve;
    setChronologySetting(s, "pith-offsets", dir / "po.csv");
    const std::vector<double> rc = buildChronology(series, s, "rcs").report.regionalCurve;
    EXPECT_TRUE(std::isnan(rc[0]));  // no series keeps its first ring
    double worst = 0, worstCounted = 0;
    for (std::size_t a = 1; a <= rc.size(); ++a)
        if (reaching[a] >= 20) {
            worst = std::max(worst, std::abs(rc[a - 1] / g(static_cast<double>(a)) - 1));
            worstCounted = std::max(worstCounted, std::abs(counted[a - 1] / g(static_cast<double>(a)) - 1));
        }
    EXPECT_LT(worst, 0.05);
    EXPECT_GT(worstCounted, 0.1);
}
