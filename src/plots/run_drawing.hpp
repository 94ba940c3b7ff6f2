#pragma once
// What CALCULATION draws for a run: both plots and both agreement figures.
#include "plots/plots.hpp"

namespace arbolab {

struct RunState;

// Both plots and both figures of the run held in `state` (its C_COEF and
// SYNCH are computed here).
void calculationDraw(GraphView& view, RunState& state);

// The two agreement figures of the run in `state`, shown on the view's labels.
void showFigures(GraphView& view, RunState& state);

}  // namespace arbolab
