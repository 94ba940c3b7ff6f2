#pragma once
// Figures for papers: both plots of the last run, drawn offscreen by the
// same code as the graph window, at its design image size, as PNG files.
// Needs a QGuiApplication.
#include <string>
#include <vector>

#include "plots/graph_layout.hpp"

namespace arbolab {

struct RunState;

// Draws what CALCULATION draws for the run held in `state` and writes
// DIR/indices.png (with the two figures where the labels stand) and
// DIR/rates.png, each whole or not at all. Returns the two paths.
std::vector<std::string> writeFigures(RunState& state, const std::string& dir);

}  // namespace arbolab
