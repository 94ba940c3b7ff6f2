#include "scenario/scenario_figures.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/number_text.hpp"
#include "plots/chart.hpp"

namespace arbolab {

namespace {

constexpr Rgb TEMPERATURE{204, 85, 0}, DRY{166, 118, 29}, WET{0, 114, 178}, OTHER{150, 200, 150}, OUTSIDE{225, 225, 225};
constexpr std::array<Rgb, LIMITATIONS> CLASS_COLOURS{TEMPERATURE, DRY, WET, OTHER, OUTSIDE};
constexpr std::array<const char*, LIMITATIONS> CLASS_LABELS{"temperature", "too dry", "too wet", "season, neither",
                                                            "outside the season"};

// Relative growth as a colour: brown below 1, white at 1, green above;
// full colour at 0.5 and 1.5 and beyond.
Rgb growthColour(double v) {
    if (!std::isfinite(v)) return {200, 200, 200};
    const double t = std::clamp((v - 1) / 0.5, -1.0, 1.0);
    const Rgb end = t < 0 ? Rgb{166, 97, 26} : Rgb{1, 133, 113};
    const double a = std::fabs(t);
    const auto mix = [&](std::uint8_t e) { return static_cast<std::uint8_t>(std::lround(255 + a * (e - 255.0))); };
    return {mix(end.r), mix(end.g), mix(end.b)};
}

std::string signedNumber(double v) { return (v > 0 ? "+" : "") + shortestRoundTrip(v); }

const char* initialOf(Limitation c) { return c == ByTemperature ? "T" : c == TooDry ? "D" : c == TooWet ? "W" : "-"; }

}  // namespace

Limitation dominantLimitation(const SeasonFigures& f) {
    const double shares[] = {f.shareTemperature, f.shareDry, f.shareWet};
    int best = -1;
    for (int c = 0; c < 3; ++c)
        if (std::isfinite(shares[c]) && shares[c] > 0 && (best < 0 || shares[c] > shares[best])) best = c;
    return best < 0 ? OtherInSeason : static_cast<Limitation>(best);
}

std::size_t farthestScenario(const ScenarioOutcome& o) {
    std::size_t best = o.baseline;
    double distance = -1;
    const double base = o.figures[o.baseline][0].meanGrowth;
    for (std::size_t i = 0; i < o.scenarios.size(); ++i) {
        const double d = std::fabs(o.figures[i][0].meanGrowth - base);
        if (i != o.baseline && std::isfinite(d) && d > distance) distance = d, best = i;
    }
    return best;
}

namespace {

// The distinct shifts and factors of a grid, in order: the surface's columns and rows.
void gridAxes(const ScenarioOutcome& o, std::vector<double>& ts, std::vector<double>& fs) {
    for (const DeltaChange& d : o.scenarios) {
        if (std::find(ts.begin(), ts.end(), d.deltaT) == ts.end()) ts.push_back(d.deltaT);
        if (std::find(fs.begin(), fs.end(), d.precipFactor) == fs.end()) fs.push_back(d.precipFactor);
    }
    std::sort(ts.begin(), ts.end());
    std::sort(fs.begin(), fs.end());
}

constexpr Frame SURFACE{28, 8, 140, 92};

}  // namespace

std::optional<std::size_t> surfaceCellAt(const ScenarioOutcome& o, double x, double y) {
    std::vector<double> ts, fs;
    gridAxes(o, ts, fs);
    const Frame& fr = SURFACE;
    if (ts.empty() || x < fr.left || x >= fr.right || y < fr.top || y >= fr.bottom) return std::nullopt;
    const std::size_t a = static_cast<std::size_t>((x - fr.left) / (fr.right - fr.left) * static_cast<double>(ts.size()));
    const std::size_t b = static_cast<std::size_t>((fr.bottom - y) / (fr.bottom - fr.top) * static_cast<double>(fs.size()));
    for (std::size_t i = 0; i < o.scenarios.size(); ++i)
        if (o.scenarios[i].deltaT == ts[std::min(a, ts.size() - 1)] && o.scenarios[i].precipFactor == fs[std::min(b, fs.size() - 1)])
            return i;
    return std::nullopt;
}

Figure responseSurfaceFigure(const ScenarioOutcome& o) {
    std::vector<double> ts, fs;
    gridAxes(o, ts, fs);
    const std::string months = o.scenarios.front().months.wholeYear() ? "every month" : "months " + o.scenarios.front().months.text();
    Figure f = titled("scenario_surface", 110, "Growth under climate scenarios",
                      "Mean simulated growth relative to the baseline (\u0394T 0 \u00b0C, factor 1, framed) for each shift of "
                      "the daily temperature (across) and factor of the daily precipitation (up), applied to " + months +
                      " of the site's own record; brown below the baseline, green above. The letter gives the factor that "
                      "limits most growth-season days (T temperature, D soil too dry, W soil too wet); heavy lines separate "
                      "cells whose limiting factor differs. Parameter set: the site's.");
    const Frame fr = SURFACE;
    const double cw = (fr.right - fr.left) / static_cast<double>(ts.size()), ch = (fr.bottom - fr.top) / static_cast<double>(fs.size());
    const auto column = [&](double t) { return static_cast<double>(std::find(ts.begin(), ts.end(), t) - ts.begin()); };
    const auto row = [&](double v) { return static_cast<double>(std::find(fs.begin(), fs.end(), v) - fs.begin()); };
    const double base = o.figures[o.baseline][0].meanGrowth;
    std::vector<std::vector<int>> dominant(ts.size(), std::vector<int>(fs.size(), -1));
    for (std::size_t i = 0; i < o.scenarios.size(); ++i) {
        const DeltaChange& d = o.scenarios[i];
        const SeasonFigures& s = o.figures[i][0];
        const double rel = base != 0 ? s.meanGrowth / base : NAN;
        const double x = fr.left + column(d.deltaT) * cw, y = fr.bottom - (row(d.precipFactor) + 1) * ch;
        f.boxes.push_back({x, y, cw, ch, growthColour(rel), 1});
        const Limitation c = dominantLimitation(s);
        dominant[static_cast<std::size_t>(column(d.deltaT))][static_cast<std::size_t>(row(d.precipFactor))] = c;
        text(f, x + cw / 2, y + ch / 2 + 0.2, chartNumber(rel, 2), 7.5, Figure::Anchor::Centre);
        text(f, x + cw / 2, y + ch / 2 + 3.6, initialOf(c), 6, Figure::Anchor::Centre);
        if (i == o.baseline)
            line(f, {{x + 0.4, y + 0.4}, {x + cw - 0.4, y + 0.4}, {x + cw - 0.4, y + ch - 0.4}, {x + 0.4, y + ch - 0.4}, {x + 0.4, y + 0.4}},
                 BLACK, 0.6);
    }
    // Where the dominant limit changes from one cell to the next.
    for (std::size_t a = 0; a < ts.size(); ++a)
        for (std::size_t b = 0; b < fs.size(); ++b) {
            const double x = fr.left + static_cast<double>(a) * cw, y = fr.bottom - static_cast<double>(b + 1) * ch;
            if (a + 1 < ts.size() && dominant[a][b] >= 0 && dominant[a + 1][b] >= 0 && dominant[a][b] != dominant[a + 1][b])
                line(f, {{x + cw, y}, {x + cw, y + ch}}, BLACK, 0.9);
            if (b + 1 < fs.size() && dominant[a][b] >= 0 && dominant[a][b + 1] >= 0 && dominant[a][b] != dominant[a][b + 1])
                line(f, {{x, y}, {x + cw, y}}, BLACK, 0.9);
        }
    line(f, {{fr.left, fr.top}, {fr.left, fr.bottom}, {fr.right, fr.bottom}}, BLACK, 0.3);
    for (std::size_t a = 0; a < ts.size(); ++a)
        text(f, fr.left + (static_cast<double>(a) + 0.5) * cw, fr.bottom + 4.2, signedNumber(ts[a]), 7, Figure::Anchor::Centre);
    for (std::size_t b = 0; b < fs.size(); ++b)
        text(f, fr.left - 2, fr.bottom - (static_cast<double>(b) + 0.5) * ch + 1.2, shortestRoundTrip(fs[b]), 7, Figure::Anchor::Right);
    text(f, (fr.left + fr.right) / 2, fr.bottom + 10, "temperature shift \u0394T (\u00b0C)", 8, Figure::Anchor::Centre);
    text(f, fr.left - 13, (fr.top + fr.bottom) / 2, "precipitation factor", 8, Figure::Anchor::Centre, true);
    // The colour scale.
    const double sx = 150, st = fr.top + 10, sh = 60;
    for (int k = 0; k < 40; ++k) {
        const double v = 1.5 - k / 39.0;
        f.boxes.push_back({sx, st + k * sh / 40, 5, sh / 40 + 0.05, growthColour(v), 1});
    }
    for (const double v : {1.5, 1.25, 1.0, 0.75, 0.5}) {
        const double y = st + (1.5 - v) * sh;
        line(f, {{sx + 5, y}, {sx + 6.2, y}}, BLACK, 0.25);
        text(f, sx + 7, y + 1.2, chartNumber(v, 2), 7);
    }
    text(f, sx - 1, st - 3, "relative growth", 7);
    return f;
}

Figure limitationShiftFigure(const ScenarioOutcome& o, std::size_t scenario) {
    const DeltaChange& d = o.scenarios[scenario];
    const std::string name = "\u0394T " + signedNumber(d.deltaT) + " \u00b0C, precipitation \u00d7 " + shortestRoundTrip(d.precipFactor) +
                             (d.months.wholeYear() ? "" : " in months " + d.months.text());
    Figure f = titled("scenario_limitation_shift", 100, "What limits growth, month by month: baseline and " + name,
                      "For each month, the share of its days over all years on which growth is limited by temperature, by soil "
                      "too dry (moisture below W2) or too wet (above W3), in the growth season with neither lower, or outside "
                      "the season: the baseline (b, the left bar of each pair) and the scenario " + name + " (s, the right bar). "
                      "Parameter set: the site's.");
    const Frame fr{20, 8, 165, 74};
    const Range y{0, 1};
    axes(f, fr, {0.5, 12.5}, y, "", "share of the month's days");
    const char* initials = "JFMAMJJASOND";
    const double slot = (fr.right - fr.left) / 12, bw = slot * 0.36;
    for (int m = 1; m <= 12; ++m) {
        const double centre = fr.left + (m - 0.5) * slot;
        for (int side = 0; side < 2; ++side) {
            const SeasonFigures& s = o.figures[side == 0 ? o.baseline : scenario][0];
            const double x = side == 0 ? centre - bw - 0.3 : centre + 0.3;
            double at = 0;
            for (int c = 0; c < LIMITATIONS; ++c) {
                const double share = s.monthly[static_cast<std::size_t>(m)][static_cast<std::size_t>(c)];
                if (!std::isfinite(share) || share <= 0) continue;
                const double top = mapY(fr, y, at + share), bottom = mapY(fr, y, at);
                f.boxes.push_back({x, top, bw, bottom - top, CLASS_COLOURS[static_cast<std::size_t>(c)], 1});
                at += share;
            }
            text(f, x + bw / 2, fr.bottom + 3.4, side == 0 ? "b" : "s", 5.5, Figure::Anchor::Centre);
        }
        text(f, centre, fr.bottom + 7.2, std::string(1, initials[m - 1]), 7, Figure::Anchor::Centre);
    }
    for (int c = 0; c < LIMITATIONS; ++c) {
        const double x = fr.left + c * 28.0, yl = fr.bottom + 15;
        f.boxes.push_back({x, yl - 2.6, 6, 3, CLASS_COLOURS[static_cast<std::size_t>(c)], 1});
        text(f, x + 8, yl, CLASS_LABELS[static_cast<std::size_t>(c)], 7);
    }
    return f;
}

}  // namespace arbolab

