#include "plots/chart.hpp"

#include <cmath>

#include "platform/number_text.hpp"

namespace arbolab {

std::string chartNumber(double v, int decimals) { return std::isnan(v) ? std::string("-") : fixed(v, 0, decimals); }

double mapX(const Frame& f, Range r, double v) { return f.left + (v - r.lo) / (r.hi - r.lo) * (f.right - f.left); }
double mapY(const Frame& f, Range r, double v) { return f.bottom - (v - r.lo) / (r.hi - r.lo) * (f.bottom - f.top); }

namespace {

double niceStep(Range r, int count) {
    const double raw = (r.hi - r.lo) / count;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double m : {1.0, 2.0, 5.0})
        if (raw <= m * power) return m * power;
    return 10 * power;
}

}  // namespace
namespace {

int decimalsOf(double step) { return step >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9)); }

}  // namespace

Range padded(double lo, double hi) {
    if (!(hi > lo)) return {lo - 1, hi + 1};
    const double pad = (hi - lo) * 0.06;
    return {lo - pad, hi + pad};
}

void text(Figure& f, double x, double y, std::string s, double points, Figure::Anchor anchor, bool vertical, bool bold) {
    f.texts.push_back({x, y, std::move(s), points, anchor, vertical, bold});
}
void line(Figure& f, Points points, Rgb colour, double width, bool dashed) {
    f.lines.push_back({std::move(points), colour, width, dashed});
}

void axes(Figure& f, const Frame& fr, Range x, Range y, const std::string& xTitle, const std::string& yTitle, int xCount,
          int yCount, double xTitleBelow) {
    line(f, {{fr.left, fr.top}, {fr.left, fr.bottom}, {fr.right, fr.bottom}}, BLACK, 0.3);
    const double xs = niceStep(x, xCount), ys = niceStep(y, yCount);
    for (double v = std::ceil(x.lo / xs) * xs; v <= x.hi + 1e-9; v += xs) {
        const double px = mapX(fr, x, v);
        line(f, {{px, fr.bottom}, {px, fr.bottom + 1.2}}, BLACK, 0.25);
        if (!xTitle.empty())
            text(f, px, fr.bottom + 4.2, chartNumber(std::abs(v) < xs / 1e6 ? 0 : v, decimalsOf(xs)), 7, Figure::Anchor::Centre);
    }
    for (double v = std::ceil(y.lo / ys) * ys; v <= y.hi + 1e-9; v += ys) {
        const double py = mapY(fr, y, v);
        line(f, {{fr.left - 1.2, py}, {fr.left, py}}, BLACK, 0.25);
        text(f, fr.left - 2, py + 1.2, chartNumber(std::abs(v) < ys / 1e6 ? 0 : v, decimalsOf(ys)), 7, Figure::Anchor::Right);
    }
    text(f, (fr.left + fr.right) / 2, fr.bottom + xTitleBelow, xTitle, 8, Figure::Anchor::Centre);
    text(f, fr.left - 11, (fr.top + fr.bottom) / 2, yTitle, 8, Figure::Anchor::Centre, true);
}

void legendLine(Figure& f, double x, double y, Rgb c, const std::string& label, bool dashed) {
    line(f, {{x, y - 1}, {x + 6, y - 1}}, c, 0.6, dashed);
    text(f, x + 8, y, label, 7);
}
void legendBox(Figure& f, double x, double y, Rgb c, const std::string& label) {
    f.boxes.push_back({x, y - 2.6, 6, 3, c, 0.25});
    text(f, x + 8, y, label, 7);
}

void monthTicks(Figure& f, const Frame& fr, Range days) {
    static constexpr int FIRST_DAY[13] = {1, 32, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366};
    static constexpr const char* INITIAL[12] = {"J", "F", "M", "A", "M", "J", "J", "A", "S", "O", "N", "D"};
    const double y = fr.bottom + 7.6;
    for (int m = 0; m <= 12; ++m) {
        const double px = mapX(fr, days, FIRST_DAY[m] - 0.5);
        line(f, {{px, y - 1.6}, {px, y + 0.6}}, Rgb{110, 110, 110}, 0.2);
        if (m < 12)
            text(f, mapX(fr, days, (FIRST_DAY[m] + FIRST_DAY[m + 1]) / 2.0 - 0.5), y + 0.4, INITIAL[m], 6,
                 Figure::Anchor::Centre);
    }
}

Figure titled(const char* name, double height, const std::string& title, const std::string& caption) {
    Figure f;
    f.name = name;
    f.title = title;
    f.caption = caption;
    f.width = 170;
    f.height = height;
    return f;
}

}  // namespace arbolab
