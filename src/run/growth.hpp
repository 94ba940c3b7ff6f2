#pragma once
// One complete calculation over all years of a period.
#include <string>

#include "platform/array1.hpp"
#include "run/growth_options.hpp"

namespace arbolab {

struct RunState;
struct ParameterSet;

// Paths of the files a run wrote.
struct GrowthFiles {
    std::string resultDirectory;
    std::string resultFile;
    std::string protocolFile;
    // Their texts, where the run was asked to keep them (GrowthOptions).
    std::string tableText, protocolText;
};

// T1 <= T2 <= T3 <= T4 as a run keeps them: a breakpoint below the one
// before it moves to one degree above it.
void orderTemperatureBreakpoints(ARRAY30& P);

// Keeps the parameter set a run uses as the copies SAVE RESULT writes.
void storeParameterCopies(RunState& state, const ParameterSet& set);

// Where a run's table and protocol go: `chosen`, or "<parameter file
// without .par> result" beside the parameter file.
std::string resultDirectoryOf(const std::string& parameterFile, const std::string& chosen);

// Runs the calculation from the five input texts. Fills the run state (NUM,
// YEARS_ARRAY, GR_INI, GR_MIDDLE, BEGYEAR, ENDYEAR and everything the parts it
// calls write) and writes the yearly result table and the daily protocol in
// "<parameter file> result/". Throws ParameterFileError, ConversionError,
// InputError or InputOutputError and stops there; ResultFileError comes last,
// with the run state complete.
GrowthFiles GROWTH(RunState& state, const std::string& FILENAME_1, const std::string& PATH,
                   const std::string& FILENAME_4, const std::string& LATITUDE,
                   const std::string& ENDYEAR_STR, const GrowthOptions& options = {});

}  // namespace arbolab
