// The chronology's methods against references that do not come from this
// code: the biweight, the negative exponential and rbar worked by hand, and
// the spline chronology, rbar and EPS of real ITRDB files against the
// figures dplR published for them (tests/data/README.md gives where).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "chronology/biweight.hpp"
#include "chronology/chronology_builder.hpp"
#include "chronology/detrend_negexp.hpp"
#include "chronology/detrend_spline.hpp"
#include "chronology/signal_statistics.hpp"
#include "io/tucson_rwl.hpp"
#include "test_support.hpp"

using namespace arbolab;

namespace {

std::vector<RingWidthSeries> realSeries(const std::string& name) {
    return readTucsonRwl(test::readText(std::string(ARBOLAB_TEST_DATA) + "/rwl/" + name), name).series;
}

// Ring-width indices as dplR's detrend(method = "Spline") makes them by
// default: each series divided by a spline of floor(0.67 n) years with a
// 50 % response there. (The chronology builder takes two thirds of n,
// unrounded; its own results are compared further below with that in mind.)
std::vector<IndexSeries> dplrSplineIndices(std::vector<RingWidthSeries> series) {
    std::vector<IndexSeries> out;
    for (RingWidthSeries& s : series) {
        // dplR's data set wa082 holds 0 for the one ring its file marks as not measured.
        for (double& w : s.widths)
            if (std::isnan(w)) w = 0;
        const std::vector<double> curve = smoothingSpline(s.widths, std::floor(0.67 * static_cast<double>(s.widths.size())));
        IndexSeries ix{s.firstYear, {}};
        for (std::size_t t = 0; t < curve.size(); ++t) ix.index.push_back(s.widths[t] / curve[t]);
        out.push_back(std::move(ix));
    }
    return out;
}

double sumOfSquaredResiduals(const std::vector<double>& y, const std::vector<double>& curve) {
    double s = 0;
    for (std::size_t t = 0; t < y.size(); ++t) s += (y[t] - curve[t]) * (y[t] - curve[t]);
    return s;
}

}  // namespace

// One step from the median, c = 9 median absolute deviations, weights
// (1 - u^2)^2 for |u| <= 1, u = (x - median) / (9 MAD): the definition of
// dplR's tbrm(). With deviations in whole numbers over 9 MAD = 18, every
// weight is (324 - d^2)^2 / 324^2 and the 324^2 cancels:
//
// {2, 4, 5, 6, 7, 18, 40}: median 6, |x - 6| = 4 2 1 0 1 12 34, MAD 2;
//   40 lies beyond 18 and gets no weight, 18 (u = 2/3) a little.
//   weights 308^2 320^2 323^2 324^2 323^2 180^2
//         = 94864 102400 104329 104976 104329 32400, sum 543298;
//   sum of weight * x = 3064332; biweight 3064332 / 543298 = 5.6402416,
//   against the median 6 and the mean 82/7 = 11.71.
// {2, 4, 5, 7, 8, 30}: median (5 + 7)/2 = 6, |x - 6| = 4 2 1 1 2 24, MAD
//   (2 + 2)/2 = 2; 30 gets no weight; weights 308^2 320^2 323^2 323^2 320^2,
//   sum 508322; sum of weight * x = 2670476; biweight 5.2535125, mean 9.33.
TEST(ChronologyMethods, BiweightOfAsymmetricValuesByHand) {
    const struct {
        std::vector<double> values;
        double median, biweight;
    } cases[] = {{{2, 4, 5, 6, 7, 18, 40}, 6, 3064332.0 / 543298}, {{2, 4, 5, 7, 8, 30}, 6, 2670476.0 / 508322}};
    for (const auto& c : cases) {
        EXPECT_EQ(median(c.values), c.median);
        // The 1e-6 dplR adds to 9 MAD (and so do we) moves these by about 1e-7.
        EXPECT_NEAR(biweightMean(c.values), c.biweight, 1e-6) << c.values.size();
    }
}

