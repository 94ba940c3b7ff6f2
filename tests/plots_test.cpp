/*
 * Checks the plots by the drawing calls they make rather than by pixels. FakeView hands out two
 * RecordingCanvas objects, whose calls are kept as strings such as "move 10 703"; the tests search
 * that list for text, order and counts. Expected positions come mostly from chronologyGeometry,
 * which the first test pins to plain numbers. Calls pile up over successive plots on one view, so
 * the later tests look behind the last change to a given pen.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/recording_canvas.hpp"
#include "plots/plots.hpp"
#include "platform/run_state.hpp"

using namespace arbolab;

namespace {

// Both canvases measure 1145 by 723, the size the expected coordinates are worked out for. Label
// updates are dropped, and shown counts the calls of showGraph.
struct FakeView : GraphView {
    RecordingCanvas one{1145, 723}, two{1145, 723};
    int shown = 0;
    Canvas& image1() override { return one; }
    Canvas& image2() override { return two; }
    void showGraph() override { ++shown; }
    void setLabel1(const StatLabel&) override {}
    void setLabel2(const StatLabel&) override {}
};

int count(const std::vector<std::string>& calls, const std::string& call) {
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

// Calls after the last pen change to `pen`.
std::vector<std::string> drawnWith(const std::vector<std::string>& calls, const std::string& pen) {
    // The search runs backwards, and base() of the reverse iterator is the call just after the pen
    // change found. Collection stops at the next string starting with "pen ". If the pen was never
    // set, base() is the beginning, and the calls before the first pen change are returned.
    auto it = std::find(calls.rbegin(), calls.rend(), pen);
    std::vector<std::string> out;
    for (auto f = it.base(); f != calls.end() && f->rfind("pen ", 0) != 0; ++f) out.push_back(*f);
    return out;
}

}  // namespace

TEST(PlotGeometry, StepsScaleAndPointRule) {
    // The step is the width less 40, divided by the intervals: (1145 - 40) / 40 = 27.625. Rounding
    // it up moves the last point to 10 + 40 * 28 = 1130, beyond the 1115 that an exact step would
    // give.
    PlotGeometry g = chronologyGeometry(1145, 723, 41, 1.37);
    EXPECT_EQ(g.DX, 28);  // 27.625 rounds to 28
    EXPECT_EQ(g.x(41), 1130);
    EXPECT_EQ(g.INT_Y, 200);
    // INT_Y is in percent and lies above the maximum's whole part: 1.37 gives 200, and exactly 2.0
    // already gives 300.
    EXPECT_EQ(chronologyGeometry(1145, 723, 41, 2.0).INT_Y, 300);
    EXPECT_EQ(chronologyGeometry(1145, 723, 41, 0.97).INT_Y, 100);
    PlotGeometry two = chronologyGeometry(1145, 723, 2, 0.5);
    EXPECT_EQ(two.x(1), 10);
    EXPECT_EQ(two.x(2), 1145 - 30);
    EXPECT_EQ(chronologyGeometry(1000, 600, 5, 1).DX, 240);
    EXPECT_EQ(chronologyGeometry(50, 600, 5, 1).DX, 2);   // 2.5: ties to even
    EXPECT_EQ(chronologyGeometry(54, 600, 5, 1).DX, 4);   // 3.5: ties to even
    PlotGeometry p = chronologyGeometry(1145, 700, 3, 0.5);  // 100 percent over 700 px
    EXPECT_EQ(p.y(0.999), 700 - 99 * 7);                     // cut to 99 percent first
    EXPECT_EQ(p.y(0), 700);
    EXPECT_EQ(p.y(1), 0);
    PlotGeometry r = rateGeometry(1145, 723, 366);
    EXPECT_EQ(r.DX, 3);
    EXPECT_EQ(r.x(366), 1105);
}

TEST(ChronologyPlot, LabelsMarkersAndDrawingOrder) {
    FakeView view;
    RunState st;
    INTEGER100 years;
    REAL100 sim, obs;
    // The repeated values test the label rule: year 2 equals year 1 and goes unlabelled, year 4
    // differs from year 3 and is labelled. Year labels of odd positions stand below the axis,
    // those of even positions above it.
    const double values[] = {0.5, 0.5, 1.23456, 0.9, 0.9};
    for (int k = 1; k <= 5; ++k) {
        years[k] = 1990 + k - 1;
        sim[k] = values[k - 1];
        obs[k] = 1;
    }
    GRAF(view, st, 5, years, sim, obs);
    EXPECT_EQ(view.shown, 1);
    const auto& c = view.one.calls;
    EXPECT_EQ(c[0], "brush FFFFFF");
    EXPECT_EQ(c[1], "fill 0 0 1145 723");
    EXPECT_EQ(c[2], "brush clear");
    PlotGeometry g = chronologyGeometry(1145, 723, 5, 1.23456);
    const int Y1 = 703;
    EXPECT_EQ(count(c, "text " + std::to_string(g.x(1) - 13) + " " + std::to_string(Y1 + 3) + " 1990"), 1);
    EXPECT_EQ(count(c, "text " + std::to_string(g.x(2) - 13) + " " + std::to_string(Y1 + 3) + " 1991"), 0);
    EXPECT_EQ(count(c, "text " + std::to_string(g.x(2) - 13) + " " + std::to_string(Y1 - 15) + " 1991"), 0);
    EXPECT_EQ(count(c, "text " + std::to_string(g.x(4) - 13) + " " + std::to_string(Y1 - 15) + " 1993"), 1);
    // The last year repeats the index before it, yet is labelled (odd: below).
    EXPECT_EQ(count(c, "text " + std::to_string(g.x(5) - 13) + " " + std::to_string(Y1 + 3) + " 1994"), 1);
    EXPECT_EQ(count(c, "rect " + std::to_string(g.x(2) - 2) + " " + std::to_string(Y1 - 2) + " " +
                           std::to_string(g.x(2) + 2) + " " + std::to_string(Y1 + 2)), 1);  // its tick stays
    // Value labels are rounded to four decimals and drop trailing zeros, so 1.23456 becomes 1.2346
    // and 0.9 stays 0.9.
    EXPECT_EQ(count(c, "text " + std::to_string(g.x(3)) + " " + std::to_string(g.y(1.23456) - 20) + " 1.2346"), 1);
    EXPECT_EQ(count(c, "text " + std::to_string(g.x(4)) + " " + std::to_string(g.y(0.9) - 20) + " 0.9"), 1);

    // Navy width 1, then the black axis, then maroon width 2 on top.
    auto navy = std::find(c.begin(), c.end(), "pen 800000 1");
    // Pen colours are written blue, green, red: 800000 is navy and 000080 is maroon.
    auto axis = std::find(c.begin(), c.end(), "pen 000000 1");
    auto maroon = std::find(c.begin(), c.end(), "pen 000080 2");
    // An ASSERT, because the lines below dereference the calls after axis, which must not be the
    // end of the list.
    ASSERT_TRUE(navy < axis && axis < maroon && maroon != c.end());
    EXPECT_EQ(*(axis + 1), "move 10 703");
    EXPECT_EQ(*(axis + 2), "line " + std::to_string(g.x(5)) + " 703");
    std::vector<std::string> observed = drawnWith(c, "pen 000080 2");
    EXPECT_EQ(count(observed, "text " + std::to_string(g.x(1)) + " " + std::to_string(g.y(1) - 20) + " 1"), 1);
    // The observed series is drawn last, so the final call is the marker of its last year, a
    // square reaching 2 pixels to each side of the point.
    EXPECT_EQ(observed.back(), "rect " + std::to_string(g.x(5) - 2) + " " + std::to_string(g.y(1) - 2) + " " +
                                   std::to_string(g.x(5) + 2) + " " + std::to_string(g.y(1) + 2));
}

TEST(ChronologyPlot, PreviousCurveMemory) {
    FakeView view;
    RunState st;
    INTEGER100 years;
    REAL100 first, second, obs;
    for (int k = 1; k <= 3; ++k) {
        years[k] = 2000 + k;
        first[k] = 0.5 * k;
        second[k] = 0.5 * k + 0.1;
        obs[k] = 1;
    }
    // Right after start: a release that reproduces the series draws the
    // green curve from zeros along the bottom edge.
    GRAF(view, st, 3, years, first, obs);
    // The series given to DELGRAF is the result being replaced. GRAF2 then draws the new one, and
    // whether the two differ decides what KURS_OLD holds.
    DELGRAF(view, st, 3, first);
    GRAF2(view, st, 3, years, first, obs);
    EXPECT_EQ(st.KURS_OLD[2], 0.0);
    EXPECT_EQ(drawnWith(view.one.calls, "pen 008000 1")[0], "move 10 723");

    // A release that changes every year shows the previous result in green.
    DELGRAF(view, st, 3, first);
    GRAF2(view, st, 3, years, second, obs);
    EXPECT_EQ(st.KURS_OLD[2], first[2]);
    // The scale follows the largest value now drawn, second[3] = 1.5 + 0.1 = 1.6, so the old curve
    // is placed on the new plot's scale.
    PlotGeometry g = chronologyGeometry(1145, 723, 3, 1.6);
    EXPECT_EQ(drawnWith(view.one.calls, "pen 008000 1")[0], "move 10 " + std::to_string(g.y(first[1])));
    EXPECT_EQ(count(view.one.calls, "pen 800000 2"), 2);  // the simulated series, once per GRAF2

    // Another release that reproduces the series keeps that green curve.
    DELGRAF(view, st, 3, second);
    GRAF2(view, st, 3, years, second, obs);
    EXPECT_EQ(st.KURS_OLD[2], first[2]);
    EXPECT_EQ(st.KURS_OLDER[2], first[2]);
    // One GRAF, three DELGRAF and three GRAF2 calls each show the graph once.
    EXPECT_EQ(view.shown, 7);
}

TEST(RatePlot, EveryDayMarkedSecondSeriesOnTop) {
    FakeView view;
    ARRAY366 w, t;
    for (int d = 1; d <= 366; ++d) {
        w[d] = 1;
        t[d] = 0;
    }
    GRAF_RATE(view, 366, w, t);
    const auto& c = view.two.calls;
    EXPECT_EQ(view.one.calls.size(), 0u);
    std::vector<std::string> navy = drawnWith(c, "pen 800000 1");
    std::vector<std::string> maroon = drawnWith(c, "pen 000080 2");
    // The rate plot spans 120 percent of the height, so a rate of 1 stays below the top edge: 723
    // - 100 * 6.025 = 120.5, cut to 120.
    const int yOne = static_cast<int>(723 - 100 * (723.0 / 120));
    EXPECT_EQ(navy.front(), "move 10 " + std::to_string(yOne));
    EXPECT_EQ(count(maroon, "rect 1103 721 1107 725"), 1);  // day 366 at x = 1105, y = H
    int markers = 0;
    // The comparison yields 0 or 1, so the sum counts the strings that start with "rect ".
    for (const auto& s : maroon) markers += s.rfind("rect ", 0) == 0;
    EXPECT_EQ(markers, 366);
    DELGRAF_RATE(view);
    EXPECT_EQ(view.shown, 2);
}
