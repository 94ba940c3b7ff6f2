#include "io/station/record_builder.hpp"

#include "io/calendar.hpp"
#include "platform/errors.hpp"
#include "platform/number_text.hpp"

namespace arbolab {
namespace {

int tenths(Exact n, Exact d) { return static_cast<int>(roundedQuotient(n, d)); }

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

RecordBuilder::RecordBuilder(std::string name, std::string kind, const Scale& scale, bool unitsAssumed)
    : name_(std::move(name)), scale_(scale), unitsAssumed_(unitsAssumed) {
    record_.kind = std::move(kind);
}

std::string RecordBuilder::where(int line) const {
    return "The climate file \"" + name_ + "\", line " + std::to_string(line);
}

void RecordBuilder::checkBounds(Element e, Exact v, int line, std::string_view column, std::string_view text) const {
    // Compared exactly, before any rounding: 60.04 °C is beyond 60 °C.
    bool inside;
    if (e == PRCP) {
        const Exact scaled = v * scale_.precFactor, unit = static_cast<Exact>(scale_.precDivisor) * EXACT_ONE;
        inside = scaled >= 0 && scaled <= HIGHEST_PRECIPITATION * unit;
    } else {
        const Exact scaled = (v - scale_.tempOffset) * scale_.tempFactor, unit = static_cast<Exact>(scale_.tempDivisor) * EXACT_ONE;
        inside = scaled >= LOWEST_TEMPERATURE * unit && scaled <= HIGHEST_TEMPERATURE * unit;
    }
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
        throw InputError(where(line) + ": the year " + std::to_string(year) + " is outside the years a record may hold, 1 to 9999");
}

void RecordBuilder::add(int dayNumber, const RawDay& d) {
    if (any_ && dayNumber == lastDay_) {
        if (d == last_) return;  // the same day again, word for word
        // Two stations joined, or a day corrected without the old line
        // removed: neither value can be trusted over the other.
        if (record_.repeatedDays.empty() || record_.repeatedDays.back() != dayNumber) {
            record_.repeatedDays.push_back(dayNumber);
            if (!record_.prec.empty() && record_.firstDay + record_.days() - 1 == dayNumber) {
                record_.prec.back() = MISSING_TENTHS;
                record_.temp.back() = MISSING_TENTHS;
            }
        }
        return;
    }
    any_ = true;
    lastDay_ = dayNumber;
    last_ = d;
    if (d.has[TMAX] && d.has[TMIN] && d.value[TMIN] > d.value[TMAX]) record_.minAboveMaxDays.push_back(dayNumber);

    int temp = MISSING_TENTHS;
    const Exact tempUnit = static_cast<Exact>(scale_.tempDivisor) * EXACT_ONE;
    if (d.has[TAVG])
        temp = tenths((d.value[TAVG] - scale_.tempOffset) * scale_.tempFactor, tempUnit);
    else if (d.has[TMAX] && d.has[TMIN])
        temp = tenths((d.value[TMAX] + d.value[TMIN] - 2 * scale_.tempOffset) * scale_.tempFactor, 2 * tempUnit);
    const int prec = d.has[PRCP] ? tenths(d.value[PRCP] * scale_.precFactor, static_cast<Exact>(scale_.precDivisor) * EXACT_ONE)
                                 : MISSING_TENTHS;
    if (record_.prec.empty()) {
        if (temp == MISSING_TENTHS && prec == MISSING_TENTHS) return;  // the record starts with its first value
        record_.firstDay = dayNumber;
    }
    const auto index = static_cast<std::size_t>(dayNumber - record_.firstDay);
    if (index > record_.prec.size()) {
        record_.prec.resize(index, MISSING_TENTHS);
        record_.temp.resize(index, MISSING_TENTHS);
    }
    record_.prec.push_back(prec);
    record_.temp.push_back(temp);
}

ClimateRecord RecordBuilder::finish() {
    if (record_.prec.empty())
        throw InputError("The climate file \"" + name_ + "\" holds no day of data" +
                         std::string(any_ ? " in the columns it is read from" : ""));
    return std::move(record_);
}

}  // namespace arbolab
