#pragma once
// What every station form shares: the elements the model uses, how a form's
// numbers become tenths, the physical bounds they must keep, and the record
// built day after day.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "io/climate_record.hpp"
#include "io/station/exact_decimal.hpp"

namespace arbolab {

enum Element { TMAX, TMIN, TAVG, PRCP, ELEMENTS };
inline constexpr std::array<std::string_view, ELEMENTS> ELEMENT_NAMES{"TMAX", "TMIN", "TAVG", "PRCP"};

// How a form's numbers become tenths: tenths = (value - offset) * factor /
// divisor, the value an exact count (exact_decimal.hpp), rounded once. The
// mean of two temperatures uses the same line with both summed.
struct Scale {
    Exact tempOffset;
    std::int64_t tempFactor, tempDivisor;
    std::int64_t precFactor, precDivisor;
    std::string_view tempUnit, precUnit;
};
inline constexpr Scale TENTHS{0, 1, 1, 1, 1, "tenths of °C", "tenths of mm"};  // GHCN-Daily
inline constexpr Scale METRIC{0, 10, 1, 10, 1, "°C", "mm"};
inline constexpr Scale STANDARD{32 * EXACT_ONE, 50, 9, 254, 1, "°F", "inches"};

// Physical bounds, in tenths: no day on Earth has had more than 2,000 mm
// of rain or a temperature outside -90..+60 °C. A value beyond them is a
// unit or a column mistaken, and would not fit the per-year file's fields.
inline constexpr int LOWEST_TEMPERATURE = -900, HIGHEST_TEMPERATURE = 600, HIGHEST_PRECIPITATION = 20000;

// The years a record may hold: per-year files are named by four year
// digits, and no daily record reaches back a thousand years; an earlier
// year is a date mistyped.
inline constexpr int FIRST_RECORD_YEAR = 1000, LAST_RECORD_YEAR = 9999;

// The values one day has, as exact counts of the file's unit.
struct RawDay {
    std::array<Exact, ELEMENTS> value{};
    std::array<bool, ELEMENTS> has{};
    bool operator==(const RawDay&) const = default;
};

// "YYYY-MM-DD" of a day number.
std::string dateText(int dayNumber);

// The error text of a value dated on a day the calendar does not have.
std::string invalidDay(const std::string& where, int y, int m, int d);

// The record, day after day: each day turned into tenths as it is added,
// so that no table of raw values is ever held for the whole record.
class RecordBuilder {
public:
    // `unitsAssumed`: the units were taken as °C and mm without being said,
    // so a value out of bounds may be in °F or inches: its error says so.
    RecordBuilder(std::string name, std::string kind, const Scale& scale, bool unitsAssumed = false);

    // "The climate file "NAME", line N", for messages.
    std::string where(int line) const;
    // Throws InputError naming the line and the column (and the file's
    // text of the value) when the value of `e` is outside the physical bounds.
    void checkBounds(Element e, Exact value, int line, std::string_view column, std::string_view text) const;
    // Throws InputError when the year is outside FIRST_RECORD_YEAR..LAST_RECORD_YEAR.
    void checkYear(int year, int line) const;
    // Days come in any order (files joined or pivoted by a script are not
    // sorted); days never given are missing. A day given again with the
    // same values is taken once; with other values it is missing and listed
    // in the record's repeatedDays.
    void add(int dayNumber, const RawDay& day);
    // A day given with two different values of an element (long forms):
    // missing, and listed in repeatedDays as such a day is.
    void addConflict(int dayNumber);
    ClimateRecord& record() noexcept { return record_; }
    // The record from its first to its last day with a value; InputError
    // when it holds none.
    ClimateRecord finish();

private:
    // Room for `dayNumber` in the columns, grown at either end.
    std::size_t slot(int dayNumber);

    std::string name_;
    const Scale& scale_;
    bool unitsAssumed_;
    // The bounds in the file's own unit, exact: a value is compared, not scaled.
    Exact lowestTemperature_, highestTemperature_, highestPrecipitation_;
    ClimateRecord record_;
    bool any_ = false;  // a day was added
    // Per day: 0 for a day not given, else a fingerprint of its raw values,
    // to tell a repeat with the same values from one with others without
    // keeping the values themselves.
    std::vector<std::uint64_t> given_;
};

}  // namespace arbolab
