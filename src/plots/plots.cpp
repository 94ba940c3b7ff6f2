#include "plots/plots.hpp"

#include <cmath>

#include "platform/number_text.hpp"
#include "platform/truncate.hpp"
#include "platform/run_state.hpp"

namespace arbolab {
namespace {

void marker(Canvas& c, int x, int y) { c.rectangle(x - 2, y - 2, x + 2, y + 2); }

// A series as marked points joined by lines, with its values above them
// where asked; `atPoint(k)` draws what belongs to point k right after its
// marker (the year ticks of the simulated series).
template <typename Series, typename AtPoint = void (*)(int)>
void polyline(Canvas& c, const PlotGeometry& g, int N, const Series& s, bool valueLabels, char sep,
              AtPoint atPoint = [](int) {}) {
    c.moveTo(g.x(1), g.y(s[1]));
    if (valueLabels) c.textOut(g.x(1), g.y(s[1]) - 20, formatGeneral5(s[1], sep));
    for (int k = 1; k <= N - 1; ++k) {
        marker(c, g.x(k), g.y(s[k]));
        atPoint(k);
        c.moveTo(g.x(k), g.y(s[k]));
        c.lineTo(g.x(k + 1), g.y(s[k + 1]));
        if (valueLabels) c.textOut(g.x(k + 1), g.y(s[k + 1]) - 20, formatGeneral5(s[k + 1], sep));
    }
    marker(c, g.x(N), g.y(s[N]));
    atPoint(N);
}

void yearLabel(Canvas& c, const PlotGeometry& g, int k, int year) {
    const int SIGN = k % 2 == 0 ? 15 : -3;  // even years above the axis, odd below
    c.textOut(g.x(k) - 13, g.Y1() - SIGN, std::to_string(year));
}

double scaleMaximum(int N, const REAL100& a, const REAL100& b, const REAL100* c) {
    double MAX_Y = a[1];
    for (int k = 1; k <= N; ++k) {
        if (a[k] > MAX_Y) MAX_Y = a[k];
        if (b[k] > MAX_Y) MAX_Y = b[k];
        if (c && (*c)[k] > MAX_Y) MAX_Y = (*c)[k];
    }
    return MAX_Y;
}

// The common part of GRAF and GRAF2: background, simulated series with ticks
// and year labels, axis, observed series.
void drawYearly(Canvas& c, const PlotGeometry& g, int N, const INTEGER100& YEAR, const REAL100& KURS1,
                const REAL100& KURS2, int simulatedPen, char sep) {
    c.setBrushSolid(clWhite);
    c.fillRect(0, 0, g.W, g.H);
    c.setBrushClear();
    c.setFontSize(9);
    c.setPen(clNavy, simulatedPen);
    polyline(c, g, N, KURS1, true, sep, [&](int k) {
        marker(c, g.x(k), g.Y1());
        // A year whose index repeats the one before keeps its tick but no
        // label; the last year always has its label.
        if (k == 1 || k == N || KURS1[k - 1] != KURS1[k]) yearLabel(c, g, k, YEAR[k]);
    });

    c.setPen(clBlack, 1);
    c.moveTo(10, g.Y1());
    c.lineTo(g.x(N), g.Y1());

    c.setFontSize(9);
    c.setPen(clMaroon, 2);
    polyline(c, g, N, KURS2, true, sep);
}

}  // namespace

int PlotGeometry::x(int k) const { return 10 + (k - 1) * DX; }

int PlotGeometry::y(double v) const {
    return truncToInt(static_cast<double>(H) - std::trunc(100 * v) * DY);
}

PlotGeometry chronologyGeometry(int W, int H, int N, double MAX_Y) {
    PlotGeometry g;
    g.W = W;
    g.H = H;
    g.INT_Y = (truncToInt(std::trunc(MAX_Y)) + 1) * 100;
    g.DY = static_cast<double>(H) / g.INT_Y;
    g.DX = truncToInt(std::nearbyint(static_cast<double>(W - 40) / (N - 1)));  // ties to even
    return g;
}

PlotGeometry rateGeometry(int W, int H, int N) {
    PlotGeometry g;
    g.W = W;
    g.H = H;
    g.INT_Y = 120;
    g.DY = static_cast<double>(H) / 120;
    g.DX = truncToInt(std::nearbyint(static_cast<double>(W - 40) / (N - 1)));
    return g;
}

void GRAF(GraphView& view, RunState& st, int N, const INTEGER100& YEAR, const REAL100& KURS1,
          const REAL100& KURS2) {
    view.showGraph();
    if (N < 2) return;  // the driver never hands fewer than two years
    Canvas& c = view.image1();
    PlotGeometry g = chronologyGeometry(c.width(), c.height(), N, scaleMaximum(N, KURS1, KURS2, nullptr));
    drawYearly(c, g, N, YEAR, KURS1, KURS2, 1, st.DECIMAL_SEPARATOR);
}

void GRAF2(GraphView& view, RunState& st, int N, const INTEGER100& YEAR, const REAL100& KURS1,
           const REAL100& KURS2) {
    view.showGraph();
    if (N < 2) return;
    Canvas& c = view.image1();
    PlotGeometry g =
        chronologyGeometry(c.width(), c.height(), N, scaleMaximum(N, KURS1, KURS2, &st.KURS_OLD));
    drawYearly(c, g, N, YEAR, KURS1, KURS2, 2, st.DECIMAL_SEPARATOR);

    // A curve equal to the previous one at some year would hide it: show the
    // one before instead.
    bool same = false;
    for (int k = 1; k <= N; ++k)
        if (KURS1[k] == st.KURS_OLD[k]) same = true;
    if (same)
        for (int k = 1; k <= N; ++k) st.KURS_OLD[k] = st.KURS_OLDER[k];

    c.setFontSize(9);
    c.setPen(clGreen, 1);
    polyline(c, g, N, st.KURS_OLD, false, st.DECIMAL_SEPARATOR);
}

void DELGRAF(GraphView& view, RunState& st, int N, const REAL100& KURS1) {
    for (int k = 1; k <= N; ++k) st.KURS_OLDER[k] = st.KURS_OLD[k];
    view.showGraph();
    for (int k = 1; k <= N; ++k) st.KURS_OLD[k] = KURS1[k];
}

void GRAF_RATE(GraphView& view, int N, const ARRAY366& KURS1, const ARRAY366& KURS2) {
    view.showGraph();
    if (N < 2) return;
    Canvas& c = view.image2();
    PlotGeometry g = rateGeometry(c.width(), c.height(), N);
    c.setBrushSolid(clWhite);
    c.fillRect(0, 0, g.W, g.H);
    c.setBrushClear();
    c.setPen(clNavy, 1);
    polyline(c, g, N, KURS1, false, '.');
    c.setPen(clMaroon, 2);
    polyline(c, g, N, KURS2, false, '.');
}

void DELGRAF_RATE(GraphView& view) { view.showGraph(); }

}  // namespace arbolab
