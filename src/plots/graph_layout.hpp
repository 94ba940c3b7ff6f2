#pragma once
// Where the parts of the graph window stand: its two images and the labels
// over the first. The window and the figures drawn offscreen share them, so
// a figure shows what the window shows.

namespace arbolab {

inline constexpr int FIGURE_WIDTH = 1145;
inline constexpr int FIGURE_HEIGHT = 723;

struct LabelPlace {
    int left, top;
};
inline constexpr LabelPlace CORRELATION_LABEL{552, 40};
inline constexpr LabelPlace SYNCHRONICITY_LABEL{552, 72};
// Each figure's name, right-aligned in a field of this width ending 4
// pixels left of its label.
inline constexpr const char* CORRELATION_NAME = "r";
inline constexpr const char* SYNCHRONICITY_NAME = "synchronicity";
inline constexpr int FIGURE_NAME_WIDTH = 100;

}  // namespace arbolab
