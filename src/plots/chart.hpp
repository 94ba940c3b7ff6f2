#pragma once
// Helpers that draw charts into a Figure: frames, scales with round tick
// steps, axes, lines, texts and legend entries, all in millimetres.
#include <string>

#include "plots/figure.hpp"

namespace arbolab {

inline constexpr Rgb BLACK{0, 0, 0};

// A plotting area on the page.
struct Frame {
    double left, top, right, bottom;
};
// A span of data values.
struct Range {
    double lo, hi;
};
double mapX(const Frame& f, Range r, double v);
double mapY(const Frame& f, Range r, double v);

// The span of lo..hi with 6 % room at either end (one unit when they are equal).
Range padded(double lo, double hi);

// A number with `decimals` decimals, "-" for NaN.
std::string chartNumber(double v, int decimals);

void text(Figure& f, double x, double y, std::string s, double points = 7, Figure::Anchor anchor = Figure::Anchor::Left,
          bool vertical = false, bool bold = false);
void line(Figure& f, Points points, Rgb colour, double width = 0.25, bool dashed = false);

// Axes on the left and the bottom with ticks, tick labels and titles; an
// empty x title leaves out the x tick labels too (a panel above another that
// shares its x axis).
void axes(Figure& f, const Frame& fr, Range x, Range y, const std::string& xTitle, const std::string& yTitle,
          int xCount = 8, int yCount = 5, double xTitleBelow = 9);

// Under a day-of-year axis already drawn (its title 12.5 mm below it): a
// tick at each month's first day (of a year of 365 days) and the month's
// initial between its ticks.
void monthTicks(Figure& f, const Frame& fr, Range days);

// A legend entry: a short line, or a small box, and its label.
void legendLine(Figure& f, double x, double y, Rgb c, const std::string& label, bool dashed = false);
void legendBox(Figure& f, double x, double y, Rgb c, const std::string& label);

// A figure 17 cm wide; its title and caption go into the page.
Figure titled(const char* name, double height, const std::string& title, const std::string& caption = {});

}  // namespace arbolab
