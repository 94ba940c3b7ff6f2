#include "plots/plots.hpp"

#include <cmath>

#include "platform/number_text.hpp"
#include "platform/truncate.hpp"
#include "platform/run_state.hpp"

namespace arbolab {
namespace {

void marker(Canvas& c, int x, int y) { c.rectangle(x - 2, y - 2, x + 2, y + 2); }

constexpr Colour GRID = 0xD8D8D8;  // light grey, under the series

// A series as marked points joined by lines, with its value above each point
// `labelled(k)` names; `atPoint(k)` draws what belongs to point k right after
// its marker (the year ticks of the simulated series).
template <typename Series, typename Labelled, typename AtPoint = void (*)(int)>
void polyline(Canvas& c, const PlotGeometry& g, int N, const Series& s, Labelled labelled, char sep,
              AtPoint atPoint = [](int) {}) {
    c.moveTo(g.x(1), g.y(s[1]));
    if (labelled(1)) c.textOut(g.x(1), g.y(s[1]) - 20, formatGeneral5(s[1], sep));
    for (int k = 1; k <= N - 1; ++k) {
        marker(c, g.x(k), g.y(s[k]));
        atPoint(k);
        c.moveTo(g.x(k), g.y(s[k]));
        c.lineTo(g.x(k + 1), g.y(s[k + 1]));
        if (labelled(k + 1)) c.textOut(g.x(k + 1), g.y(s[k + 1]) - 20, formatGeneral5(s[k + 1], sep));
    }
    marker(c, g.x(N), g.y(s[N]));
    atPoint(N);
}

constexpr auto NO_LABELS = [](int) { return false; };

void yearLabel(Canvas& c, const PlotGeometry& g, int k, int year) {
    const int SIGN = k % 2 == 0 ? 15 : -3;  // even years above the axis, odd below
    c.textOut(g.x(k) - 13, g.Y1() - SIGN, std::to_string(year));
}

// Beyond 30 years a label on every year runs into its neighbours (a year
// is then 37 pixels wide or less, a value label about 40): only every fifth
// calendar year keeps its labels. Every year keeps its tick and marker.
constexpr int EVERY_YEAR_LABELLED = 30;
bool fifthYear(int year) { return year % 5 == 0; }

double scaleMaximum(int N, const REAL100& a, const REAL100& b, const REAL100* c) {
    double MAX_Y = a[1];
    for (int k = 1; k <= N; ++k) {
        if (a[k] > MAX_Y) MAX_Y = a[k];
        if (b[k] > MAX_Y) MAX_Y = b[k];
        if (c && (*c)[k] > MAX_Y) MAX_Y = (*c)[k];
    }
    return MAX_Y;
}

// Round steps for grid lines: the first that gives at most six lines below
// the top of the scale.
double gridStep(double top) {
    for (double step : {0.25, 0.5, 1.0, 2.0, 5.0, 10.0, 20.0, 50.0})
        if (top / step <= 6) return step;
    return top / 6;
}

// Horizontal grid lines at multiples of `step` below `top`, across the
// image, drawn before the series so they stay underneath.
void gridLines(Canvas& c, const PlotGeometry& g, double top, double step) {
    c.setPen(GRID, 1);
    for (int i = 1; i * step < top - 1e-9; ++i) {
        c.moveTo(0, g.y(i * step));
        c.lineTo(g.W, g.y(i * step));
    }
}

// Their values at the left edge, above each line; none where the text would
// leave the image or meet the title in the top left corner.
void gridValues(Canvas& c, const PlotGeometry& g, double top, double step, char sep) {
    for (int i = 1; i * step < top - 1e-9; ++i)
        if (g.y(i * step) - 13 >= 16) c.textOut(2, g.y(i * step) - 13, formatGeneral5(i * step, sep));
}

// A legend box: each entry a swatch of its colour and its name.
struct LegendEntry {
    Colour colour;
    const char* name;
};
template <std::size_t K>
void legend(Canvas& c, int right, int top, int width, const LegendEntry (&entries)[K], int count = K) {
    const int left = right - width;
    c.setPen(clBlack, 1);
    c.setBrushSolid(clWhite);
    c.rectangle(left, top, right, top + 8 + 16 * count);
    for (int i = 0; i < count; ++i) {
        const int y = top + 4 + 16 * i;
        c.setBrushSolid(entries[i].colour);
        c.fillRect(left + 8, y + 6, left + 36, y + 9);
        c.setBrushClear();
        c.textOut(left + 44, y, entries[i].name);
    }
    c.setBrushClear();
}

}  // namespace

void drawIndexPlot(Canvas& c, const IndexPlot& p, bool values) {
    const int N = p.N;
    const PlotGeometry g = chronologyGeometry(c.width(), c.height(), N, p.maxY);
    const double top = g.INT_Y / 100.0, step = gridStep(top);
    const bool thinned = N > EVERY_YEAR_LABELLED;
    const auto valueAt = [&](int k) { return values && (!thinned || fifthYear(p.years[k])); };

    c.setBrushSolid(clWhite);
    c.fillRect(0, 0, g.W, g.H);
    c.setBrushClear();
    gridLines(c, g, top, step);
    c.setFontSize(9);
    c.setPen(clNavy, p.withPrevious ? 2 : 1);
    polyline(c, g, N, p.simulated, valueAt, p.sep, [&](int k) {
        marker(c, g.x(k), g.Y1());
        // A year whose index repeats the one before keeps its tick but no
        // label; the last year always has its label (all years shown).
        const bool differs = k == 1 || k == N || p.simulated[k - 1] != p.simulated[k];
        if (thinned ? fifthYear(p.years[k]) && differs : differs) yearLabel(c, g, k, p.years[k]);
    });

    c.setPen(clBlack, 1);
    c.moveTo(10, g.Y1());
    c.lineTo(g.x(N), g.Y1());

    c.setFontSize(9);
    c.setPen(clMaroon, 2);
    polyline(c, g, N, p.observed, valueAt, p.sep);

    if (p.withPrevious) {
        c.setFontSize(9);
        c.setPen(clGreen, 1);
        polyline(c, g, N, p.previous, NO_LABELS, p.sep);
    }

    // What a reader needs without the program at hand.
    c.setPen(clBlack, 1);
    gridValues(c, g, top, step, p.sep);
    c.textOut(2, 2, "Index");
    c.textOut(g.W - 40, g.Y1() - 32, "Year");
    const LegendEntry entries[] = {{clNavy, "simulated index"},
                                   {clMaroon, "chronology"},
                                   {clGreen, "previous curve"}};
    legend(c, g.W - 10, 8, 150, entries, p.withPrevious ? 3 : 2);
}

void GraphView::drawIndices(const IndexPlot& plot) {
    last_ = plot;
    drawn_ = true;
    drawIndexPlot(image1(), last_, valueLabels());
}

void GraphView::redrawIndices() {
    if (drawn_) drawIndexPlot(image1(), last_, valueLabels());
}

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
    IndexPlot plot;
    plot.N = N;
    plot.years = YEAR;
    plot.simulated = KURS1;
    plot.observed = KURS2;
    plot.maxY = scaleMaximum(N, KURS1, KURS2, nullptr);
    plot.sep = st.DECIMAL_SEPARATOR;
    view.drawIndices(plot);
}

