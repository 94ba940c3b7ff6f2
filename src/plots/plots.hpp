#pragma once
// The chronology plot (simulated index, observed chronology, previous curve)
// and the growth-rate plot, drawn on any canvas.
#include "platform/array1.hpp"
#include "platform/canvas.hpp"
#include "plots/statistics.hpp"

namespace arbolab {

struct RunState;

// What the chronology plot shows, kept by a view so that it can draw it
// again when its own options change (the value labels shown or not).
struct IndexPlot {
    int N = 0;
    INTEGER100 years;
    REAL100 simulated, observed, previous;
    bool withPrevious = false;  // after a release: the previous curve, and the simulated one bolder
    double maxY = 0;            // what sets the vertical scale
    char sep = '.';             // decimal separator of the value labels
};

// Draws the plot on `c`: the series as they always were drawn, value labels
// where `values` asks for them, and what makes it readable without knowing
// the program: grid lines of the index, axis titles and a legend.
void drawIndexPlot(Canvas& c, const IndexPlot& plot, bool values);

// Where the plots go: the graph window's two images, and a way to show it.
class GraphView {
public:
    virtual ~GraphView() = default;
    virtual Canvas& image1() = 0;  // "Tree-ring growth indices"
    virtual Canvas& image2() = 0;  // "Growth rates"
    virtual void showGraph() = 0;  // visible and in front, tab unchanged
    virtual void setLabel1(const StatLabel& correlation) = 0;
    virtual void setLabel2(const StatLabel& synchronicity) = 0;
    // Whether the points of the chronology plot carry their values.
    virtual bool valueLabels() const { return true; }
    // Draws the chronology plot on image1 and keeps it for redrawIndices.
    void drawIndices(const IndexPlot& plot);
    // The last chronology plot again, as the view's options now ask.
    void redrawIndices();

private:
    bool drawn_ = false;
    IndexPlot last_;
};

// Pixel geometry of a yearly or daily series on an image of W × H.
struct PlotGeometry {
    int W = 0, H = 0;
    int INT_Y = 0;   // top of the scale in percent
    double DY = 0;   // pixels per percent
    int DX = 0;      // pixels per point
    int x(int k) const;
    int y(double v) const;
    int Y1() const { return H - 20; }
};
PlotGeometry chronologyGeometry(int W, int H, int N, double MAX_Y);
PlotGeometry rateGeometry(int W, int H, int N);

void GRAF(GraphView& view, RunState& state, int N, const INTEGER100& YEAR, const REAL100& KURS1,
          const REAL100& KURS2);
void GRAF2(GraphView& view, RunState& state, int N, const INTEGER100& YEAR, const REAL100& KURS1,
           const REAL100& KURS2);
void DELGRAF(GraphView& view, RunState& state, int N, const REAL100& KURS1);
void GRAF_RATE(GraphView& view, int N, const ARRAY366& KURS1, const ARRAY366& KURS2);
void DELGRAF_RATE(GraphView& view);

}  // namespace arbolab
