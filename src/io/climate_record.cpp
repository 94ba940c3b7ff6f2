#include "io/climate_record.hpp"

#include "io/calendar.hpp"
#include "platform/errors.hpp"
#include "platform/number_text.hpp"

namespace arbolab {

int ClimateRecord::firstYear() const noexcept { return civilDate(firstDay).year; }
int ClimateRecord::lastYear() const noexcept { return civilDate(firstDay + days() - 1).year; }

int ClimateRecord::precOn(int dayNumber) const noexcept {
    const int i = dayNumber - firstDay;
    return i >= 0 && i < days() ? prec[static_cast<std::size_t>(i)] : MISSING_TENTHS;
}
int ClimateRecord::tempOn(int dayNumber) const noexcept {
    const int i = dayNumber - firstDay;
    return i >= 0 && i < days() ? temp[static_cast<std::size_t>(i)] : MISSING_TENTHS;
}

ClimateRecord::YearValues ClimateRecord::valuesOf(int year) const noexcept {
    YearValues v;
    for (int d = dayNumber(year, 1, 1), end = dayNumber(year + 1, 1, 1); d < end && !(v.temperature && v.precipitation); ++d) {
        v.temperature = v.temperature || tempOn(d) != MISSING_TENTHS;
        v.precipitation = v.precipitation || precOn(d) != MISSING_TENTHS;
    }
    return v;
}

bool ClimateRecord::hasYear(int year) const noexcept {
    const YearValues v = valuesOf(year);
    return v.temperature && v.precipitation;
}

void appendClimateLine(std::string& out, int day, int month, int year, long long precTenths, long long tempTenths) {
    // Each field keeps a blank before its value, or two numbers run together.
    const auto fits = [](long long v, long long lowest, long long highest) { return v >= lowest && v <= highest; };
    if (!fits(day, 1, 31) || !fits(month, 1, 12) || !fits(year, 1, 9999) || !fits(precTenths, -9999, 99999) ||
        !fits(tempTenths, -9999, 99999))
        throw InputError("The day " + std::to_string(year) + "-" + std::to_string(month) + "-" + std::to_string(day) +
                         " (precipitation " + std::to_string(precTenths) + ", temperature " + std::to_string(tempTenths) +
                         " tenths) does not fit the fields of a per-year climate file");
    appendInt(out, day, 2);
    appendInt(out, month, 3);
    appendInt(out, year, 5);
    appendInt(out, precTenths, 6);
    appendInt(out, tempTenths, 6);
    out += "\r\n";
}

void yearColumns(const ClimateRecord& record, int year, ARRAY366& PREC, ARRAY366& TEMP) {
    for (int d = 1, days = modelYearLength(year); d <= days; ++d) {
        const int n = modelDayNumber(year, d);
        const bool exists = !isExtraModelDay(year, d);
        PREC[d] = exists ? record.precOn(n) : MISSING_TENTHS;
        TEMP[d] = exists ? record.tempOn(n) : MISSING_TENTHS;
    }
}

std::string yearFileText(const ClimateRecord& record, int year) {
    ARRAY366 PREC, TEMP;
    yearColumns(record, year, PREC, TEMP);
    std::string out;
    out.reserve(24 * 366);
    for (int d = 1, days = modelYearLength(year); d <= days; ++d) {
        const CivilDate c = modelDayDate(year, d);
        appendClimateLine(out, c.day, c.month, c.year, static_cast<long long>(PREC[d]), static_cast<long long>(TEMP[d]));
    }
    return out;
}

}  // namespace arbolab
