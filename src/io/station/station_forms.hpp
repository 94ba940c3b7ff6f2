#pragma once
// A one-file station record read in whichever of the station forms it is,
// recognised by its content: the extension is only a hint.
#include <optional>
#include <string>
#include <string_view>

#include "io/climate_record.hpp"
#include "io/station/station_csv.hpp"

namespace arbolab {

// The user's choices for a CSV record: its units, where its form does not
// fix them, and the names of its columns, where its header does not say.
struct ClimateReading {
    ClimateReading(ClimateUnits u = ClimateUnits::Unstated, ClimateColumns c = {}) : units(u), columns(std::move(c)) {}
    ClimateUnits units;
    ClimateColumns columns;
};

// Reads a record in any of the station forms, recognised by content. Mean
// temperature is TAVG where the day has it, else (TMAX + TMIN) / 2 on days
// with both. Values are turned into tenths exactly and rounded once, half
// away from zero. A value whose quality flag is set counts as missing.
// Throws InputError naming the file and line for anything it cannot take.
ClimateRecord parseClimateRecord(std::string_view content, const std::string& name, const ClimateReading& reading);
ClimateRecord readClimateRecord(const std::string& path, const ClimateReading& reading);
// The same, or nullopt for a file that starts like a per-year climate file
// (its first line with day, month and year) or holds nothing, which is then
// read no further. The file is read once: it may be a pipe.
std::optional<ClimateRecord> readClimateRecordUnlessYearFile(const std::string& path, const ClimateReading& reading);

}  // namespace arbolab
