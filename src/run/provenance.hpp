#pragma once
// What a report or a calibration was made from, for the record: the input
// files as given with their SHA-256, kinds and units, the station, how ring
// widths were made a chronology, and the command, version and date.
#include <string>
#include <vector>

#include "run/site_inputs.hpp"

namespace arbolab {

struct InputFileRecord {
    std::string role;    // "parameters", "climate", "chronology"
    std::string path;    // as given
    std::string kind;    // the form it was read in
    std::string units;   // of the values it holds
    std::string sha256;  // of its bytes; empty where it is no regular file (a pipe)
};

// How the program was started, and when.
struct Invocation {
    std::string commandLine;  // as typed, words quoted where needed; empty from the windows
    std::string version;      // arbolabVersion()
    std::string date;         // UTC, ISO 8601 to the second
};

// The version and the present time, with the command line of argv.
Invocation invocationNow(int argc = 0, const char* const* argv = nullptr);

struct Provenance {
    std::vector<InputFileRecord> files;
    std::string stationId, stationName;        // of a station record, where it carries them
    std::string chronologySeries;              // the series taken from a file of several
    std::string detrending;                    // ring widths only: the method
    int minDepth = 0;                          // ring widths only
    std::string latitude;                      // as the run took it
    bool latitudeFromStation = false;
    std::string climateAdjustment;             // the lapse from station to stand; empty: none
    std::string endYear, firstYear;            // firstYear: as given, empty for the default
    Invocation invocation;
};

// Reads every input file once more for its digest.
Provenance provenanceOf(const PreparedSite& site, const Invocation& how);

}  // namespace arbolab
