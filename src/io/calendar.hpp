#pragma once
// Calendar dates as day numbers (days since 1970-01-01, proleptic
// Gregorian), for records that run across years.
#include <climits>

namespace arbolab {

struct CivilDate {
    int year, month, day;
};

constexpr bool isGregorianLeap(int y) noexcept { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The model's year length: every fourth year has 366 days, centuries included.
constexpr int modelYearLength(int y) noexcept { return y % 4 == 0 ? 366 : 365; }

constexpr int daysInMonth(int y, int m) noexcept {
    constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isGregorianLeap(y) ? 29 : days[m - 1];
}

constexpr bool isValidDate(int y, int m, int d) noexcept {
    return m >= 1 && m <= 12 && d >= 1 && d <= daysInMonth(y, m);
}

// Days from 1970-01-01 (after H. Hinnant's public-domain algorithms).
// Worked in 64 bits and held within int: a year of millions (a typing
// slip) gives an absurd day, never an overflow.
constexpr int dayNumber(int year, int m, int d) noexcept {
    const long long y = static_cast<long long>(year) - (m <= 2);
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + static_cast<long long>(d) - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const long long z = era * 146097 + doe - 719468;
    return z < INT_MIN ? INT_MIN : z > INT_MAX ? INT_MAX : static_cast<int>(z);
}

constexpr CivilDate civilDate(int day) noexcept {
    const long long z = static_cast<long long>(day) + 719468;  // no overflow at the ends of int
    const int era = static_cast<int>((z >= 0 ? z : z - 146096) / 146097);
    const int doe = static_cast<int>(z - static_cast<long long>(era) * 146097);
    const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int mp = (5 * doy + 2) / 153;
    const int d = doy - (153 * mp + 2) / 5 + 1;
    const int m = mp < 10 ? mp + 3 : mp - 9;
    return {yoe + era * 400 + (m <= 2), m, d};
}

// In the century years the model counts 366 days but the calendar 365:
// the model's day 60 is a February 29 the calendar does not have.
constexpr bool hasExtraModelDay(int year) noexcept { return modelYearLength(year) == 366 && !isGregorianLeap(year); }
constexpr bool isExtraModelDay(int year, int d) noexcept { return d == 60 && hasExtraModelDay(year); }
// The day number of day d (from 1) of the model's year, where it exists.
constexpr int modelDayNumber(int year, int d) noexcept {
    return dayNumber(year, 1, 1) + d - 1 - (hasExtraModelDay(year) && d > 60 ? 1 : 0);
}
// The calendar date of day d of the model's year; the extra day is February 29.
constexpr CivilDate modelDayDate(int year, int d) noexcept {
    return isExtraModelDay(year, d) ? CivilDate{year, 2, 29} : civilDate(modelDayNumber(year, d));
}

}  // namespace arbolab
