#pragma once
// A daily station record that spans many years in one file, read from the
// forms station data come in, and what the model's per-year climate files
// are made of: precipitation and mean temperature in tenths per day.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "io/climate_file.hpp"

namespace arbolab {

inline constexpr int MISSING_TENTHS = -9999;

// The units a NOAA Climate Data Online file was downloaded in; its content
// does not tell.
enum class ClimateUnits { Unstated, Metric, Standard };

struct ClimateRecord {
    std::string kind;                 // the form it was read from, for messages
    std::string station;              // name, or else id, where the file carries one
    std::string stationId;            // the station's id, where the file carries one
    std::optional<double> latitude;   // degrees north, where the file carries it
    std::optional<double> elevation;  // metres, where the file carries it
    int firstDay = 0;                 // day number (calendar.hpp) of entry 0
    std::vector<int> prec, temp;      // tenths of mm and of °C, MISSING_TENTHS
    std::string reading;              // the columns and units it was read by, for the user; empty for fixed forms
    std::vector<int> repeatedDays;    // day numbers given twice with different values: missing
    std::vector<int> minAboveMaxDays; // day numbers whose minimum temperature is above the maximum

    int days() const noexcept { return static_cast<int>(prec.size()); }
    int firstYear() const noexcept;
    int lastYear() const noexcept;
    // Whether some day of the calendar year has a temperature, and some day a precipitation.
    struct YearValues {
        bool temperature = false, precipitation = false;
    };
    YearValues valuesOf(int year) const noexcept;
    // A year the model can take: it has a temperature and a precipitation.
    // Any other year is a missing year, skipped as a missing per-year file.
    bool hasYear(int year) const noexcept;
    int precOn(int dayNumber) const noexcept;  // MISSING_TENTHS outside the record
    int tempOn(int dayNumber) const noexcept;
};

// The forms a one-file climate record is recognised in, for messages.
inline constexpr std::string_view CLIMATE_KINDS =
    "a per-year climate file (day month year precipitation temperature), a GHCN-Daily .dly file, "
    "a GHCN-Daily station CSV, a GHCN-Daily by-year CSV (ID,YYYYMMDD,ELEMENT,VALUE,…), a NOAA Climate "
    "Data Online daily CSV, or a CSV (separated by commas, semicolons or tabs) with the columns date, "
    "prcp and tmean (or tmax and tmin), or date, variable and value (one row per date and variable), "
    "or with columns named by --climate-columns";

// The per-year climate file text of one year of the record: every day of the
// model's year, days without a value as -9999. In the century years the
// model counts 366 days but the calendar 365, February 29 is a missing day.
std::string yearFileText(const ClimateRecord& record, int year);

// The columns of one year as a per-year file of it would read: days
// 1..model year length in tenths, -9999 missing; the days after are left.
void yearColumns(const ClimateRecord& record, int year, ARRAY366& PREC, ARRAY366& TEMP);

// One line of a per-year climate file, as the model's files are laid out:
// fields of 2, 3, 5, 6 and 6 characters. InputError for a value that would
// fill its field and run into the one before (a year after 9999, tenths
// outside -9999..99999): the line would read back as other numbers.
void appendClimateLine(std::string& out, int day, int month, int year, long long precTenths,
                       long long tempTenths);

}  // namespace arbolab
