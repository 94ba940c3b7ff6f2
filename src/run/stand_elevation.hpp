#pragma once
// The stand's elevation the ITRDB metadata beside its chronologies gives
// (the "Elevation_m" line of FILE-rwl-noaa.txt), taken where the user gives
// none: the stand, not the station, is where the trees grow.
#include <optional>
#include <string>
#include <vector>

namespace arbolab {

struct MetadataElevation {
    std::optional<double> metres;  // the mean of those given; none: no chronology's metadata gives one
    std::string from;              // for the adjustment line: "from the chronology's metadata", or each one's
    std::string why;               // with no metres: why not, for the note
    std::string warning;           // the chronologies' elevations lie far apart; empty: they do not
};

// The lapse-rate adjustment from station to stand in figures, as the
// adjustment line says it in words: what a report carries beside it.
struct LapseAdjustment {
    bool adjusted = false;                  // P27 moved by the lapse rate
    bool tuned = false;                     // P27 given as a calibration fitted it: no adjustment on top
    std::optional<double> standElevation;   // metres
    std::string standFrom = "none";         // "typed", "metadata" (the chronologies' ITRDB metadata) or "none"
    std::optional<double> stationElevation; // metres
    std::string stationFrom = "none";       // "typed", "record" (the climate record's) or "none"
    double lapseRate = -6.5;                // °C per km
    double offset = 0;                      // °C the adjustment added to P27: lapse rate times the height between them
    std::optional<double> temperatureOffset; // P27, °C, as filled in (adjusted or tuned); none: the file's, untouched
};

// Farther apart than this, the stands are not one stand: their mean is
// taken and said to be a compromise.
constexpr double ELEVATION_SPREAD = 100;

// The elevations of the metadata beside each chronology (the first the run
// reads, then the others a calibration fits together).
MetadataElevation metadataElevation(const std::vector<std::string>& chronologies);

}  // namespace arbolab
