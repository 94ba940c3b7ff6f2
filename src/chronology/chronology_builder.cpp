#include "chronology/chronology_builder.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <ctime>
#include <map>

#include "chronology/biweight.hpp"
#include "chronology/detrend_negexp.hpp"
#include "chronology/detrend_spline.hpp"
#include "chronology/prewhiten.hpp"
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

namespace {

// A series as detrended: widths with zero rings as the settings take them.
struct Prepared {
    std::string id;
    int firstYear = 0;
    std::vector<double> widths;  // NaN for rings not measured
};

IndexSeries ratios(const Prepared& p, const std::vector<double>& curve) {
    IndexSeries ix{p.firstYear, {}};
    for (std::size_t t = 0; t < curve.size(); ++t)
        ix.index.push_back(curve[t] > 0 && !std::isnan(p.widths[t]) ? p.widths[t] / curve[t]
                                                                    : std::numeric_limits<double>::quiet_NaN());
    return ix;
}

// The curve of one series by the spline or the negative exponential; the
// mean for a series too short for a curve or whose spline is not all positive.
std::vector<double> curveOf(const std::vector<double>& widths, const std::string& id, const ChronologySettings& settings,
                            ChronologyReport* rep) {
    const std::vector<double> forCurve = bridged(widths);
    if (widths.size() < 4) {
        // Too short for a curve (dplR's spline needs 3 rings; ours takes 4).
        if (rep) rep->shortSeries.push_back(id);
        return std::vector<double>(widths.size(), meanOfMeasured(widths));
    }
    if (settings.detrending == Detrending::NegativeExponential) {
        bool straight = false;
        std::vector<double> curve = negativeExponentialCurve(forCurve, straight);
        if (straight && rep) rep->straightLines.push_back(id);
        return curve;
    }
    std::vector<double> curve;
    if (settings.detrending == Detrending::AgeDependentSpline) {
        // Not allowed to rise at the end: level from the last ring where it
        // falls or stays, then smoothed again (dplR's ads(pos.slope = FALSE)).
        const double first = settings.splineYears > 0 ? settings.splineYears : 50;
        curve = ageDependentSpline(forCurve, first);
        std::size_t cut = 0;
        for (std::size_t t = 1; t < curve.size(); ++t)
            if (curve[t] - curve[t - 1] <= 0) cut = t;
        for (std::size_t t = cut; t < curve.size(); ++t) curve[t] = curve[cut];
        curve = ageDependentSpline(curve, first);
    } else {
        curve = smoothingSpline(forCurve, splineWavelength(settings, widths.size()));
    }
    // A curve that reaches 0 or below gives no ratio: the series is
    // detrended by its mean instead, as dplR's detrend.series() does.
    if (std::any_of(curve.begin(), curve.end(), [](double c) { return !(c > 0); })) {
        curve.assign(widths.size(), meanOfMeasured(widths));
        if (rep) rep->meanDetrended.push_back(id);
    }
    return curve;
}

std::map<int, std::vector<double>> valuesByYear(const std::vector<IndexSeries>& indexed) {
    std::map<int, std::vector<double>> byYear;
    for (const IndexSeries& ix : indexed)
        for (std::size_t t = 0; t < ix.index.size(); ++t)
            if (!std::isnan(ix.index[t])) byYear[ix.firstYear + static_cast<int>(t)].push_back(ix.index[t]);
    return byYear;
}

// The biweight mean of every year with at least `minDepth` values.
ChronologySeries meanByYear(const std::vector<IndexSeries>& indexed, int minDepth) {
    ChronologySeries c;
    for (auto& [year, values] : valuesByYear(indexed)) {
        if (static_cast<int>(values.size()) < minDepth) continue;
        c.years.push_back(year);
        c.index.push_back(biweightMean(values));
        c.depth.push_back(static_cast<int>(values.size()));
    }
    return c;
}

// Regional curve standardisation (Briffa et al. 1992; Esper et al. 2003):
// every series aligned by cambial age, here counted from its first ring;
// the biweight mean width of each age, smoothed by a spline of 10 % of the
// ages (dplR's rcs()); each ring divided by the curve at its age.
std::vector<IndexSeries> regionalCurveIndices(const std::vector<Prepared>& prepared, const ChronologySettings& settings,
                                              ChronologyReport& rep) {
    // The age of each series' first ring, less 1: where it sits on the curve.
    std::vector<std::size_t> shift;
    std::size_t ages = 0;
    for (const Prepared& p : prepared) {
        const auto found = settings.pithOffsets.find(p.id);
        shift.push_back(found == settings.pithOffsets.end() ? 0 : static_cast<std::size_t>(found->second - 1));
        ages = std::max(ages, shift.back() + p.widths.size());
    }
    std::vector<std::vector<double>> atAge(ages);
    for (std::size_t i = 0; i < prepared.size(); ++i)
        for (std::size_t t = 0; t < prepared[i].widths.size(); ++t)
            if (!std::isnan(prepared[i].widths[t])) atAge[shift[i] + t].push_back(prepared[i].widths[t]);
    // The ages before any series' first ring have no mean and no curve.
    std::size_t firstAge = 0;
    while (firstAge < ages && atAge[firstAge].empty()) ++firstAge;
    std::vector<double> mean;
    for (std::size_t a = firstAge; a < ages; ++a)
        mean.push_back(atAge[a].empty() ? std::numeric_limits<double>::quiet_NaN() : biweightMean(atAge[a]));
    const std::vector<double> filled = bridged(mean);
    rep.regionalCurve = filled.size() < 4 ? filled
                                          : smoothingSpline(filled, std::max(2.0, std::floor(0.1 * static_cast<double>(filled.size()))));
    rep.regionalCurve.insert(rep.regionalCurve.begin(), firstAge, std::numeric_limits<double>::quiet_NaN());
    std::vector<IndexSeries> out;
    for (std::size_t i = 0; i < prepared.size(); ++i) {
        const auto from = rep.regionalCurve.begin() + static_cast<std::ptrdiff_t>(shift[i]);
        out.push_back(ratios(prepared[i], std::vector<double>(from, from + static_cast<std::ptrdiff_t>(prepared[i].widths.size()))));
    }
    return out;
}

double medianOf(std::vector<double> v) { return v.empty() ? 0 : median(std::move(v)); }

// Signal-free detrending (Melvin & Briffa 2008), with the steps of dplR's
// ssf(): the chronology's signal divided out of the widths, these rescaled
// to each series' mean width (the widths themselves in years of one
// series), the curves refitted to them and the widths divided by the new
// curves, until the high-pass chronology (less a spline of the median
// series length), weighted by sqrt(depth - 1) / sqrt(max depth - 1),
// changes by a median of 0.0005 or less.
std::vector<IndexSeries> signalFreeIndices(const std::vector<Prepared>& prepared, const ChronologySettings& settings,
                                           ChronologyReport& rep) {
    std::vector<IndexSeries> indexed;
    for (const Prepared& p : prepared) indexed.push_back(ratios(p, curveOf(p.widths, p.id, settings, &rep)));
    ChronologySeries crn = meanByYear(indexed, 1);
    std::map<int, double> depthOf, weight;
    int most = 1;
    for (std::size_t i = 0; i < crn.years.size(); ++i) depthOf[crn.years[i]] = crn.depth[i], most = std::max(most, crn.depth[i]);
    for (auto [year, d] : depthOf) weight[year] = most > 1 ? std::sqrt(d - 1.0) / std::sqrt(most - 1.0) : 0;
    std::vector<double> lengths;
    for (const Prepared& p : prepared) lengths.push_back(static_cast<double>(p.widths.size()));
    const double highPassYears = std::floor(medianOf(lengths));
    auto highPass = [&](const ChronologySeries& c) {
        std::vector<double> hp = c.index;
        if (hp.size() < 4) return hp;
        const std::vector<double> smooth = smoothingSpline(c.index, std::max(2.0, highPassYears));
        for (std::size_t i = 0; i < hp.size(); ++i) hp[i] -= smooth[i];
        return hp;
    };
    std::vector<double> previous;
    constexpr int MAX_ITERATIONS = 25;
    constexpr double THRESHOLD = 5e-4;
    rep.signalFreeSettled = false;
    for (int k = 1; k <= MAX_ITERATIONS; ++k) {
        std::map<int, double> signal;
        for (std::size_t i = 0; i < crn.years.size(); ++i) signal[crn.years[i]] = crn.index[i];
        indexed.clear();
        for (const Prepared& p : prepared) {
            std::vector<double> free(p.widths.size());
            for (std::size_t t = 0; t < free.size(); ++t) {
                const auto c = signal.find(p.firstYear + static_cast<int>(t));
                free[t] = c != signal.end() && c->second != 0 ? p.widths[t] / c->second : std::numeric_limits<double>::quiet_NaN();
            }
            const double shift = meanOfMeasured(p.widths) - meanOfMeasured(free);
            for (std::size_t t = 0; t < free.size(); ++t) {
                const int year = p.firstYear + static_cast<int>(t);
                free[t] = depthOf[year] == 1 ? p.widths[t] : free[t] + shift;
            }
            indexed.push_back(ratios(p, curveOf(free, p.id, settings, nullptr)));
        }
        crn = meanByYear(indexed, 1);
        std::vector<double> hp = highPass(crn);
        rep.signalFreeIterations = k;
        if (!previous.empty() && previous.size() == hp.size()) {
            std::vector<double> change;
            for (std::size_t i = 0; i < hp.size(); ++i) change.push_back(std::abs(hp[i] - previous[i]) * weight[crn.years[i]]);
            if (medianOf(change) <= THRESHOLD) {
                rep.signalFreeSettled = true;
                break;
            }
        }
        previous = std::move(hp);
    }
    return indexed;
}

// Each index series prewhitened by its AR model of least AIC, the values
// it has taken in order (Cook 1985; dplR's chron(prewhiten = TRUE)).
std::vector<IndexSeries> prewhitened(const std::vector<IndexSeries>& indexed, std::vector<int>& orders) {
    std::vector<IndexSeries> out;
    for (const IndexSeries& ix : indexed) {
        std::vector<double> values;
        for (double v : ix.index)
            if (!std::isnan(v)) values.push_back(v);
        const ArFit fit = fitArByAic(values);
        orders.push_back(fit.order);
        IndexSeries r{ix.firstYear, std::vector<double>(ix.index.size(), std::numeric_limits<double>::quiet_NaN())};
        std::size_t k = 0;
        for (std::size_t t = 0; t < ix.index.size(); ++t)
            if (!std::isnan(ix.index[t])) r.index[t] = fit.residuals[k++];
        out.push_back(std::move(r));
    }
    return out;
}

}  // namespace

