#pragma once
// Station records as CSV tables: a header, then one line per day in date
// order. The forms differ in their column names and units.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "io/climate_record.hpp"
#include "io/station/line_source.hpp"
#include "io/station/record_builder.hpp"

namespace arbolab {

struct CsvForm {
    std::string_view kind;
    std::string_view dateColumn;
    const Scale* scale;
    std::array<std::string_view, ELEMENTS> columns;  // header names of the elements
};

// The CSV forms Arbolab reads.
inline constexpr std::array<std::string_view, ELEMENTS> NOAA_COLUMNS{"TMAX", "TMIN", "TAVG", "PRCP"};
// The GHCN-Daily station CSV NOAA serves per station: tenths, "_ATTRIBUTES" flags.
inline constexpr CsvForm GHCN_STATION_CSV{"GHCN-Daily station CSV", "DATE", &TENTHS, NOAA_COLUMNS};
// A NOAA Climate Data Online daily CSV, in the units chosen at download.
inline constexpr CsvForm CDO_METRIC_CSV{"NOAA Climate Data Online daily CSV", "DATE", &METRIC, NOAA_COLUMNS};
inline constexpr CsvForm CDO_STANDARD_CSV{"NOAA Climate Data Online daily CSV", "DATE", &STANDARD, NOAA_COLUMNS};
// A plain CSV in °C and mm.
inline constexpr CsvForm PLAIN_CSV{"plain climate CSV", "date", &METRIC, {"tmax", "tmin", "tmean", "prcp"}};

// Reads the lines after the header. A date is YYYY-MM-DD or YYYYMMDD; an
// empty value is missing, so is a value whose "_ATTRIBUTES" column carries
// a quality flag. Throws InputError naming the line.
ClimateRecord readStationCsv(LineSource& lines, const std::vector<std::string>& header, const std::string& name,
                             const CsvForm& form);

}  // namespace arbolab
