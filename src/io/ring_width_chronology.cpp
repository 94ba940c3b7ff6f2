#include "io/ring_width_chronology.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>

#include "platform/errors.hpp"
#include "platform/number_text.hpp"

namespace arbolab {
namespace {

double mean(const std::vector<double>& v) {
    double s = 0;
    for (double x : v) s += x;
    return v.empty() ? 0 : s / static_cast<double>(v.size());
}

double median(std::vector<double> v) {
    const std::size_t n = v.size(), h = n / 2;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(h), v.end());
    const double upper = v[h];
    if (n % 2) return upper;
    return (*std::max_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(h)) + upper) / 2;
}

double correlation(const std::vector<double>& x, const std::vector<double>& y) {
    const double mx = mean(x), my = mean(y);
    double sxy = 0, sxx = 0, syy = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        sxy += (x[i] - mx) * (y[i] - my);
        sxx += (x[i] - mx) * (x[i] - mx);
        syy += (y[i] - my) * (y[i] - my);
    }
    return sxx > 0 && syy > 0 ? sxy / std::sqrt(sxx * syy) : std::numeric_limits<double>::quiet_NaN();
}

// Least squares of y on a * e(t) + k; false when the basis is degenerate.
bool fitScaleAndOffset(const std::vector<double>& y, double b, double& a, double& k, double& sse) {
    const double n = static_cast<double>(y.size());
    // e^(-b t) by repeated products: a fit costs multiplications, not exponentials.
    const double q = std::exp(-b);
    double se = 0, see = 0, sy = 0, sey = 0, e = 1;
    for (std::size_t t = 0; t < y.size(); ++t, e *= q) se += e, see += e * e, sy += y[t], sey += e * y[t];
    const double det = n * see - se * se;
    if (!(det > 1e-12 * n * see)) return false;
    a = (n * sey - se * sy) / det;
    k = (sy - a * se) / n;
    sse = 0;
    e = 1;
    for (std::size_t t = 0; t < y.size(); ++t, e *= q) {
        const double r = y[t] - (a * e + k);
        sse += r * r;
    }
    return true;
}

}  // namespace

std::vector<double> smoothingSpline(const std::vector<double>& y, double period) {
    const std::size_t n = y.size();
    if (n < 4) return std::vector<double>(n, mean(y));
    // Reinsch's form with unit spacing: (R + lambda Q'Q) gamma = Q'y, g = y - lambda Q gamma,
    // R = tridiag(1/6, 2/3, 1/6), Q the second differences. Its response at
    // frequency w is 1 / (1 + lambda * 12 (1 - cos w)^2 / (2 + cos w)), so a
    // response of one half at w = 2 pi / period fixes lambda.
    const double c = std::cos(2 * std::numbers::pi / period);
    const double lambda = (c + 2) / (12 * (c - 1) * (c - 1));
    const std::size_t m = n - 2;
    // Symmetric pentadiagonal: diagonal d, first and second off-diagonals e and f; LDL' in place.
    std::vector<double> d(m, 2.0 / 3 + 6 * lambda), e(m, 1.0 / 6 - 4 * lambda), f(m, lambda), rhs(m);
    for (std::size_t i = 0; i < m; ++i) rhs[i] = y[i] - 2 * y[i + 1] + y[i + 2];
    std::vector<double> L1(m, 0), L2(m, 0), D(m, 0);
    for (std::size_t i = 0; i < m; ++i) {
        double di = d[i];
        if (i >= 1) di -= L1[i - 1] * L1[i - 1] * D[i - 1];
        if (i >= 2) di -= L2[i - 2] * L2[i - 2] * D[i - 2];
        D[i] = di;
        if (i + 1 < m) {
            double ei = e[i];
            if (i >= 1) ei -= L2[i - 1] * L1[i - 1] * D[i - 1];
            L1[i] = ei / di;
        }
        if (i + 2 < m) L2[i] = f[i] / di;
    }
    std::vector<double> z(rhs);
    for (std::size_t i = 0; i < m; ++i) {
        if (i >= 1) z[i] -= L1[i - 1] * z[i - 1];
        if (i >= 2) z[i] -= L2[i - 2] * z[i - 2];
    }
    for (std::size_t i = 0; i < m; ++i) z[i] /= D[i];
    for (std::size_t i = m; i-- > 0;) {
        if (i + 1 < m) z[i] -= L1[i] * z[i + 1];
        if (i + 2 < m) z[i] -= L2[i] * z[i + 2];
    }
    std::vector<double> g(n);
    for (std::size_t r = 0; r < n; ++r) {
        double q = 0;
        if (r < m) q += z[r];
        if (r >= 1 && r - 1 < m) q -= 2 * z[r - 1];
        if (r >= 2) q += z[r - 2];
        g[r] = y[r] - lambda * q;
    }
    return g;
}

