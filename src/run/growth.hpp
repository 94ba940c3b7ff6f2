#pragma once
// One complete calculation over all years of a period.
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace arbolab {

struct RunState;
struct ParameterSet;

// Climate file contents by path, for runs that should not touch the disk.
using ClimateCache = std::unordered_map<std::string, std::string>;

class ClimateYears;
struct ClimateRecord;
struct MissingDays;

struct GrowthOptions {
    const ClimateCache* climate = nullptr;  // read climate files from here
    const ClimateRecord* record = nullptr;  // or take the years from a station record; file names only name them
    // For many runs over the same inputs (calibration): the parameter file
    // and the climate years as read once, and no protocol made at all.
    const ParameterSet* parameters = nullptr;
    ClimateYears* years = nullptr;
    bool skipProtocol = false;
    // Where given, each year read is listed with the days its file marks missing.
    std::vector<std::pair<int, MissingDays>>* missingDays = nullptr;
    const std::string* chronology = nullptr;  // the chronology's "year index" text, read from here
    bool writeFiles = true;                 // result table and protocol
    std::string resultDirectory;            // where they go; empty: "<parameter file> result" beside it
};

// Paths of the files a run wrote.
struct GrowthFiles {
    std::string resultDirectory;
    std::string resultFile;
    std::string protocolFile;
};

// Keeps the parameter set a run uses as the copies SAVE RESULT writes.
void storeParameterCopies(RunState& state, const ParameterSet& set);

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
