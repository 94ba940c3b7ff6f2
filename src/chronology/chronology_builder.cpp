#include "chronology/chronology_builder.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <ctime>
#include <map>

#include "chronology/biweight.hpp"
#include "chronology/detrend_negexp.hpp"
#include "chronology/detrend_spline.hpp"
#include "chronology/tree_ids.hpp"
#include "platform/errors.hpp"
#include "platform/number_text.hpp"

namespace arbolab {

namespace {

// Rings not measured (NaN) bridged by straight lines, for the curve only.
std::vector<double> bridged(std::vector<double> w) {
    for (std::size_t t = 0; t < w.size(); ++t) {
        if (!std::isnan(w[t])) continue;
        std::size_t next = t;
        while (next < w.size() && std::isnan(w[next])) ++next;
        const double before = t > 0 ? w[t - 1] : (next < w.size() ? w[next] : 1.0);
        const double after = next < w.size() ? w[next] : before;
        w[t] = before + (after - before) / static_cast<double>(next - t + 1);
    }
    return w;
}

double meanOfMeasured(const std::vector<double>& w) {
    double sum = 0;
    int n = 0;
    for (double v : w)
        if (!std::isnan(v)) sum += v, ++n;
    return n ? sum / n : std::numeric_limits<double>::quiet_NaN();
}

int presentYear() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
#if defined(_WIN32)
    gmtime_s(&utc, &now);
#else
    gmtime_r(&now, &utc);
#endif
    return utc.tm_year + 1900;
}

}  // namespace

// The standard chronology: ratio indices of each series to its curve,
// averaged per year by the biweight (Cook & Kairiukstis 1990, ch. 3;
// dplR's chron()). Rings not measured are bridged for the curve only.
BuiltChronology buildChronology(const std::vector<RingWidthSeries>& series, const ChronologySettings& settings,
                                const std::string& name) {
    BuiltChronology out;
    ChronologyReport& rep = out.report;
    rep.settings = settings;
    rep.minDepth = settings.minDepth;
    const int present = presentYear();
    std::vector<IndexSeries> indexed;
    std::vector<std::string> ids;
    for (const RingWidthSeries& s : series) {
        if (s.widths.empty()) continue;
        std::vector<double> widths = s.widths;
        for (std::size_t t = 0; t < widths.size(); ++t) {
            const double w = widths[t];
            if (std::isnan(w)) {
                ++rep.missingRings;
                continue;
            }
            if (w == 0) {
                ++rep.zeroRings;
                if (settings.zeroRings == ZeroRings::Thousandth) widths[t] = 0.001;
            }
            if (w > WIDEST_PLAUSIBLE_MM)
                rep.implausible.push_back("series " + s.id + ", " + std::to_string(s.firstYear + static_cast<int>(t)) +
                                          ": a ring of " + fixed(w, 0, 2) + " mm, wider than " +
                                          fixed(WIDEST_PLAUSIBLE_MM, 0, 0) + " mm");
        }
        const int lastYear = s.firstYear + static_cast<int>(s.widths.size()) - 1;
        if (lastYear > present)
            rep.implausible.push_back("series " + s.id + ": rings up to " + std::to_string(lastYear) + ", after the present year " +
                                      std::to_string(present));
        const std::vector<double> forCurve = bridged(widths);
        std::vector<double> curve;
        if (widths.size() < 4) {
            // Too short for a curve: the mean (dplR's spline needs 3 rings; ours takes 4).
            curve.assign(widths.size(), meanOfMeasured(widths));
            rep.shortSeries.push_back(s.id);
        } else if (settings.detrending == Detrending::Spline) {
            curve = smoothingSpline(forCurve, splineWavelength(settings, widths.size()));
            // A curve that reaches 0 or below gives no ratio: the series is
            // detrended by its mean instead, as dplR's detrend.series() does.
            if (std::any_of(curve.begin(), curve.end(), [](double c) { return !(c > 0); })) {
                curve.assign(widths.size(), meanOfMeasured(widths));
                rep.meanDetrended.push_back(s.id);
            }
        } else {
            bool straight = false;
            curve = negativeExponentialCurve(forCurve, straight);
            if (straight) rep.straightLines.push_back(s.id);
        }
        IndexSeries ix{s.firstYear, {}};
        for (std::size_t t = 0; t < curve.size(); ++t)
            ix.index.push_back(curve[t] > 0 && !std::isnan(widths[t]) ? widths[t] / curve[t]
                                                                      : std::numeric_limits<double>::quiet_NaN());
        indexed.push_back(std::move(ix));
        ids.push_back(s.id);
    }
    rep.series = static_cast<int>(indexed.size());
    constexpr std::size_t SHOWN = 10;
    if (rep.implausible.size() > SHOWN) {
        const std::size_t more = rep.implausible.size() - SHOWN;
        rep.implausible.resize(SHOWN);
        rep.implausible.push_back("and " + std::to_string(more) + " more");
    }

    std::map<int, std::vector<double>> byYear;
    for (const IndexSeries& ix : indexed)
        for (std::size_t t = 0; t < ix.index.size(); ++t)
            if (!std::isnan(ix.index[t])) byYear[ix.firstYear + static_cast<int>(t)].push_back(ix.index[t]);

    const int minDepth = settings.minDepth;
    double depthSum = 0;
    for (auto& [year, values] : byYear) {
        rep.depthYears.push_back(year);
        rep.depth.push_back(static_cast<int>(values.size()));
        if (static_cast<int>(values.size()) < minDepth) {
            if (!rep.droppedYears.empty() && rep.droppedYears.back().second == year - 1)
                rep.droppedYears.back().second = year;
            else
                rep.droppedYears.push_back({year, year});
            continue;
        }
        out.chronology.years.push_back(year);
        out.chronology.index.push_back(biweightMean(values));
        out.chronology.depth.push_back(static_cast<int>(values.size()));
        depthSum += static_cast<double>(values.size());
    }
    if (out.chronology.years.empty()) {
        const int most = rep.depth.empty() ? 0 : *std::max_element(rep.depth.begin(), rep.depth.end());
        throw InputError("The ring-width file \"" + name + "\" has no year with at least " + std::to_string(minDepth) +
                         " series (at most " + std::to_string(most) + " overlap); lower the minimum sample depth" +
                         (most > 0 ? " (--min-depth " + std::to_string(most) + ")" : std::string()) +
                         " to build a chronology from it");
    }
    out.chronology.name = name;
    rep.firstYear = out.chronology.years.front();
    rep.lastYear = out.chronology.years.back();
    rep.meanDepth = depthSum / static_cast<double>(out.chronology.years.size());

    const Rbar rbar = meanInterSeriesCorrelation(indexed, RBAR_MIN_OVERLAP, settings.rbar);
    rep.rbar = rbar.value;
    rep.rbarPairs = rbar.pairs;
    if (settings.epsCount == EpsCount::MeanDepth) {
        rep.epsN = rep.meanDepth;
        rep.eps = expressedPopulationSignal(rep.rbar, rep.epsN);
    } else {
        std::vector<int> trees(ids.size());
        if (settings.epsCount == EpsCount::Trees) trees = treesOfIds(ids);
        else for (std::size_t i = 0; i < trees.size(); ++i) trees[i] = static_cast<int>(i);
        rep.trees = treeSignal(indexed, trees, RBAR_MIN_OVERLAP, settings.rbar);
        rep.epsN = rep.trees.trees;
        rep.eps = expressedPopulationSignal(rep.trees.rbarEff, rep.epsN);
    }
    return out;
}

