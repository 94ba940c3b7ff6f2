#pragma once
// The figures of a scenario grid as a tidy table: one row per scenario and
// figure, with the spread over an ensemble of parameter sets where there is one.
#include <string>
#include <utility>
#include <vector>

#include "scenario/scenario_run.hpp"
#include "platform/sample_statistics.hpp"  // quantile, which the table's bands use

namespace arbolab {

// A run's figures by name, in table order; mean growth also relative to
// the baseline's of the same set.
std::vector<std::pair<std::string, double>> figureValues(const SeasonFigures& f, double baselineMeanGrowth);


// CSV: delta_t,precip_factor,months,figure,value, and with an ensemble
// sets,low,median,high (5 %, 50 % and 95 % over its sets). Shortest
// round-trip numbers, NA for an undefined one.
std::string scenarioTable(const ScenarioOutcome& outcome);

}  // namespace arbolab

namespace arbolab {

// One line per scenario for a terminal: its deltas, growth relative to the
// baseline, season and the shares of its limits (the site's set).
std::string scenarioSummary(const ScenarioOutcome& outcome);

}  // namespace arbolab
