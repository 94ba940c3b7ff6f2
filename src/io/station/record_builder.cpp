#include "io/station/record_builder.hpp"

#include <algorithm>

#include "io/calendar.hpp"
#include "platform/errors.hpp"
#include "platform/number_text.hpp"

namespace arbolab {
namespace {

int tenths(Exact n, std::int64_t divisor) { return static_cast<int>(roundedUnits(n, static_cast<int>(divisor))); }

}  // namespace

std::string dateText(int dayNumber) {
    const CivilDate d = civilDate(dayNumber);
    std::string s = std::to_string(d.year) + "-";
    appendInt(s, d.month, 2);
    s += "-";
    appendInt(s, d.day, 2);
    for (char& c : s)
        if (c == ' ') c = '0';
    return s;
}

std::string invalidDay(const std::string& where, int y, int m, int d) {
    return where + ": a value for " + std::to_string(y) + "-" + std::to_string(m) + "-" + std::to_string(d) +
           ", a day the calendar does not have";
}

namespace {

// Floor and ceiling of n / d for d > 0.
Exact floorQuotient(Exact n, Exact d) { return n >= 0 ? n / d : -((-n + d - 1) / d); }
Exact ceilQuotient(Exact n, Exact d) { return -floorQuotient(-n, d); }

}  // namespace

RecordBuilder::RecordBuilder(std::string name, std::string kind, const Scale& scale, bool unitsAssumed)
    : name_(std::move(name)), scale_(scale), unitsAssumed_(unitsAssumed) {
    record_.kind = std::move(kind);
    // (v - offset) * factor >= L * divisor  <=>  v >= offset + ceil(L * divisor / factor), for whole v.
    const Exact tempUnit = static_cast<Exact>(scale.tempDivisor) * EXACT_ONE;
    lowestTemperature_ = scale.tempOffset + ceilQuotient(LOWEST_TEMPERATURE * tempUnit, scale.tempFactor);
    highestTemperature_ = scale.tempOffset + floorQuotient(HIGHEST_TEMPERATURE * tempUnit, scale.tempFactor);
    highestPrecipitation_ = floorQuotient(HIGHEST_PRECIPITATION * static_cast<Exact>(scale.precDivisor) * EXACT_ONE, scale.precFactor);
}

std::string RecordBuilder::where(int line) const {
    return "The climate file \"" + name_ + "\", line " + std::to_string(line);
}

void RecordBuilder::checkBounds(Element e, Exact v, int line, std::string_view column, std::string_view text) const {
    // Compared exactly, before any rounding: 60.04 °C is beyond 60 °C.
    const bool inside = e == PRCP ? v >= 0 && v <= highestPrecipitation_ : v >= lowestTemperature_ && v <= highestTemperature_;
    if (inside) return;
    std::string said = where(line) + ", column " + std::string(column) + ": " + std::string(text) + " " +
                       std::string(e == PRCP ? scale_.precUnit : scale_.tempUnit) +
                       (e == PRCP ? " is outside the physical bounds of daily precipitation, 0 to 2000 mm"
                                  : " is outside the physical bounds of temperature, -90 to +60 °C");
    if (unitsAssumed_) said += " (the file was read as °C and mm; for °F and inches say --climate-units standard)";
    throw InputError(said);
}

void RecordBuilder::checkYear(int year, int line) const {
    if (year < FIRST_RECORD_YEAR || year > LAST_RECORD_YEAR)
        throw InputError(where(line) + ": the year " + std::to_string(year) + " is outside the years a record may hold, " +
                         std::to_string(FIRST_RECORD_YEAR) + " to " + std::to_string(LAST_RECORD_YEAR) +
                         " (per-year climate files are named by four year digits)");
}

std::size_t RecordBuilder::slot(int dayNumber) {
    if (!any_) {
        any_ = true;
        record_.firstDay = dayNumber;
    }
    if (dayNumber < record_.firstDay) {
        // Twice the room needed or the record's length, whichever is more:
        // a file in falling date order grows in few steps.
        const std::size_t grow = std::max(static_cast<std::size_t>(record_.firstDay - dayNumber), record_.prec.size());
        record_.prec.insert(record_.prec.begin(), grow, MISSING_TENTHS);
        record_.temp.insert(record_.temp.begin(), grow, MISSING_TENTHS);
        given_.insert(given_.begin(), grow, 0);
        record_.firstDay -= static_cast<int>(grow);
    }
    const auto index = static_cast<std::size_t>(dayNumber - record_.firstDay);
    if (index == record_.prec.size()) {  // the next day, as most lines are
        record_.prec.push_back(MISSING_TENTHS);
        record_.temp.push_back(MISSING_TENTHS);
        given_.push_back(0);
    } else if (index > record_.prec.size()) {
        record_.prec.resize(index + 1, MISSING_TENTHS);
        record_.temp.resize(index + 1, MISSING_TENTHS);
        given_.resize(index + 1, 0);
    }
    return index;
}

namespace {

constexpr std::uint64_t CONFLICT = 1;

std::uint64_t fingerprint(const RawDay& d) noexcept {
    // A multiply-xorshift hash of the words (as FxHash, then SplitMix64's
    // finaliser, Steele, Lea and Flood 2014): one multiplication a word.
    constexpr std::uint64_t K = 0x9E3779B97F4A7C15ULL;
    std::uint64_t h = 0;
    for (int e = 0; e < ELEMENTS; ++e) {
        const auto k = static_cast<std::size_t>(e);
        const Exact v = d.value[k];
        h = ((h << 5 | h >> 59) ^ static_cast<std::uint64_t>(v) ^ (d.has[k] ? 1ULL << 63 : 0)) * K;
        h = ((h << 5 | h >> 59) ^ static_cast<std::uint64_t>(v >> 64)) * K;
    }
    h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ULL;
    h ^= h >> 31;
    return h < 2 ? h + 2 : h;  // 0 and CONFLICT mean other things
}

}  // namespace

void RecordBuilder::add(int dayNumber, const RawDay& d) {
    const std::size_t i = slot(dayNumber);
    const std::uint64_t print = fingerprint(d);
    if (given_[i] == print || given_[i] == CONFLICT) return;  // the same day again, word for word
    if (given_[i] != 0) {
        // Two stations joined, or a day corrected without the old line
        // removed: neither value can be trusted over the other.
        given_[i] = CONFLICT;
        record_.prec[i] = record_.temp[i] = MISSING_TENTHS;
        record_.repeatedDays.push_back(dayNumber);
        return;
    }
    given_[i] = print;
    if (d.has[TMAX] && d.has[TMIN] && d.value[TMIN] > d.value[TMAX]) record_.minAboveMaxDays.push_back(dayNumber);
    if (d.has[TAVG])
        record_.temp[i] = tenths((d.value[TAVG] - scale_.tempOffset) * scale_.tempFactor, scale_.tempDivisor);
    else if (d.has[TMAX] && d.has[TMIN])
        record_.temp[i] = tenths((d.value[TMAX] + d.value[TMIN] - 2 * scale_.tempOffset) * scale_.tempFactor, 2 * scale_.tempDivisor);
    if (d.has[PRCP]) record_.prec[i] = tenths(d.value[PRCP] * scale_.precFactor, scale_.precDivisor);
}

void RecordBuilder::addConflict(int dayNumber) {
    const std::size_t i = slot(dayNumber);
    if (given_[i] == CONFLICT) return;
    given_[i] = CONFLICT;
    record_.prec[i] = record_.temp[i] = MISSING_TENTHS;
    record_.repeatedDays.push_back(dayNumber);
}

ClimateRecord RecordBuilder::finish() {
    // From the first to the last day with a value: rows of other data only
    // (a station's years of pressure alone) make no part of the record.
    std::size_t first = 0, end = record_.prec.size();
    const auto empty = [&](std::size_t k) { return record_.prec[k] == MISSING_TENTHS && record_.temp[k] == MISSING_TENTHS; };
    while (first < end && empty(first)) ++first;
    while (end > first && empty(end - 1)) --end;
    if (first == end)
        throw InputError("The climate file \"" + name_ + "\" holds no day of data" +
                         std::string(any_ ? " in the columns it is read from" : ""));
    record_.prec.erase(record_.prec.begin() + static_cast<std::ptrdiff_t>(end), record_.prec.end());
    record_.temp.erase(record_.temp.begin() + static_cast<std::ptrdiff_t>(end), record_.temp.end());
    record_.prec.erase(record_.prec.begin(), record_.prec.begin() + static_cast<std::ptrdiff_t>(first));
    record_.temp.erase(record_.temp.begin(), record_.temp.begin() + static_cast<std::ptrdiff_t>(first));
    record_.firstDay += static_cast<int>(first);
    std::sort(record_.repeatedDays.begin(), record_.repeatedDays.end());
    // A day given twice with other values is missing: its minimum and maximum say nothing.
    std::vector<int>& inverted = record_.minAboveMaxDays;
    std::sort(inverted.begin(), inverted.end());
    inverted.erase(std::remove_if(inverted.begin(), inverted.end(),
                                  [&](int day) { return std::binary_search(record_.repeatedDays.begin(), record_.repeatedDays.end(), day); }),
                   inverted.end());
    given_ = {};
    return std::move(record_);
}

}  // namespace arbolab