BuiltChronology buildChronology(const std::vector<RingWidthSeries>& series, Detrending detrending, int minDepth,
                                const std::string& name) {
    ChronologySettings settings;
    settings.detrending = detrending;
    settings.minDepth = minDepth;
    return buildChronology(series, settings, name);
}

std::vector<std::string> reportLines(const ChronologyReport& r) {
    auto text = [](double v) { return std::isnan(v) ? std::string("undefined") : fixed(v, 0, 3); };
    std::vector<std::string> lines = r.fileNotes;
    for (const std::string& id : r.meanDetrended)
        lines.push_back("warning: series " + id + ": its spline curve is not all positive; detrended by its mean instead");
    for (const std::string& s : r.implausible) lines.push_back("warning: implausible: " + s);
    lines.push_back("series: " + std::to_string(r.series));
    lines.push_back("span: " + std::to_string(r.firstYear) + "-" + std::to_string(r.lastYear));
    const std::string correlation = r.settings.rbar == RbarCorrelation::Pearson ? "Pearson" : "Spearman";
    lines.push_back("rbar: " + text(r.rbar) + " (" + correlation + ", " + std::to_string(r.rbarPairs) + " pairs overlapping " +
                    std::to_string(RBAR_MIN_OVERLAP) + "+ years)");
    if (r.settings.epsCount == EpsCount::MeanDepth) {
        lines.push_back("EPS: " + text(r.eps) + " (at the mean sample depth " + fixed(r.meanDepth, 0, 1) + ")");
    } else {
        const bool trees = r.settings.epsCount == EpsCount::Trees;
        lines.push_back(std::string(trees ? "trees" : "series taken as trees") + ": " + std::to_string(r.trees.trees) +
                        "; rbar.wt " + text(r.trees.rbarWt) + " (" + std::to_string(r.trees.nWt) + " pairs), rbar.bt " +
                        text(r.trees.rbarBt) + " (" + std::to_string(r.trees.nBt) + " pairs), c.eff " + text(r.trees.cEff) +
                        ", rbar.eff " + text(r.trees.rbarEff));
        lines.push_back("EPS: " + text(r.eps) + " (at " + std::to_string(r.trees.trees) + (trees ? " trees" : " series") +
                        ", rbar.eff)");
    }
    for (auto [from, to] : r.droppedYears)
        lines.push_back("left out, fewer than " + std::to_string(r.minDepth) + " series: " + std::to_string(from) +
                        (to != from ? "-" + std::to_string(to) : std::string()));
    if (r.missingRings)
        lines.push_back(std::to_string(r.missingRings) + " ring(s) marked not measured (negative width): no index there");
    if (r.zeroRings)
        lines.push_back(std::to_string(r.zeroRings) + " ring(s) of width 0: " +
                        (r.settings.zeroRings == ZeroRings::Zero ? "index 0" : "read as 0.001 mm"));
    if (!r.shortSeries.empty()) {
        std::string s = "series under 4 rings, detrended by their mean:";
        for (const std::string& id : r.shortSeries) s += " " + id;
        lines.push_back(s);
    }
    for (const std::string& id : r.straightLines)
        lines.push_back("series " + id + ": no negative exponential fits, detrended by a straight line");
    for (const std::string& l : settingLines(r.settings)) lines.push_back(l);
    std::string depth = "sample depth:";
    for (std::size_t i = 0; i < r.depthYears.size(); ++i)
        if (i == 0 || r.depth[i] != r.depth[i - 1])
            depth += " " + std::to_string(r.depthYears[i]) + ":" + std::to_string(r.depth[i]);
    lines.push_back(depth);
    return lines;
}

}  // namespace arbolab
