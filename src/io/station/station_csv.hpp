#pragma once
// Station records as CSV tables: a header, then one line per day, in any
// order. The forms differ in their separator, column names and units; a
// file in none of them is read by the columns the user names.
#include <string>
#include <string_view>
#include <vector>

#include "io/climate_record.hpp"
#include "io/station/line_source.hpp"
#include "io/station/record_builder.hpp"

namespace arbolab {

// The header names of the columns a record is read from; empty: not read.
// A date is one column, or three: year, month and day.
struct ClimateColumns {
    std::string date, year, month, day;
    std::array<std::string, ELEMENTS> element;  // TMAX, TMIN, TAVG (the daily mean), PRCP
    bool empty() const noexcept;
};

// The keys of --climate-columns and what each names.
inline constexpr std::string_view CLIMATE_COLUMN_KEYS = "date, year, month, day, tmax, tmin, tmean, prcp";

// "date=DATE,tmax=TMAX,tmin=TMIN,prcp=PRCP" (any of the keys, each once) as
// columns. Throws InputError for an unknown key, a key given twice, a key
// without a name, or a date named both ways.
ClimateColumns parseClimateColumns(std::string_view text);

// How a CSV file is read: its kind (for messages), separator, columns, units.
struct CsvForm {
    std::string kind;
    char separator = ',';
    ClimateColumns columns;
    const Scale* scale = &METRIC;
    bool unitsAssumed = false;  // °C and mm taken without being said
};

// The separator of a header line: the most frequent of comma, semicolon
// and tab outside quotes; a comma where there is none.
char csvSeparatorOf(std::string_view header) noexcept;

// The form of a CSV file from its header and the user's choices: the
// GHCN-Daily station CSV and the NOAA Climate Data Online daily CSV by their
// columns, else a plain CSV whose columns are found by their names (date or
// year, month and day; tmean or tavg, tmax, tmin; prcp; any case) or named
// in `named`. Units: `units`, else °C and mm. Throws InputError showing the
// header and how to name the columns where the file's form is not recognised.
CsvForm csvFormOf(const std::vector<std::string>& header, char separator, const ClimateColumns& named,
                  ClimateUnits units, const std::string& name);

// Reads the lines after the header. A date is YYYY-MM-DD, YYYY/MM/DD or
// YYYYMMDD (a time after it is ignored), or three columns. Missing values:
// empty, NA, NaN, -, M or -9999, quoted or not, and a value whose
// "_ATTRIBUTES" column carries a quality flag. Throws InputError naming the
// line (and the column) for a value out of the physical bounds, a year
// outside 1000..9999, and any text that is no value.
ClimateRecord readStationCsv(LineSource& lines, const std::vector<std::string>& header, const std::string& name,
                             const CsvForm& form);

}  // namespace arbolab
