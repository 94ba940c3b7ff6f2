#pragma once
// The figures, loaded when asked for: Qt and the libraries it brings cost
// a program about 20 ms to start, which a run without figures need not pay.
#include <string>
#include <vector>

#include "plots/figure.hpp"

namespace arbolab {

struct RunState;

// Draws both plots of the run in `state` as DIR/indices.png and
// DIR/rates.png offscreen (no display needed); returns the two paths.
using WriteFiguresFunction = std::vector<std::string> (*)(RunState& state, const std::string& dir);

// The function of libarbolab_figures.so beside the running program. Throws
// InputOutputError naming the library when it cannot be loaded (a build
// without Qt has none).
WriteFiguresFunction loadFigures();

// Publication figures as SVG or PDF bytes, from the same library.
FigureRenderer loadFigureRenderer();

}  // namespace arbolab
