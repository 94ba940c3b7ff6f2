// Chronologies in the forms dendrochronologists keep them, and the standard
// chronology built from ring widths: synthetic series with a known signal,
// and real ITRDB files.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "io/chronology_sources.hpp"
#include "chronology/biweight.hpp"
#include "chronology/chronology_builder.hpp"
#include "chronology/detrend_spline.hpp"
#include "io/tucson_rwl.hpp"
#include "platform/errors.hpp"
#include "run/site_inputs.hpp"
#include "test_support.hpp"

using namespace arbolab;

namespace {

std::string realFile(const std::string& name) { return test::readText(std::string(ARBOLAB_TEST_DATA) + "/rwl/" + name); }

// A decade line of a .crn file: id, year, ten groups of index and depth.
std::string crnLine(const std::string& id, int year, std::vector<int> values) {
    std::string line = id + std::string(6 - id.size(), ' ') + test::rightAligned(std::to_string(year), 4);
    values.resize(10, 9990);
    for (int v : values) line += test::rightAligned(std::to_string(v), 4) + (v == 9990 ? "  0" : " 12");
    return line + "\r\n";
}

double pearsonOf(const std::vector<double>& x, const std::vector<double>& y) {
    double mx = 0, my = 0;
    for (std::size_t i = 0; i < x.size(); ++i) mx += x[i], my += y[i];
    mx /= static_cast<double>(x.size()), my /= static_cast<double>(y.size());
    double sxy = 0, sxx = 0, syy = 0;
    for (std::size_t i = 0; i < x.size(); ++i)
        sxy += (x[i] - mx) * (y[i] - my), sxx += (x[i] - mx) * (x[i] - mx), syy += (y[i] - my) * (y[i] - my);
    return sxy / std::sqrt(sxx * syy);
}

std::string errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const InputError& e) {
        return e.what();
    }
    return "no error";
}

}  // namespace

TEST(TucsonCrn, SeveralChronologiesMidDecadeStartAndNoValueMarks) {
    const std::string text = "CO021 1 Schulman Old Tree                        \r\n"
                             "CO021 2 Colorado     Douglas-fir                   \r\n"
                             "CO021 3 somebody                                   \r\n" +
                             crnLine("CO021", 1997, {1100, 900, 1000}) + crnLine("CO021", 2000, {1000, 9990, 1234}) +
                             "CO021 1 residual chronology\r\n" + crnLine("CO021", 1998, {990, 1010}) +
                             crnLine("CO021R", 2000, {1001});
    const std::vector<ChronologySeries> all = parseTucsonCrn(text, "x.crn");
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].years, (std::vector<int>{1997, 1998, 1999, 2000, 2002}));
    EXPECT_EQ(all[0].index, (std::vector<double>{1.1, 0.9, 1.0, 1.0, 1.234}));
    EXPECT_EQ(all[0].depth[0], 12);
    EXPECT_EQ(all[1].years, (std::vector<int>{1998, 1999}));
    EXPECT_EQ(all[2].name, "CO021R");
    EXPECT_EQ(chronologyKindOf(text, "x.crn"), ChronologyKind::TucsonCrn);
    EXPECT_EQ(yearIndexText(all[1]), "1998 0.99\r\n1999 1.01\r\n");
}

TEST(ChronologyCsv, YearColumnAndSeveralIndexColumns) {
    const std::string text = "Year,std,res\n1990,1.1,0.9\n1991,,1.05\n1992,0.95,NA\n";
    const std::vector<ChronologySeries> all = parseChronologyCsv(text, "c.csv");
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].name, "std");
    EXPECT_EQ(all[0].years, (std::vector<int>{1990, 1992}));
    EXPECT_EQ(all[1].index, (std::vector<double>{0.9, 1.05}));
}

