#pragma once
// The figures of a scenario grid, for a paper and for the site report: the
// response surface of growth over ΔT and the precipitation factor, and the
// shift of the limiting factor month by month between the baseline and a
// chosen scenario.
#include <cstddef>
#include <optional>
#include <vector>

#include "plots/figure.hpp"
#include "scenario/scenario_run.hpp"

namespace arbolab {

// The factor that limits most of the growth-season days of a run.
Limitation dominantLimitation(const SeasonFigures& f);

// A heat map of mean growth relative to the baseline, one cell per
// scenario (ΔT across, factor up), the baseline framed, each cell with its
// value and the initial of its dominant limit, and lines between cells
// whose dominant limits differ.
Figure responseSurfaceFigure(const ScenarioOutcome& outcome);

// Per month, the shares of its days limited by temperature, too dry, too
// wet, in the season otherwise and outside it, stacked: the baseline's bar
// beside the scenario's.
Figure limitationShiftFigure(const ScenarioOutcome& outcome, std::size_t scenario);

// The scenario whose cell of the response surface holds the point (x, y),
// in millimetres from the figure's top left; none outside every cell.
std::optional<std::size_t> surfaceCellAt(const ScenarioOutcome& outcome, double x, double y);

// The scenario whose growth departs most from the baseline's: the default
// of the shift figure.
std::size_t farthestScenario(const ScenarioOutcome& outcome);

}  // namespace arbolab

namespace arbolab {

struct SensitivityResult;

// The parameters ranked by mu* of each output (r, growth, season length),
// one panel each: a bar of mu* and a tick of sigma, per whole trackbar span.
Figure sensitivityFigure(const SensitivityResult& result);

}  // namespace arbolab
