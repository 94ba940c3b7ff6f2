#pragma once
// A publication figure as plain drawing instructions in millimetres, origin
// at the top left: filled boxes and areas, lines, dots and texts, drawn in
// that order. Built without Qt; drawn to SVG or PDF by the figures library.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace arbolab {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
};

using Points = std::vector<std::pair<double, double>>;

struct Figure {
    std::string name;  // the file name without extension: "chronology"
    // Set in the page beside the figure, not drawn in it, as journals ask.
    std::string title, caption;
    double width = 170, height = 90;
    // The PDF's creation date, seconds since 1970 (UTC): the same inputs
    // give the same file. Negative: the time of drawing.
    long long createdAt = -1;

    struct Box {
        double x, y, w, h;
        Rgb fill;
        double opacity;
    };
    struct Area {  // the polygon of `outline`, filled
        Points outline;
        Rgb fill;
        double opacity;
    };
    struct Line {
        Points points;
        Rgb colour;
        double width;  // mm
        bool dashed;
    };
    struct Dot {
        double x, y, radius;
        Rgb colour;
        bool hollow = false;  // a ring, for a second kind of point
    };
    enum class Anchor { Left, Centre, Right };
    struct Text {
        double x, y;  // the baseline point of the anchor
        std::string text;
        double points;  // font size
        Anchor anchor;
        bool vertical;  // read from bottom to top
        bool bold;
    };
    std::vector<Box> boxes;
    std::vector<Area> areas;
    std::vector<Line> lines;
    std::vector<Dot> dots;
    std::vector<Text> texts;
};

enum class FigureFormat { Svg, Pdf };

// Draws a figure to the bytes of an SVG or a one-page PDF file.
using FigureRenderer = std::string (*)(const Figure& figure, FigureFormat format);

}  // namespace arbolab