// a e^(-b t) + k, t = 0, 1, ... recovered from three points of the fitted
// curve: (c2 - c1)/(c1 - c0) = e^(-b), a = (c1 - c0)/(e^(-b) - 1), k = c0 - a.
TEST(ChronologyMethods, NegativeExponentialRecoversItsParameters) {
    const double a = 2, b = 0.05, k = 0.5;
    const struct {
        double noise;           // added as +noise, -noise, +noise, ...
        double tolA, tolB, tolK;
    } cases[] = {{0, 1e-8, 1e-10, 1e-8}, {0.02, 0.01, 0.001, 0.005}};
    for (const auto& c : cases) {
        std::vector<double> y(120), truth(120);
        for (std::size_t t = 0; t < y.size(); ++t) {
            truth[t] = a * std::exp(-b * static_cast<double>(t)) + k;
            y[t] = truth[t] + (t % 2 ? -c.noise : c.noise);
        }
        bool straight = true;
        const std::vector<double> g = negativeExponentialCurve(y, straight);
        EXPECT_FALSE(straight);
        const double q = (g[2] - g[1]) / (g[1] - g[0]), fittedA = (g[1] - g[0]) / (q - 1);
        EXPECT_NEAR(-std::log(q), b, c.tolB) << c.noise;
        EXPECT_NEAR(fittedA, a, c.tolA) << c.noise;
        EXPECT_NEAR(g[0] - fittedA, k, c.tolK) << c.noise;
        // Least squares: no worse than the curve the series was made from.
        EXPECT_LE(sumOfSquaredResiduals(y, g), sumOfSquaredResiduals(y, truth) + 1e-20) << c.noise;
    }
}

// Where no a e^(-b t) + k with a, b > 0 and k >= 0 fits: a rising series is
// detrended by its mean, a falling one by its least-squares line.
TEST(ChronologyMethods, NegativeExponentialFallsBackToAStraightLine) {
    bool straight = false;
    std::vector<double> rising(40);
    for (std::size_t t = 0; t < rising.size(); ++t) rising[t] = 1 + 0.01 * static_cast<double>(t);
    for (double v : negativeExponentialCurve(rising, straight)) EXPECT_NEAR(v, 1 + 0.01 * 19.5, 1e-12);
    EXPECT_TRUE(straight);

    // 3 e^(-0.03 t) - 0.5 falls, but is fitted only with k < 0: its
    // least-squares line instead, slope Sty / Stt through the means.
    std::vector<double> belowZero(60);
    double my = 0, sty = 0, stt = 0;
    for (std::size_t t = 0; t < belowZero.size(); ++t) my += belowZero[t] = 3 * std::exp(-0.03 * static_cast<double>(t)) - 0.5;
    my /= 60;
    for (std::size_t t = 0; t < belowZero.size(); ++t)
        sty += (static_cast<double>(t) - 29.5) * (belowZero[t] - my), stt += (static_cast<double>(t) - 29.5) * (static_cast<double>(t) - 29.5);
    straight = false;
    const std::vector<double> refused = negativeExponentialCurve(belowZero, straight);
    EXPECT_TRUE(straight);
    for (std::size_t t = 0; t < refused.size(); ++t) EXPECT_NEAR(refused[t], my + sty / stt * (static_cast<double>(t) - 29.5), 1e-12) << t;
}

