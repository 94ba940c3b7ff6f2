#include "chronology/chronology_builder.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "chronology/biweight.hpp"
#include "chronology/detrend_negexp.hpp"
#include "chronology/detrend_spline.hpp"
#include "platform/errors.hpp"
#include "platform/number_text.hpp"

namespace arbolab {

// The standard chronology: ratio indices of each series to its curve,
// averaged per year by the biweight (Cook & Kairiukstis 1990, ch. 3;
// dplR's chron()). Rings not measured are bridged for the curve only.
BuiltChronology buildChronology(const std::vector<RingWidthSeries>& series, Detrending detrending, int minDepth,
                                const std::string& name) {
    BuiltChronology out;
    ChronologyReport& rep = out.report;
    rep.minDepth = minDepth;
    std::vector<IndexSeries> indexed;
    for (const RingWidthSeries& s : series) {
        if (s.widths.empty()) continue;
        // Rings not measured are bridged for the curve and give no index.
        std::vector<double> bridged = s.widths;
        for (std::size_t t = 0; t < bridged.size(); ++t) {
            if (!std::isnan(bridged[t])) continue;
            ++rep.missingRings;
            std::size_t next = t;
            while (next < bridged.size() && std::isnan(bridged[next])) ++next;
            const double before = t > 0 ? bridged[t - 1] : (next < bridged.size() ? bridged[next] : 1.0);
            const double after = next < bridged.size() ? bridged[next] : before;
            bridged[t] = before + (after - before) / static_cast<double>(next - t + 1);
        }
        std::vector<double> curve;
        if (detrending == Detrending::Spline) {
            // A 50 % response at two thirds of the series' length, the
            // common stiffness for a standard chronology (Cook & Peters
            // 1981), taken exactly: dplR's detrend() floors 0.67 n to whole
            // years, so its default curve is a little stiffer or softer
            // than this one (its ffcsaps at nyrs = 2/3 n gives this curve).
            curve = smoothingSpline(bridged, 2.0 / 3.0 * static_cast<double>(s.widths.size()));
        } else {
            bool straight = false;
            curve = negativeExponentialCurve(bridged, straight);
            if (straight) rep.straightLines.push_back(s.id);
        }
        IndexSeries ix{s.firstYear, {}};
        for (std::size_t t = 0; t < curve.size(); ++t)
            ix.index.push_back(curve[t] > 0 && !std::isnan(s.widths[t]) ? s.widths[t] / curve[t]
                                                                       : std::numeric_limits<double>::quiet_NaN());
        indexed.push_back(std::move(ix));
    }
    rep.series = static_cast<int>(indexed.size());

    std::map<int, std::vector<double>> byYear;
    for (const IndexSeries& ix : indexed)
        for (std::size_t t = 0; t < ix.index.size(); ++t)
            if (!std::isnan(ix.index[t])) byYear[ix.firstYear + static_cast<int>(t)].push_back(ix.index[t]);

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

    const Rbar rbar = meanInterSeriesCorrelation(indexed);
    rep.rbar = rbar.value;
    rep.rbarPairs = rbar.pairs;
    // EPS at the mean sample depth of the years kept, with the rbar of all
    // pairs of series: a variant of dplR's rwi.stats, which takes the number
    // of trees and the effective rbar (between trees, corrected for the
    // cores within a tree), so the two differ where trees have several cores.
    rep.eps = expressedPopulationSignal(rep.rbar, rep.meanDepth);
    return out;
}

std::vector<std::string> reportLines(const ChronologyReport& r) {
    auto text = [](double v) { return std::isnan(v) ? std::string("undefined") : fixed(v, 0, 3); };
    std::vector<std::string> lines = r.fileNotes;
    lines.push_back("series: " + std::to_string(r.series));
    lines.push_back("span: " + std::to_string(r.firstYear) + "-" + std::to_string(r.lastYear));
    lines.push_back("rbar: " + text(r.rbar) + " (" + std::to_string(r.rbarPairs) + " pairs overlapping " +
                    std::to_string(RBAR_MIN_OVERLAP) + "+ years)");
    lines.push_back("EPS: " + text(r.eps) + " (at the mean sample depth " + fixed(r.meanDepth, 0, 1) + ")");
    for (auto [from, to] : r.droppedYears)
        lines.push_back("left out, fewer than " + std::to_string(r.minDepth) + " series: " + std::to_string(from) +
                        (to != from ? "-" + std::to_string(to) : std::string()));
    if (r.missingRings)
        lines.push_back(std::to_string(r.missingRings) + " ring(s) marked not measured (negative width): no index there");
    for (const std::string& id : r.straightLines)
        lines.push_back("series " + id + ": no negative exponential fits, detrended by a straight line");
    std::string depth = "sample depth:";
    for (std::size_t i = 0; i < r.depthYears.size(); ++i)
        if (i == 0 || r.depth[i] != r.depth[i - 1])
            depth += " " + std::to_string(r.depthYears[i]) + ":" + std::to_string(r.depth[i]);
    lines.push_back(depth);
    return lines;
}

}  // namespace arbolab
