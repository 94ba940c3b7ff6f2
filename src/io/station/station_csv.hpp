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
// In a long form (one row per date and variable) the variable and value
// columns are named too, and each element names the variable's text for it.
struct ClimateColumns {
    std::string date, year, month, day;
    std::array<std::string, ELEMENTS> element;  // TMAX, TMIN, TAVG (the daily mean), PRCP
    std::string variable, value;                // the long form's
    bool empty() const noexcept;
};

// The keys of --climate-columns and what each names.
inline constexpr std::string_view CLIMATE_COLUMN_KEYS = "date, year, month, day, tmax, tmin, tmean, prcp, variable, value";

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
    // One row per date and variable: columns.variable and .value are the
    // columns, columns.element the variable's text of each element.
    bool longForm = false;
};

// The separator of a header line: the most frequent of comma, semicolon
// and tab outside quotes; a comma where there is none.
char csvSeparatorOf(std::string_view header) noexcept;

// The form of a CSV file from its header and the user's choices: the
// GHCN-Daily station CSV and the NOAA Climate Data Online daily CSV by their
// columns; a long form, one row per date and variable, by its columns
// variable (or element) and value, or where `named` names either; else a
// plain CSV whose columns are found by their names (date or year, month and
// day; tmean or tavg, tmax, tmin; prcp; any case) or named in `named`. A
// long form's variables are TMAX, TMIN, TAVG (or TMEAN) and PRCP in any
// case, or the texts `named` gives its elements. Units: `units`, else °C and mm. Throws InputError showing the
// header and how to name the columns where the file's form is not recognised.
CsvForm csvFormOf(const std::vector<std::string>& header, char separator, const ClimateColumns& named,
                  ClimateUnits units, const std::string& name);

// Reads the lines after the header, one day a line or, in a long form, one
// date and variable a line, the rows of a day anywhere in the file (a value
// given twice for the same date with two values makes the day missing). A date is YYYY-MM-DD, YYYY/MM/DD or
// YYYYMMDD (a time after it is ignored), or three columns. Missing values:
// empty, NA, NaN, -, M or -9999, quoted or not, and a value whose
// "_ATTRIBUTES" column carries a quality flag. Throws InputError naming the
// line (and the column) for a value out of the physical bounds, a year
// outside 1000..9999, and any text that is no value.
ClimateRecord readStationCsv(LineSource& lines, const std::vector<std::string>& header, const std::string& name,
                             const CsvForm& form);

}  // namespace arbolab