TEST(ChronologyKinds, EachFormByWhatItRequires) {
    const std::string crn = crnLine("CO021", 1990, {1000, 1100});
    const struct {
        const char* what;
        std::string text;
        ChronologyKind kind;
    } cases[] = {
        // What import-chronology writes: its fourth line once passed for ring widths
        // ("1810 1.8" as the id, "4716" as the year).
        {"the tool's own output", "1807 2.0344468071490938\r\n1808 1.4068458498582517\r\n1809 0.794211323296533\r\n"
                                  "1810 1.8529471619238438\r\n", ChronologyKind::YearIndex},
        {"year-index lines with whole indices", "1990 1\n1991 2\n", ChronologyKind::YearIndex},
        {"ring widths with numeric ids", "641114  1270   148   233\n641114  1280    33   999\n", ChronologyKind::TucsonRwl},
        {"ring widths, one line per numeric id", "1001    1850   100   999\n1002    1850   100   999\n", ChronologyKind::TucsonRwl},
        {"a header line with a comma", "720    1 Hododoo Pass, SW-Superio WIDTH_EARLY PCEN -\n720011  1806   110   999\n",
         ChronologyKind::TucsonRwl},
        {"ring widths with CR line ends", "AB     1 Site\rX1      1718   153   999\r", ChronologyKind::TucsonRwl},
        {"a chronology with CR line ends and a comment", "# made by hand\rCO021 1 Site\r" + crn.substr(0, crn.size() - 2) + "\r",
         ChronologyKind::TucsonCrn},
        {"a CSV", "year,std\n1990,1.1\n", ChronologyKind::Csv},
    };
    for (const auto& c : cases) EXPECT_EQ(chronologyKindOf(c.text, "x"), c.kind) << c.what;
    // The chronology reader takes the same quirks: CR line ends, a comment line.
    const std::vector<ChronologySeries> read = parseTucsonCrn("# made by hand\rCO021 1 Site\r" + crn.substr(0, crn.size() - 2) + "\r\x1A", "x");
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].index, (std::vector<double>{1.0, 1.1}));
}

TEST(ChronologyKinds, PickedFromContentWithTheSeriesChosen) {
    test::TempDir dir;
    test::writeText(dir / "c.txt", "year,std,res\n1990,1.1,0.9\n1991,1.0,1.05\n");
    SiteOptions o;
    o.chronologySeries = "res";
    EXPECT_EQ(loadChronology(dir / "c.txt", o).series.index, (std::vector<double>{0.9, 1.05}));
    o.chronologySeries = "2";
    EXPECT_EQ(loadChronology(dir / "c.txt", o).series.name, "res");
    o.chronologySeries = "3";
    EXPECT_NE(errorOf([&] { loadChronology(dir / "c.txt", o); }).find("has no series \"3\"; it holds 2: 1 std, 2 res"),
              std::string::npos);
    test::writeText(dir / "y.crn", "1990 1.1\n1991 0.9\n");
    EXPECT_TRUE(loadChronology(dir / "y.crn", {}).yearIndex);
    test::writeText(dir / "w.crn", realFile("wa082.rwl"));  // the extension is only a hint
    EXPECT_EQ(loadChronology(dir / "w.crn", {}).kind, "Tucson ring widths");
}

TEST(ChronologyKinds, BadInputsSayWhatIsWrong) {
    const std::string crnFull = crnLine("AB", 1990, {1000, 1000});
    const struct {
        const char* name;
        std::function<void()> read;
        const char* says;
    } cases[] = {
        {"no form", [] { chronologyKindOf("just words\n", "x"); }, "none of the forms Arbolab reads"},
        {"truncated crn line", [&] { parseTucsonCrn(crnFull + crnFull.substr(0, 40) + "\r\n", "x"); }, "line 2 is cut short"},
        {"csv repeated year", [] { parseChronologyCsv("year,i\n1990,1\n1990,1\n", "x"); }, "comes again or out of order"},
        {"too few series", [] { buildChronology({{"A", 1990, {1, 1, 1, 1}}}, Detrending::Spline, 3, "x"); }, "no year with at least 3 series"},
    };
    for (const auto& c : cases) EXPECT_NE(errorOf(c.read).find(c.says), std::string::npos) << c.name << ": " << errorOf(c.read);
}

TEST(RingWidthChronology, SplineHalvesAWaveOfItsOwnPeriod) {
    // A sine of period 40 years through a spline of period 40: amplitude halved
    // away from the ends; a period of 400 passes nearly whole, 4 is removed.
    for (auto [wave, expected] : {std::pair{40.0, 0.5}, {400.0, 1.0}, {4.0, 0.0}}) {
        std::vector<double> y(1200);
        for (std::size_t t = 0; t < y.size(); ++t) y[t] = std::sin(2 * std::numbers::pi * static_cast<double>(t) / wave);
        const std::vector<double> g = smoothingSpline(y, 40);
        double amplitude = 0;
        for (std::size_t t = 400; t < 800; ++t) amplitude = std::max(amplitude, std::abs(g[t]));
        EXPECT_NEAR(amplitude, expected, 0.02) << wave;
    }
}