std::vector<double> negativeExponentialCurve(const std::vector<double>& y, bool& straight) {
    const std::size_t n = y.size();
    straight = false;
    std::vector<double> curve(n);
    if (n >= 4) {
        // The rate b on a logarithmic grid, then golden-section search around the best.
        double bestB = 0, bestSse = std::numeric_limits<double>::infinity(), a = 0, k = 0, sse = 0;
        const double lo = 1e-4, hi = 1.0;
        const int steps = 60;
        for (int s = 0; s <= steps; ++s) {
            const double b = lo * std::pow(hi / lo, s / double(steps));
            if (fitScaleAndOffset(y, b, a, k, sse) && sse < bestSse) bestSse = sse, bestB = b;
        }
        if (bestB > lo && bestB < hi) {
            double l = std::log(bestB) - std::log(hi / lo) / steps, r = std::log(bestB) + std::log(hi / lo) / steps;
            const double g = (std::sqrt(5.0) - 1) / 2;
            for (int it = 0; it < 60; ++it) {
                const double m1 = r - g * (r - l), m2 = l + g * (r - l);
                double s1 = std::numeric_limits<double>::infinity(), s2 = s1;
                if (!fitScaleAndOffset(y, std::exp(m1), a, k, s1)) s1 = std::numeric_limits<double>::infinity();
                if (!fitScaleAndOffset(y, std::exp(m2), a, k, s2)) s2 = std::numeric_limits<double>::infinity();
                (s1 < s2 ? r : l) = s1 < s2 ? m2 : m1;
            }
            bestB = std::exp((l + r) / 2);
            if (fitScaleAndOffset(y, bestB, a, k, sse) && a > 0 && k >= 0) {
                for (std::size_t t = 0; t < n; ++t) curve[t] = a * std::exp(-bestB * static_cast<double>(t)) + k;
                return curve;
            }
        }
    }
    straight = true;
    const double my = mean(y), mt = (static_cast<double>(n) - 1) / 2;
    double sty = 0, stt = 0;
    for (std::size_t t = 0; t < n; ++t) {
        sty += (static_cast<double>(t) - mt) * (y[t] - my);
        stt += (static_cast<double>(t) - mt) * (static_cast<double>(t) - mt);
    }
    const double slope = stt > 0 ? sty / stt : 0;
    for (std::size_t t = 0; t < n; ++t) curve[t] = slope < 0 ? my + slope * (static_cast<double>(t) - mt) : my;
    return curve;
}

double biweightMean(std::vector<double> values) {
    if (values.empty()) return std::numeric_limits<double>::quiet_NaN();
    const double m = median(values);
    std::vector<double> deviations;
    deviations.reserve(values.size());
    for (double v : values) deviations.push_back(std::abs(v - m));
    const double s = median(deviations);
    double sw = 0, swx = 0;
    for (double v : values) {
        const double u = (v - m) / (9 * s + 1e-6);
        if (std::abs(u) > 1) continue;
        const double w = (1 - u * u) * (1 - u * u);
        sw += w;
        swx += w * v;
    }
    return swx / sw;  // the median itself has weight 1
}

BuiltChronology buildChronology(const std::vector<RingWidthSeries>& series, Detrending detrending, int minDepth,
                                const std::string& name) {
    BuiltChronology out;
    ChronologyReport& rep = out.report;
    rep.minDepth = minDepth;
    struct Indexed {
        int firstYear;
        std::vector<double> index;  // NaN where the curve gives none
    };
    std::vector<Indexed> indexed;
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
            curve = smoothingSpline(bridged, 2.0 / 3.0 * static_cast<double>(s.widths.size()));
        } else {
            bool straight = false;
            curve = negativeExponentialCurve(bridged, straight);
            if (straight) rep.straightLines.push_back(s.id);
        }
        Indexed ix{s.firstYear, {}};
        for (std::size_t t = 0; t < curve.size(); ++t)
            ix.index.push_back(curve[t] > 0 && !std::isnan(s.widths[t]) ? s.widths[t] / curve[t]
                                                                       : std::numeric_limits<double>::quiet_NaN());
        indexed.push_back(std::move(ix));
    }
    rep.series = static_cast<int>(indexed.size());

    std::map<int, std::vector<double>> byYear;
    for (const Indexed& ix : indexed)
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
    if (out.chronology.years.empty())
        throw InputError("The ring-width file \"" + name + "\" has no year with at least " + std::to_string(minDepth) +
                         " series; lower the minimum sample depth to build a chronology from it");
    out.chronology.name = name;
    rep.firstYear = out.chronology.years.front();
    rep.lastYear = out.chronology.years.back();
    rep.meanDepth = depthSum / static_cast<double>(out.chronology.years.size());

    double rSum = 0;
    for (std::size_t i = 0; i < indexed.size(); ++i)
        for (std::size_t j = i + 1; j < indexed.size(); ++j) {
            std::vector<double> x, y;
            const Indexed &a = indexed[i], &b = indexed[j];
            const int from = std::max(a.firstYear, b.firstYear);
            const int to = std::min(a.firstYear + static_cast<int>(a.index.size()),
                                    b.firstYear + static_cast<int>(b.index.size()));
            for (int yr = from; yr < to; ++yr) {
                const double u = a.index[static_cast<std::size_t>(yr - a.firstYear)];
                const double v = b.index[static_cast<std::size_t>(yr - b.firstYear)];
                if (!std::isnan(u) && !std::isnan(v)) x.push_back(u), y.push_back(v);
            }
            if (static_cast<int>(x.size()) < RBAR_MIN_OVERLAP) continue;
            const double r = correlation(x, y);
            if (std::isnan(r)) continue;
            rSum += r;
            ++rep.rbarPairs;
        }
    rep.rbar = rep.rbarPairs ? rSum / rep.rbarPairs : std::numeric_limits<double>::quiet_NaN();
    const double n = rep.meanDepth;
    rep.eps = std::isnan(rep.rbar) ? rep.rbar : n * rep.rbar / (1 + (n - 1) * rep.rbar);
    return out;
}

std::vector<std::string> reportLines(const ChronologyReport& r) {
    auto text = [](double v) { return std::isnan(v) ? std::string("undefined") : fixed(v, 0, 3); };
    std::vector<std::string> lines;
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
