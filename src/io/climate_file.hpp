#pragma once
// Daily climate files, one per year: "day month year precipitation
// temperature" per line, precipitation and temperature in tenths.
#include <bitset>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/array1.hpp"

namespace arbolab {

// Splits a path into its directory (with the trailing separator, empty when
// there is none) and the file name without its last four characters.
void NOOF(const std::string& PATH, std::string& PATHCLI, std::string& FILECLI);

// The year digits of a climate file name; InputError naming the file when
// they are missing.
int climateFileYear(const std::string& path);

// 366 for years divisible by 4, else 365, from the year digits of the path.
int yearLength(const std::string& path);

// The precipitation and temperature columns of days 1..days as written
// (tenths, markers kept), token by token; text after the temperature of a
// line is a remark.
void readDayColumns(std::string_view content, const std::string& CLIMFILE, int days, ARRAY366& PREC,
                    ARRAY366& TEMP);

// The days of a year a per-year file marks missing (-9999), by day number.
struct MissingDays {
    std::bitset<367> temperature, precipitation;
};
using MissingDaysByYear = std::vector<std::pair<int, MissingDays>>;

// Reads a year's file content: sets LEAP_YEAR from the name's year digits,
// fills missing values, scales and corrects with P[26..29]. Days beyond the
// year length keep what the arrays held. Values missing at the end of the
// file read as 0; a token that is not a number is an error. Where `missing`
// is given, the days filled are marked in it.
void parseClimate(std::string_view content, const std::string& CLIMFILE, const ARRAY30& P,
                  ARRAY366& TEMP, ARRAY366& PREC, int& M, int& NU, int& LEAP_YEAR,
                  MissingDays* missing = nullptr);

// What the reading does after the columns of days 1..days are read (tenths,
// -9999 missing): marks and fills missing values, scales, finds the usable
// days M after NU and applies the corrections P[26..29]. The same for a
// year from a file and from a station record.
void prepareDayColumns(const std::string& CLIMFILE, int days, const ARRAY30& P, ARRAY366& TEMP, ARRAY366& PREC,
                       int& M, int& NU, MissingDays* missing);

}  // namespace arbolab
