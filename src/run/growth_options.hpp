#pragma once
// Where a run takes its inputs from and what it writes: the choices that
// let one driver serve the windows, the headless commands and the
// calibration's many runs in memory.
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace arbolab {

struct ParameterSet;
class ClimateYears;
struct ClimateRecord;
struct MissingDays;
struct YearlyTable;
struct ProtocolColumns;

// Climate file contents by path, for runs that should not touch the disk.
using ClimateCache = std::unordered_map<std::string, std::string>;

class ClimateYears;
class LockstepClimate;
struct ClimateRecord;
struct MissingDays;

struct GrowthOptions {
    const ClimateCache* climate = nullptr;  // read climate files from here
    const ClimateRecord* record = nullptr;  // or take the years from a station record; file names only name them
    // For many runs over the same inputs (calibration): the parameter file
    // and the climate years as read once.
    const ParameterSet* parameters = nullptr;
    ClimateYears* years = nullptr;
    // Where given, each year is added as the model takes it, for runs of
    // many sets in lockstep over the same years.
    LockstepClimate* lockstep = nullptr;
    // Where given, each year read is listed with the days its file marks missing.
    std::vector<std::pair<int, MissingDays>>* missingDays = nullptr;
    const std::string* chronology = nullptr;  // the chronology's "year index" text, read from here
    // Where given, the run's results are kept here as well, whether or not
    // files are written: the yearly table and the protocol's day columns.
    YearlyTable* table = nullptr;
    ProtocolColumns* days = nullptr;
    // With writeFiles, the texts of the two files as written are kept in
    // GrowthFiles too: a report drawn from them shows its own run, whatever
    // writes the folder after it.
    bool keepTexts = false;
    bool writeFiles = true;                 // result table and protocol
    std::string resultDirectory;            // where they go; empty: "<parameter file> result" beside it
};

}  // namespace arbolab
