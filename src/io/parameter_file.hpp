#pragma once
// The model parameter set and its commented text file (".par").
#include <array>
#include <string>
#include <string_view>

#include "platform/array1.hpp"

namespace arbolab {

struct RunState;

struct ParameterSet {
    ARRAY30 P;
    INTEGER20 K;
    REAL10 KC;
    REAL20 PC;
    REAL10 PS;
    INTEGER10 KS;
    std::string FILT;  // third line, verbatim
};

// Reads a parameter file's content. Throws ParameterFileError naming
// `fileName` when a value is missing (reals) or not a number.
ParameterSet parseParameterFile(std::string_view content, const std::string& fileName);
// Reads the file itself; a file that cannot be opened is a ParameterFileError too.
ParameterSet readParameterFile(const std::string& fileName);

// Comments written after the KC, PC, PS and KS values (copied from a source
// file by SAVE RESULT).
struct ParameterComments {
    std::array<std::string, 10> KC, PS, KS;
    std::array<std::string, 20> PC;
};

// The file text from the given values: P and K with their built-in comments,
// the rest with `comments`. KS as reals, written as whole numbers.
std::string formatParameterFile(const ARRAY30& P, const INTEGER20& K, const REAL10& KC,
                                const REAL20& PC, const REAL10& PS, const REAL10& KS,
                                const std::string& FILT, const ParameterComments& comments);

// The text SAVE RESULT writes: values of the last run from `state`, comments
// of KC, PC, PS and KS copied from `sourceContent` (a parameter file).
// Throws InputOutputError naming `sourceName` when the source cannot be read.
std::string composeSavedParameters(const RunState& state, std::string_view sourceContent,
                                   const std::string& sourceName);

// SAVE RESULT: reads `sourceName`, writes `targetName` whole or not at all.
// Throws InputOutputError with the reason when nothing could be saved.
void saveParameterFile(const RunState& state, const std::string& sourceName,
                       const std::string& targetName);

}  // namespace arbolab
