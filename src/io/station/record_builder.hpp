#pragma once
// What every station form shares: the elements the model uses, how a form's
// numbers become tenths, and the record built day after day.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "io/climate_record.hpp"

namespace arbolab {

enum Element { TMAX, TMIN, TAVG, PRCP, ELEMENTS };
inline constexpr std::array<std::string_view, ELEMENTS> ELEMENT_NAMES{"TMAX", "TMIN", "TAVG", "PRCP"};

// How a form's numbers become tenths: values are held as millionths of the
// file's own unit, and tenths = (value - offset) * factor / divisor, rounded
// once. The mean of two temperatures uses the same line with both summed.
struct Scale {
    std::int64_t tempOffset, tempFactor, tempDivisor;
    std::int64_t precFactor, precDivisor;
};
inline constexpr Scale TENTHS{0, 1, 1'000'000, 1, 1'000'000};               // GHCN-Daily
inline constexpr Scale METRIC{0, 1, 100'000, 1, 100'000};                   // °C, mm
inline constexpr Scale STANDARD{32'000'000, 50, 9'000'000, 254, 1'000'000};  // °F, inches

// The values one day has so far, in millionths of the file's unit.
struct RawDay {
    std::array<std::int64_t, ELEMENTS> value{};
    std::array<bool, ELEMENTS> has{};
};

// "YYYY-MM-DD" of a day number.
std::string dateText(int dayNumber);

// The error text of a value dated on a day the calendar does not have.
std::string invalidDay(const std::string& where, int y, int m, int d);

// The record, day after day: each day turned into tenths as it is added,
// so that no table of raw values is ever held for the whole record.
class RecordBuilder {
public:
    RecordBuilder(std::string name, std::string kind, const Scale& scale);

    // "The climate file "NAME", line N", for messages.
    std::string where(int line) const;
    // Days come in order; the days skipped since the last are missing.
    void add(int dayNumber, const RawDay& day);
    ClimateRecord& record() noexcept { return record_; }
    // The record; InputError when it holds no day.
    ClimateRecord finish();

private:
    std::string name_;
    const Scale& scale_;
    ClimateRecord record_;
};

}  // namespace arbolab
