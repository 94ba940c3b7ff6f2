#pragma once
// The model parameter set and its commented text file (".par").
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

// The text SAVE RESULT writes: values of the last run from `state`, comments
// of KC, PC, PS and KS copied from `sourceContent` (a parameter file).
// Throws InputOutputError naming `sourceName` when the source cannot be read.
std::string composeSavedParameters(const RunState& state, std::string_view sourceContent,
                                   const std::string& sourceName);

// SAVE RESULT: reads `sourceName`, writes `targetName` whole or not at all.
// Throws InputOutputError with the reason when nothing could be saved.
void saveParameterFile(const RunState& state, const std::string& sourceName,
                       const std::string& targetName);

// Built-in comments written after each P and K value.
std::string_view builtInPComment(int i);
std::string_view builtInKComment(int i);

}  // namespace arbolab