#include <numeric>

#include "run/parameter_table.hpp"
#include "scenario/sensitivity.hpp"

namespace arbolab {

Figure sensitivityFigure(const SensitivityResult& r) {
    const std::size_t k = r.keys.size();
    const double rowHeight = 3.2, top = 12, panelHeight = static_cast<double>(k) * rowHeight;
    Figure f = titled("sensitivity", top + panelHeight + 22, "Sensitivity of the site to its parameters",
                      "Elementary effects (Morris 1991) in " + std::to_string(r.runs) +
                      " runs: for each output the parameters ranked by mu*, the mean absolute effect of moving the "
                      "parameter over its whole trackbar span (bar), with sigma, the spread of the effects (tick), "
                      "which is large where the parameter acts with others or not linearly. Outputs: r with the "
                      "chronology, mean growth relative to the site's set, growth-season length in days.");
    const char* titles[] = {"r", "relative growth", "season length (days)"};
    const double width = 170.0 / 3;
    for (std::size_t o = 0; o < SENSITIVITY_OUTPUTS.size(); ++o) {
        std::vector<std::size_t> order(k);
        std::iota(order.begin(), order.end(), 0);
        const auto value = [&](std::size_t j) { const double v = r.morris.muStar[o][j]; return std::isfinite(v) ? v : 0.0; };
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return value(a) > value(b); });
        double most = 0;
        for (std::size_t j = 0; j < k; ++j) {
            most = std::max(most, value(j));
            if (std::isfinite(r.morris.sigma[o][j])) most = std::max(most, r.morris.sigma[o][j]);
        }
        if (!(most > 0)) most = 1;
        const double left = static_cast<double>(o) * width + 12, right = static_cast<double>(o + 1) * width - 4;
        const Frame fr{left, top, right, top + panelHeight};
        text(f, (left + right) / 2, top - 4, titles[o], 8, Figure::Anchor::Centre);
        for (std::size_t row = 0; row < order.size(); ++row) {
            const std::size_t j = order[row];
            const double y = top + static_cast<double>(row) * rowHeight;
            const double bar = value(j) / most * (right - left);
            f.boxes.push_back({left, y + 0.4, bar, rowHeight - 0.8, Rgb{0, 114, 178}, 1});
            const double s = r.morris.sigma[o][j];
            if (std::isfinite(s)) {
                const double x = left + s / most * (right - left);
                line(f, {{x, y + 0.2}, {x, y + rowHeight - 0.2}}, BLACK, 0.35);
            }
            text(f, left - 1, y + rowHeight - 0.9, r.keys[j], 6, Figure::Anchor::Right);
        }
        // The axis of mu* and sigma under the bars.
        line(f, {{fr.left, fr.top}, {fr.left, fr.bottom}, {fr.right, fr.bottom}}, BLACK, 0.3);
        const int decimals = most >= 10 ? 0 : most >= 1 ? 1 : 2;
        for (const double v : {0.0, most / 2, most}) {
            const double x = left + v / most * (right - left);
            line(f, {{x, fr.bottom}, {x, fr.bottom + 1.2}}, BLACK, 0.25);
            text(f, x, fr.bottom + 4.2, chartNumber(v, decimals), 6.5, Figure::Anchor::Centre);
        }
        text(f, (left + right) / 2, fr.bottom + 9, "mu* (bar), sigma (tick)", 7, Figure::Anchor::Centre);
    }
    return f;
}

}  // namespace arbolab
