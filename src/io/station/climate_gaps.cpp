#include "io/station/climate_gaps.hpp"

#include <algorithm>

#include "io/calendar.hpp"
#include "io/station/record_builder.hpp"

namespace arbolab {

namespace {

std::string missingYearGap(int year) { return "year " + std::to_string(year) + " is missing from the climate record"; }

// Why a year the record reaches is missing.
std::string missingYearGap(int year, ClimateRecord::YearValues values) {
    if (values.temperature == values.precipitation) return missingYearGap(year);
    return missingYearGap(year) + (values.temperature ? ": no day has a precipitation" : ": no day has a usable temperature (a mean, or a maximum and a minimum)");
}

// "DATE, DATE and N more" of the days between the years.
std::string someDays(const std::vector<int>& days, int firstYear, int lastYear, int& count) {
    std::string text;
    count = 0;
    for (const int d : days) {
        const int y = civilDate(d).year;
        if (y < firstYear || y > lastYear) continue;
        if (++count <= 10) text += (count > 1 ? ", " : "") + dateText(d);
    }
    if (count > 10) text += " and " + std::to_string(count - 10) + " more";
    return text;
}

// The gap lines of years firstYear..lastYear: absent years first, then per
// element the runs of 7 or more missing days, followed across the turn of
// the year; an absent year ends them. `days.has(y)` says whether year y is
// there, `days.forEach(y, element, f)` calls f(day number, missing) for its
// days in order.
// Where there is a gap to report, a last line gives the totals: every
// missing day of each element in the years there (short runs included),
// and the years absent. A few scattered days alone make no report.
template <class Days>
std::vector<std::string> gapLines(int firstYear, int lastYear, const Days& days) {
    std::vector<std::string> gaps;
    int absent = 0, total[2] = {0, 0};
    for (int y = firstYear; y <= lastYear; ++y)
        if (!days.has(y)) gaps.push_back(days.missingYear(y)), ++absent;
    for (int element = 0; element < 2; ++element) {
        const std::string_view what = element == 0 ? "temperature" : "precipitation";
        int runStart = 0, runLength = 0;
        auto close = [&] {
            if (runLength >= 7)
                gaps.push_back(std::string(what) + " missing " + dateText(runStart) + " to " +
                               dateText(runStart + runLength - 1) + " (" + std::to_string(runLength) + " days)");
            runLength = 0;
        };
        for (int y = firstYear; y <= lastYear; ++y) {
            if (!days.has(y)) {
                close();
                continue;
            }
            days.forEach(y, element, [&](int d, bool missing) {
                total[element] += missing;
                if (!missing) close();
                else if (runLength++ == 0) runStart = d;
            });
        }
        close();
    }
    if (!gaps.empty())
        gaps.push_back("missing in all " + std::to_string(firstYear) + "-" + std::to_string(lastYear) + ": " +
                       std::to_string(total[0]) + " days of temperature, " + std::to_string(total[1]) +
                       " of precipitation, " + std::to_string(absent) + (absent == 1 ? " year" : " years"));
    return gaps;
}

struct RecordDays {
    const ClimateRecord& record;
    bool has(int y) const { return record.hasYear(y); }
    std::string missingYear(int y) const { return missingYearGap(y, record.valuesOf(y)); }
    template <class F>
    void forEach(int y, int element, F&& f) const {
        for (int d = dayNumber(y, 1, 1), end = dayNumber(y + 1, 1, 1); d < end; ++d)
            f(d, (element == 0 ? record.tempOn(d) : record.precOn(d)) == MISSING_TENTHS);
    }
};

// The model's days of each year as its file marked them; the model's extra
// February 29 of a century year is no calendar day and counts for nothing.
struct YearFileDays {
    int firstYear;
    std::vector<const MissingDays*> byYear;  // from firstYear; null where absent
    bool has(int y) const { return byYear[static_cast<std::size_t>(y - firstYear)] != nullptr; }
    std::string missingYear(int y) const { return missingYearGap(y); }
    template <class F>
    void forEach(int y, int element, F&& f) const {
        const MissingDays& m = *byYear[static_cast<std::size_t>(y - firstYear)];
        const auto& bits = element == 0 ? m.temperature : m.precipitation;
        for (int d = 1, length = modelYearLength(y); d <= length; ++d) {
            if (isExtraModelDay(y, d)) continue;
            f(modelDayNumber(y, d), bits[static_cast<std::size_t>(d)]);
        }
    }
};

}  // namespace

std::vector<std::string> yearFileGaps(int firstYear, int lastYear, const MissingDaysByYear& years) {
    YearFileDays days{firstYear, std::vector<const MissingDays*>(static_cast<std::size_t>(std::max(0, lastYear - firstYear + 1)))};
    for (const auto& [y, missing] : years)
        if (y >= firstYear && y <= lastYear) days.byYear[static_cast<std::size_t>(y - firstYear)] = &missing;
    return gapLines(firstYear, lastYear, days);
}

std::vector<std::string> climateGaps(const ClimateRecord& record, int firstYear, int lastYear) {
    std::vector<std::string> gaps = gapLines(firstYear, lastYear, RecordDays{record});
    int count = 0;
    std::string days = someDays(record.repeatedDays, firstYear, lastYear, count);
    if (count > 0)
        gaps.push_back((count == 1 ? "a date given twice with different values, taken as missing: "
                                   : std::to_string(count) + " dates given twice with different values, taken as missing: ") + days);
    days = someDays(record.minAboveMaxDays, firstYear, lastYear, count);
    if (count > 0)
        gaps.push_back((count == 1 ? "the minimum temperature is above the maximum on 1 day: "
                                   : "the minimum temperature is above the maximum on " + std::to_string(count) + " days: ") + days);
    return gaps;
}

}  // namespace arbolab
