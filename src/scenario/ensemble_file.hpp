#pragma once
// An ensemble of parameter sets for the spread of a scenario's figures: a
// CSV whose header names parameter keys (those of --tuned) and whose every
// line is one set, its values as --tuned takes them. Lines starting with
// '#' are comments; an empty field keeps the site's value.
//
//     # sets within the calibration's ranges
//     P1,P22,PC1
//     5,110,0.1
//     6,125,0.09
#include <string>
#include <vector>

#include "scenario/scenario_run.hpp"

namespace arbolab {

// InputError, before any run, for a key that is not one of the 21, a key
// named twice, a line of another length than the header, a value that is
// no number, or a file without a set.
std::vector<TunedValues> readEnsembleFile(const std::string& path);
std::vector<TunedValues> parseEnsemble(const std::string& text, const std::string& path);

}  // namespace arbolab
