#include "io/station/record_builder.hpp"

#include "io/calendar.hpp"
#include "io/csv_table.hpp"
#include "platform/errors.hpp"
#include "platform/number_text.hpp"

namespace arbolab {
namespace {

// The marker itself and anything past the per-year file's fields is no
// measured value.
int tenths(std::int64_t n, std::int64_t d) {
    const std::int64_t v = roundedQuotient(n, d);
    return v <= MISSING_TENTHS || v >= 1'000'000 ? MISSING_TENTHS : static_cast<int>(v);
}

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

RecordBuilder::RecordBuilder(std::string name, std::string kind, const Scale& scale)
    : name_(std::move(name)), scale_(scale) {
    record_.kind = std::move(kind);
}

std::string RecordBuilder::where(int line) const {
    return "The climate file \"" + name_ + "\", line " + std::to_string(line);
}

void RecordBuilder::add(int dayNumber, const RawDay& d) {
    if (record_.prec.empty()) record_.firstDay = dayNumber;
    const auto index = static_cast<std::size_t>(dayNumber - record_.firstDay);
    if (index > record_.prec.size()) {
        record_.prec.resize(index, MISSING_TENTHS);
        record_.temp.resize(index, MISSING_TENTHS);
    }
    int temp = MISSING_TENTHS;
    if (d.has[TAVG])
        temp = tenths((d.value[TAVG] - scale_.tempOffset) * scale_.tempFactor, scale_.tempDivisor);
    else if (d.has[TMAX] && d.has[TMIN])
        temp = tenths((d.value[TMAX] + d.value[TMIN] - 2 * scale_.tempOffset) * scale_.tempFactor, 2 * scale_.tempDivisor);
    record_.prec.push_back(d.has[PRCP] ? tenths(d.value[PRCP] * scale_.precFactor, scale_.precDivisor) : MISSING_TENTHS);
    record_.temp.push_back(temp);
}

ClimateRecord RecordBuilder::finish() {
    if (record_.prec.empty()) throw InputError("The climate file \"" + name_ + "\" holds no day of data");
    return std::move(record_);
}

}  // namespace arbolab
