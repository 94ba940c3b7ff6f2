#pragma once
// The computing side of the window commands, shared by the windows and the
// headless command: CALCULATION's run and drawing, and the live
// recalculation MUP. Errors leave here as exceptions, before anything is
// drawn when the run itself failed.
#include <string>

#include "plots/run_drawing.hpp"
#include "run/growth.hpp"
#include "run/site_inputs.hpp"

namespace arbolab {

struct RunState;

// What a run left to report once it is drawn: the yearly table that could
// not be written (the run state is complete all the same).
struct RunOutcome {
    GrowthFiles files;
    std::string unwrittenTable;
};

// CALCULATION's run: the agreement figures start again from zero, then the
// driver runs with the typed inputs.
RunOutcome calculationRun(RunState& state, const RunInputs& inputs, const GrowthOptions& options = {});

// The live recalculation: erase, rerun with the stored inputs (and the
// options of the site they were prepared as), redraw with the previous
// curve, recolour the figures against the run before.
RunOutcome MUP(GraphView& view, RunState& state, const GrowthOptions& options = {});

}  // namespace arbolab
