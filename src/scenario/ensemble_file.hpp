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
//
// Or the calibration's own report, the sets drawn within its ranges.
#include <cstdint>
#include <string>
#include <vector>

#include "scenario/scenario_run.hpp"

namespace arbolab {

// InputError, before any run, for a key that is not one of the 21, a key
// named twice, a line of another length than the header, a value that is
// no number, or a file without a set.
std::vector<TunedValues> readEnsembleFile(const std::string& path);
std::vector<TunedValues> parseEnsemble(const std::string& text, const std::string& path);

// `sets` sets within the ranges of a calibration's JSON report (`calibrate
// --report`): each parameter the calibration fitted at a trackbar position
// drawn evenly among those of its range (low..high), the others at their
// best value. InputError for a text that is not such a report, before any run.
std::vector<TunedValues> ensembleWithinRanges(const std::string& json, const std::string& path, int sets, std::uint64_t seed);

// A file ending in .json as a calibration's report (`sets` drawn within its
// ranges), any other as the CSV above.
std::vector<TunedValues> readEnsemble(const std::string& path, int sets, std::uint64_t seed);

}  // namespace arbolab
