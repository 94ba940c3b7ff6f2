#include "scenario/delta_change.hpp"

#include <exception>

#include "io/calendar.hpp"
#include "platform/errors.hpp"
#include "platform/number_text.hpp"
#include "run/year_range.hpp"

namespace arbolab {

bool MonthSet::wholeYear() const noexcept {
    for (int m = 1; m <= 12; ++m)
        if (!in[static_cast<std::size_t>(m)]) return false;
    return true;
}

std::string MonthSet::text() const {
    if (wholeYear()) return "1-12";
    // The first month of the run that follows a month outside it.
    int start = 1;
    for (int m = 1; m <= 12; ++m) {
        const int before = m == 1 ? 12 : m - 1;
        if (in[static_cast<std::size_t>(m)] && !in[static_cast<std::size_t>(before)]) {
            start = m;
            break;
        }
    }
    int end = start;
    while (in[static_cast<std::size_t>(end % 12 + 1)] && end % 12 + 1 != start) end = end % 12 + 1;
    return start == end ? std::to_string(start) : std::to_string(start) + "-" + std::to_string(end);
}

MonthSet wholeYear() {
    MonthSet s;
    for (int m = 1; m <= 12; ++m) s.in[static_cast<std::size_t>(m)] = true;
    return s;
}

MonthSet parseMonths(const std::string& text) {
    int first = 0, last = 0;
    if (const std::optional<YearRange> range = parseYearRange(text)) {
        first = range->first;
        last = range->last;
    } else if (const std::optional<std::int32_t> one = parseIntToken(text)) {
        first = last = *one;
    } else {
        throw InputError("--months takes a month or a range of months such as 6-8 or 12-2, not \"" + text + "\"");
    }
    for (const int m : {first, last})
        if (m < 1 || m > 12) throw InputError("The month " + std::to_string(m) + " of --months is not a month: months run from 1 to 12");
    MonthSet s;
    for (int m = first;; m = m % 12 + 1) {
        s.in[static_cast<std::size_t>(m)] = true;
        if (m == last) break;
    }
    return s;
}

std::vector<double> parseDeltaList(const std::vector<std::string>& items, const char* option) {
    std::vector<double> out;
    for (const std::string& item : items) {
        const std::optional<double> v = parseRealToken(item);
        if (!v) throw InputError(std::string(option) + " takes numbers separated by commas, and \"" + item + "\" is not one");
        out.push_back(*v);
    }
    return out;
}

void checkPrecipitationFactors(const std::vector<double>& factors) {
    for (const double f : factors)
        if (!(f > 0))
            throw InputError("The precipitation factor " + shortestRoundTrip(f) +
                             " must be above 0: it multiplies each day's precipitation");
}

ParameterSet withClimateSlots(ParameterSet set, const DeltaChange& d) {
    set.P[27] += d.deltaT;
    set.P[28] *= d.precipFactor;
    set.P[29] *= d.precipFactor;
    return set;
}

SeasonalClimate::SeasonalClimate(ClimateYears& base, int firstYear, int lastYear, const DeltaChange& d) : first_(firstYear) {
    for (int y = firstYear; y <= lastYear; ++y) {
        ClimateYear year;
        try {
            year = base.take(y);
        } catch (...) {
            year = ClimateYear{};
            year.error = std::current_exception();
            years_.push_back(std::move(year));
            break;  // a run stops at this year
        }
        if (year.found)
            for (int day = 1; day <= year.M; ++day) {
                if (!d.months.in[static_cast<std::size_t>(modelDayDate(y, day).month)]) continue;
                year.TEM[day] += d.deltaT;
                year.PRE[day] *= d.precipFactor;
            }
        years_.push_back(std::move(year));
    }
}

const ClimateYear& SeasonalClimate::take(int y) {
    const ClimateYear& year = years_.at(static_cast<std::size_t>(y - first_));
    if (year.error) std::rethrow_exception(year.error);
    return year;
}

}  // namespace arbolab