TEST(RingWidthChronology, RecoversACommonSignalFromNoisyGrowthCurves) {
    std::mt19937_64 rng(7);
    std::normal_distribution<double> normal;
    std::vector<double> signal(300);
    double red = 0;
    for (double& s : signal) red = 0.4 * red + 0.25 * normal(rng), s = 1 + red;
    std::vector<RingWidthSeries> series;
    for (int k = 0; k < 40; ++k) {
        const int start = static_cast<int>(rng() % 120);
        const int length = 120 + static_cast<int>(rng() % 170);
        RingWidthSeries s{"S" + std::to_string(k), 1700 + start, {}};
        const double a = 1 + 2 * static_cast<double>(rng() % 100) / 100, b = 0.01 + 0.03 * static_cast<double>(rng() % 100) / 100;
        for (int t = 0; t < length && start + t < 300; ++t) {
            const double curve = a * std::exp(-b * t) + 0.4;
            s.widths.push_back(curve * std::max(0.05, signal[static_cast<std::size_t>(start + t)] + 0.15 * normal(rng)));
        }
        series.push_back(s);
    }
    for (Detrending d : {Detrending::Spline, Detrending::NegativeExponential}) {
        const BuiltChronology built = buildChronology(series, d, 3, "synthetic");
        std::vector<double> truth;
        for (int y : built.chronology.years) truth.push_back(signal[static_cast<std::size_t>(y - 1700)]);
        EXPECT_GT(pearsonOf(built.chronology.index, truth), 0.95);
        EXPECT_EQ(built.report.series, 40);
        EXPECT_GT(built.report.rbar, 0.4);
        EXPECT_GT(built.report.eps, 0.9);
    }
}

TEST(RingWidthChronology, BiweightMeanResistsAnOutlier) {
    EXPECT_DOUBLE_EQ(biweightMean({1, 1, 1, 1}), 1);
    EXPECT_NEAR(biweightMean({0.9, 1.0, 1.1, 1.0, 25.0}), 1.0, 1e-9);
}

TEST(RingWidthChronology, RealItrdbFiles) {
    const struct {
        const char* file;
        std::size_t series;
        int first, last;  // of the series' rings
        double scale;     // first width of the first series
    } files[] = {{"co021.rwl", 35, 1176, 1963, 1.48}, {"wa082.rwl", 23, 1698, 1983, 1.53}, {"th001.rwl", 77, 1558, 2005, 7.62}};
    for (const auto& f : files) {
        const std::vector<RingWidthSeries> series = readTucsonRwl(realFile(f.file), f.file).series;
        EXPECT_EQ(series.size(), f.series) << f.file;
        int first = 9999, last = 0;
        for (const RingWidthSeries& s : series)
            first = std::min(first, s.firstYear), last = std::max(last, s.firstYear + static_cast<int>(s.widths.size()) - 1);
        EXPECT_EQ(first, f.first) << f.file;
        EXPECT_EQ(last, f.last) << f.file;
        EXPECT_DOUBLE_EQ(series[0].widths[0], f.scale) << f.file;
        const BuiltChronology built = buildChronology(series, Detrending::Spline, 3, f.file);
        EXPECT_EQ(built.chronology.years.back(), f.last) << f.file;
        EXPECT_GT(built.report.rbar, 0.1) << f.file;
        EXPECT_LT(built.report.rbar, 0.9) << f.file;
        EXPECT_GT(built.report.eps, 0.8) << f.file;
        // Ratio indices centre on 1; missing (zero) drought rings go to 0, never below.
        double sum = 0;
        for (double v : built.chronology.index) {
            EXPECT_TRUE(v >= 0 && v < 4) << f.file << " " << v;
            sum += v;
        }
        EXPECT_NEAR(sum / static_cast<double>(built.chronology.index.size()), 1.0, 0.05) << f.file;
    }
    const std::vector<RingWidthSeries> tiny = readTucsonRwl(realFile("min.rwl"), "min.rwl").series;
    ASSERT_EQ(tiny.size(), 2u);
    EXPECT_EQ(tiny[0].widths, (std::vector<double>{0.1, 0.3, 0.5, 0.7}));
    EXPECT_EQ(tiny[1].widths, (std::vector<double>{0.2, 0.4, 0.6, 0.8}));
}