void GRAF2(GraphView& view, RunState& st, int N, const INTEGER100& YEAR, const REAL100& KURS1,
           const REAL100& KURS2) {
    view.showGraph();
    if (N < 2) return;
    IndexPlot plot;
    plot.N = N;
    plot.years = YEAR;
    plot.simulated = KURS1;
    plot.observed = KURS2;
    plot.maxY = scaleMaximum(N, KURS1, KURS2, &st.KURS_OLD);
    plot.sep = st.DECIMAL_SEPARATOR;

    // A curve equal to the previous one at some year would hide it: show the
    // one before instead.
    bool same = false;
    for (int k = 1; k <= N; ++k)
        if (KURS1[k] == st.KURS_OLD[k]) same = true;
    if (same)
        for (int k = 1; k <= N; ++k) st.KURS_OLD[k] = st.KURS_OLDER[k];
    plot.previous = st.KURS_OLD;
    plot.withPrevious = true;
    view.drawIndices(plot);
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
    gridLines(c, g, 1.2, 0.25);
    c.setPen(clNavy, 1);
    polyline(c, g, N, KURS1, NO_LABELS, '.');
    c.setPen(clMaroon, 2);
    polyline(c, g, N, KURS2, NO_LABELS, '.');

    // The days along the top, where the rates (at most 1) never come.
    c.setPen(clBlack, 1);
    c.setFontSize(9);
    const int axis = 22;
    c.moveTo(g.x(1), axis);
    c.lineTo(g.x(N), axis);
    for (int day = 10; day <= N; day += 10) {
        c.moveTo(g.x(day), axis);
        c.lineTo(g.x(day), axis + (day % 50 == 0 ? 7 : 4));
    }
    for (int day : {1, 50, 100, 150, 200, 250, 300, 350}) {
        if (day > N) break;
        if (day == 1) {
            c.moveTo(g.x(1), axis);
            c.lineTo(g.x(1), axis + 7);
        }
        const int half = 4 * static_cast<int>(std::to_string(day).size()) - 1;
        c.textOut(g.x(day) - half, 6, std::to_string(day));
    }
    c.textOut(10, axis + 10, "Day of year");
    gridValues(c, g, 1.2, 0.25, '.');
    c.textOut(2, g.y(1.0) - 30, "Daily growth rate (relative)");
    const LegendEntry entries[] = {{clNavy, "limited by soil water (Grw)"},
                                   {clMaroon, "limited by temperature (GrT)"}};
    legend(c, g.W - 10, axis + 14, 220, entries);
}

void DELGRAF_RATE(GraphView& view) { view.showGraph(); }

}  // namespace arbolab