// rbar counts a pair only where both series have an index in at least
// `minOverlap` common years (dplR's min.corr.overlap). With minOverlap 3:
//   A, years 1-5: 1 2 4 3 5       B, years 1-5: 2 1 5 4 6
//   C, years 3-7: 3 - 2 7 1       D, years 3-5: 1 2 3        (- not measured)
// A-B: deviations -2 -1 1 0 2 and -1.6 -2.6 1.4 0.4 2.4: Sxy 12, Sxx 10,
//   Syy 17.2, r = 12 / sqrt(172). A-D and B-D over years 3-5: deviations
//   0 -1 1 against -1 0 1, r = 1/2. C shares only years 3 and 5 with the
//   others, two complete years: none of its pairs counts.
TEST(ChronologyMethods, RbarCountsPairsWithEnoughCommonYears) {
    const double gap = std::nan("");
    const std::vector<IndexSeries> series = {
        {1, {1, 2, 4, 3, 5}}, {1, {2, 1, 5, 4, 6}}, {3, {3, gap, 2, 7, 1}}, {3, {1, 2, 3}}};
    const Rbar r = meanInterSeriesCorrelation(series, 3);
    EXPECT_EQ(r.pairs, 3);
    EXPECT_NEAR(r.value, (12 / std::sqrt(172.0) + 0.5 + 0.5) / 3, 1e-12);
    EXPECT_TRUE(std::isnan(meanInterSeriesCorrelation(series, 6).value));
}

// dplR's chron() of detrend(wa082, method = "Spline"): the published
// values, their year and sample depth.
TEST(ChronologyMethods, Wa082SplineChronologyAsDplrPublished) {
    const struct {
        int year;
        double index;
        int depth;
        double tolerance;  // half a unit of the last digit printed, and a little
    } published[] = {
        {1698, 0.986, 1, 6e-4},       {1699, 0.796, 1, 6e-4},       {1700, 0.807, 1, 6e-4},
        {1701, 0.559, 1, 6e-4},       {1702, 0.844, 2, 6e-4},       {1706, 0.9435385, 3, 1e-7},
        {1707, 0.6829017, 3, 1e-7},   {1708, 1.1206278, 3, 1e-7},   {1709, 0.7000841, 3, 1e-7},
        {1710, 1.2496967, 3, 1e-7},   {1711, 0.6760918, 3, 1e-7},   {1761, 0.7833959, 8, 1e-7},
        {1762, 0.9054047, 8, 1e-7},   {1763, 0.9340131, 8, 1e-7},   {1764, 0.9305822, 9, 1e-7},
        {1765, 1.1013379, 9, 1e-7},   {1766, 1.0238824, 9, 1e-7},   {1768, 1.286356, 9, 1e-6},
    };
    const std::vector<RingWidthSeries> series = realSeries("wa082.rwl");

    // With dplR's spline length, to the digits dplR printed.
    std::map<int, std::vector<double>> byYear;
    for (const IndexSeries& ix : dplrSplineIndices(series))
        for (std::size_t t = 0; t < ix.index.size(); ++t) byYear[ix.firstYear + static_cast<int>(t)].push_back(ix.index[t]);
    for (const auto& p : published) {
        EXPECT_EQ(byYear[p.year].size(), static_cast<std::size_t>(p.depth)) << p.year;
        EXPECT_NEAR(biweightMean(byYear[p.year]), p.index, p.tolerance) << p.year;
    }

    // The builder's own spline, two thirds of n unrounded, moves these
    // indices by up to 7e-4 from dplR's floor(0.67 n).
    const BuiltChronology built = buildChronology(series, Detrending::Spline, 1, "wa082.rwl");
    const ChronologySeries& c = built.chronology;
    for (const auto& p : published) {
        const auto at = std::find(c.years.begin(), c.years.end(), p.year);
        ASSERT_NE(at, c.years.end()) << p.year;
        const auto i = static_cast<std::size_t>(at - c.years.begin());
        EXPECT_EQ(c.depth[i], p.depth) << p.year;
        EXPECT_NEAR(c.index[i], p.index, 1e-3) << p.year;
    }
    // rwi.stats() found all 253 pairs of the 23 series overlapping 30 years or more.
    EXPECT_EQ(built.report.series, 23);
    EXPECT_EQ(built.report.rbarPairs, 253);
}

