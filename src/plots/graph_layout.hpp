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

}  // namespace arbolab