const char* chronologyKindName(ChronologyOutput kind) {
    return kind == ChronologyOutput::Standard ? "standard" : "residual";
}

// The standard chronology: ratio indices of each series to its curve,
// averaged per year by the biweight (Cook & Kairiukstis 1990, ch. 3;
// dplR's chron()). Rings not measured are bridged for the curve only.
BuiltChronology buildChronology(const std::vector<RingWidthSeries>& series, const ChronologySettings& settings,
                                const std::string& name) {
    BuiltChronology out;
    ChronologyReport& rep = out.report;
    rep.settings = settings;
    const int present = presentYear();
    std::vector<Prepared> prepared;
    for (const RingWidthSeries& s : series) {
        if (s.widths.empty()) continue;
        Prepared p{s.id, s.firstYear, s.widths};
        for (std::size_t t = 0; t < p.widths.size(); ++t) {
            const double w = p.widths[t];
            if (std::isnan(w)) {
                ++rep.missingRings;
                continue;
            }
            if (w == 0) {
                ++rep.zeroRings;
                if (settings.zeroRings == ZeroRings::Thousandth) p.widths[t] = 0.001;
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
        prepared.push_back(std::move(p));
    }
    rep.series = static_cast<int>(prepared.size());
    constexpr std::size_t SHOWN = 10;
    if (rep.implausible.size() > SHOWN) {
        const std::size_t more = rep.implausible.size() - SHOWN;
        rep.implausible.resize(SHOWN);
        rep.implausible.push_back("and " + std::to_string(more) + " more");
    }

    std::vector<IndexSeries> indexed;
    if (settings.detrending == Detrending::RegionalCurve) {
        indexed = regionalCurveIndices(prepared, settings, rep);
    } else if (settings.detrending == Detrending::SignalFree) {
        indexed = signalFreeIndices(prepared, settings, rep);
    } else {
        for (const Prepared& p : prepared) indexed.push_back(ratios(p, curveOf(p.widths, p.id, settings, &rep)));
    }

    const int minDepth = settings.minDepth;
    for (auto& [year, values] : valuesByYear(indexed)) {
        rep.depthYears.push_back(year);
        rep.depth.push_back(static_cast<int>(values.size()));
        if (static_cast<int>(values.size()) >= minDepth) continue;
        if (!rep.droppedYears.empty() && rep.droppedYears.back().second == year - 1)
            rep.droppedYears.back().second = year;
        else
            rep.droppedYears.push_back({year, year});
    }
    ChronologySeries standard = meanByYear(indexed, minDepth);
    if (standard.years.empty()) {
        const int most = rep.depth.empty() ? 0 : *std::max_element(rep.depth.begin(), rep.depth.end());
        throw InputError("The ring-width file \"" + name + "\" has no year with at least " + std::to_string(minDepth) +
                         " series (at most " + std::to_string(most) + " overlap); lower the minimum sample depth" +
                         (most > 0 ? " (--min-depth " + std::to_string(most) + ")" : std::string()) +
                         " to build a chronology from it");
    }
    ChronologySeries residual = meanByYear(prewhitened(indexed, rep.arOrders), minDepth);
    if (settings.kind == ChronologyOutput::Residual && residual.years.empty())
        throw InputError("The ring-width file \"" + name + "\" has no year with at least " + std::to_string(minDepth) +
                         " prewhitened series; lower the minimum sample depth or build the standard chronology");
    const bool residualWanted = settings.kind == ChronologyOutput::Residual;
    out.chronology = residualWanted ? std::move(residual) : std::move(standard);
    rep.sideBySide = residualWanted ? std::move(standard) : std::move(residual);
    out.chronology.name = name;
    rep.sideBySide.name = std::string(chronologyKindName(residualWanted ? ChronologyOutput::Standard : ChronologyOutput::Residual)) +
                          " chronology of " + name;
    rep.firstYear = out.chronology.years.front();
    rep.lastYear = out.chronology.years.back();
    double depthSum = 0;
    for (int d : out.chronology.depth) depthSum += d;
    rep.meanDepth = depthSum / static_cast<double>(out.chronology.years.size());

    const Rbar rbar = meanInterSeriesCorrelation(indexed, RBAR_MIN_OVERLAP, settings.rbar);
    rep.rbar = rbar.value;
    rep.rbarPairs = rbar.pairs;
    if (settings.epsCount == EpsCount::MeanDepth) {
        rep.epsN = rep.meanDepth;
        rep.eps = expressedPopulationSignal(rep.rbar, rep.epsN);
    } else {
        std::vector<std::string> ids;
        for (const Prepared& p : prepared) ids.push_back(p.id);
        std::vector<int> trees(ids.size());
        if (settings.epsCount == EpsCount::Trees)
            trees = settings.treeMaskTree > 0 ? treesOfIdsByMask(ids, settings.treeMaskSite, settings.treeMaskTree) : treesOfIds(ids);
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
    if (!r.meanDetrended.empty()) {
        // One line however many: the first ten named.
        std::string s = "warning: series whose spline curve is not all positive, detrended by their mean instead:";
        for (std::size_t i = 0; i < r.meanDetrended.size() && i < 10; ++i) s += " " + r.meanDetrended[i];
        if (r.meanDetrended.size() > 10) s += " and " + std::to_string(r.meanDetrended.size() - 10) + " more";
        lines.push_back(s);
    }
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
        lines.push_back("left out, fewer than " + std::to_string(r.settings.minDepth) + " series: " + std::to_string(from) +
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
    if (!r.arOrders.empty()) {
        std::map<int, int> count;
        for (int o : r.arOrders) ++count[o];
        std::string orders;
        for (auto [o, c] : count) orders += (orders.empty() ? "" : ", ") + std::to_string(c) + " of order " + std::to_string(o);
        const bool residual = r.settings.kind == ChronologyOutput::Residual;
        lines.push_back(std::string("type: ") + (residual ? "residual (Cook 1985), the standard beside it"
                                                               : "standard, the residual (Cook 1985) beside it") +
                        "; AR models by AIC: " + orders);
    }
    if (!r.regionalCurve.empty()) {
        std::size_t first = 0;
        while (first + 1 < r.regionalCurve.size() && std::isnan(r.regionalCurve[first])) ++first;
        lines.push_back("regional curve: cambial ages " + std::to_string(first + 1) + "-" + std::to_string(r.regionalCurve.size()) +
                        ", " + fixed(r.regionalCurve[first], 0, 3) + " mm at age " + std::to_string(first + 1) + ", " +
                        fixed(r.regionalCurve.back(), 0, 3) + " mm at age " + std::to_string(r.regionalCurve.size()));
    }
    if (r.settings.detrending == Detrending::SignalFree)
        lines.push_back(r.signalFreeSettled ? "signal-free: settled after " + std::to_string(r.signalFreeIterations) + " iterations"
                                            : "warning: signal-free: not settled after " + std::to_string(r.signalFreeIterations) +
                                                  " iterations; the last is used");
    for (const std::string& l : settingLines(r.settings)) lines.push_back(l);
    std::string depth = "sample depth:";
    for (std::size_t i = 0; i < r.depthYears.size(); ++i)
        if (i == 0 || r.depth[i] != r.depth[i - 1])
            depth += " " + std::to_string(r.depthYears[i]) + ":" + std::to_string(r.depth[i]);
    lines.push_back(depth);
    return lines;
}

}  // namespace arbolab