// Pearson correlations of dplR's spline indices of co021, published as the
// mean over the 44 pairs of series sharing a tree code (characters 3-4 of
// the id), 0.83, and over the 551 other pairs, 0.71; 17 of those share no
// year and give no correlation. The pairs of a tree are the pairs of rbar
// over that tree's series alone.
TEST(ChronologyMethods, Co021RbarWithinAndBetweenTreesAsDplrPublished) {
    const std::vector<RingWidthSeries> series = realSeries("co021.rwl");
    const std::vector<IndexSeries> indices = dplrSplineIndices(series);
    const Rbar all = meanInterSeriesCorrelation(indices);
    std::map<std::string, std::vector<IndexSeries>> byTree;
    for (std::size_t i = 0; i < series.size(); ++i) byTree[series[i].id.substr(2, 2)].push_back(indices[i]);
    double withinSum = 0;
    int withinPairs = 0;
    for (const auto& [tree, cores] : byTree) {
        const Rbar r = meanInterSeriesCorrelation(cores);
        if (r.pairs) withinSum += r.value * r.pairs, withinPairs += r.pairs;
    }
    ASSERT_EQ(all.pairs, 595 - 17);
    ASSERT_EQ(withinPairs, 44);
    EXPECT_NEAR(withinSum / withinPairs, 0.83, 0.005);
    EXPECT_NEAR((all.value * all.pairs - withinSum) / (all.pairs - withinPairs), 0.71, 0.005);

    // The builder's rbar, over all 578 pairs, within what the two rounded
    // means allow: (44 * 0.83 + 534 * 0.71) / 578 = 0.7191, give or take 0.005.
    const BuiltChronology built = buildChronology(series, Detrending::Spline, 3, "co021.rwl");
    EXPECT_EQ(built.report.rbarPairs, 578);
    EXPECT_NEAR(built.report.rbar, (44 * 0.83 + 534 * 0.71) / 578, 0.005);
}

// rwi.stats() of wa082 with its trees named: n = 12 trees, rbar.eff 0.315,
// eps 0.847 (rounded; 0.8465845 from the unrounded rbar). EPS is
// n rbar / (1 + (n - 1) rbar); a rounding of 0.0005 in rbar moves it 0.0003.
TEST(ChronologyMethods, EpsAsDplrPublished) {
    EXPECT_NEAR(expressedPopulationSignal(0.315, 12), 0.847, 0.0008);
    EXPECT_TRUE(std::isnan(expressedPopulationSignal(std::nan(""), 12)));
}

// The builder reports EPS at the mean sample depth of the years it keeps,
// not at the number of series: two series over 1900-1959 and a third over
// 1930-1959 give depths 2 and 3 for thirty years each, a mean depth of 2.5
// where there are 3 series. Every pair overlaps 30 years and enters rbar, so
// EPS = 2.5 rbar / (1 + 1.5 rbar), 0.714 at an rbar of 0.5 against 0.75 at 3.
TEST(ChronologyMethods, BuilderEpsAtTheMeanSampleDepth) {
    test::Lcg random{5};
    const auto noise = [&] { return static_cast<double>(random.below(1000)) / 1000.0 - 0.5; };
    std::vector<double> common(60);
    for (double& c : common) c = noise();
    std::vector<RingWidthSeries> series;
    for (const auto& [id, first] : {std::pair{"A", 1900}, {"B", 1900}, {"C", 1930}}) {
        RingWidthSeries s{id, first, {}};
        for (int y = first; y < 1960; ++y) s.widths.push_back(2.0 - 0.01 * (y - first) + 0.6 * common[static_cast<std::size_t>(y - 1900)] + 0.5 * noise());
        series.push_back(std::move(s));
    }
    const ChronologyReport r = buildChronology(series, Detrending::Spline, 2, "three.rwl").report;
    EXPECT_EQ(r.series, 3);
    EXPECT_EQ(r.meanDepth, 2.5);
    EXPECT_EQ(r.rbarPairs, 3);
    ASSERT_GT(r.rbar, 0.2);
    ASSERT_LT(r.rbar, 0.9);
    EXPECT_DOUBLE_EQ(r.eps, 2.5 * r.rbar / (1 + 1.5 * r.rbar));
    EXPECT_GT(std::abs(r.eps - 3 * r.rbar / (1 + 2 * r.rbar)), 0.01);
}
