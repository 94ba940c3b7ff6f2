#include "io/station/day_columns.hpp"

#include <cmath>
#include <filesystem>

#include "io/calendar.hpp"
#include "io/station/record_builder.hpp"
#include "platform/errors.hpp"
#include "platform/file_io.hpp"
#include "platform/number_text.hpp"

namespace arbolab {
namespace {

// A value as the exact decimal of its shortest text, the digits a CSV
// written from it holds; false where it is missing.
bool exactOf(double v, Exact& out, const std::string& where, const char* column) {
    if (std::isnan(v)) return false;
    const ExactDecimal d = std::isfinite(v) ? parseExactDecimal(shortestRoundTrip(v)) : ExactDecimal{DecimalStatus::TooLarge, 0};
    if (d.status != DecimalStatus::Number)
        throw InputError(where + ": the value " + shortestRoundTrip(v) + " in column " + column + " is out of range");
    out = d.value;
    return true;
}

}  // namespace

ClimateRecord recordOfColumns(const DayColumns& c, const std::string& name) {
    const bool mean = !c.tmean.empty(), extremes = !c.tmax.empty() && !c.tmin.empty();
    if (c.prcp.empty() || (!mean && !extremes))
        throw InputError("The climate " + name + " needs the columns date, prcp and tmean or both tmax and tmin");
    const std::size_t n = c.date.size();
    for (const std::vector<double>* v : {&c.tmean, &c.tmax, &c.tmin, &c.prcp})
        if (!v->empty() && v->size() != n)
            throw InputError("The climate " + name + " has columns of different lengths (" + std::to_string(n) + " dates, " +
                             std::to_string(v->size()) + " values)");
    RecordBuilder b(name, "daily climate in memory", METRIC);
    for (std::size_t i = 0; i < n; ++i) {
        const std::string where = "The climate " + name + ", row " + std::to_string(i + 1);
        const int day = c.date[i];
        if (i > 0 && day == c.date[i - 1]) throw InputError(where + ": the date " + dateText(day) + " is repeated");
        if (i > 0 && day < c.date[i - 1])
            throw InputError(where + ": the date " + dateText(day) + " comes after " + dateText(c.date[i - 1]) + ": dates out of order");
        RawDay raw;
        // The physical bounds a file's values are held to (NaN is missing).
        const auto take = [&](const std::vector<double>& column, Element e, const char* label) {
            if (column.empty()) return;
            const double v = column[i];
            const bool outside = e == PRCP ? v < 0 || v > HIGHEST_PRECIPITATION / 10.0
                                           : v < LOWEST_TEMPERATURE / 10.0 || v > HIGHEST_TEMPERATURE / 10.0;
            if (outside)
                throw InputError(where + ", " + label + ": " + shortestRoundTrip(v) +
                                 (e == PRCP ? " mm is outside the physical bounds of daily precipitation, 0 to 2000 mm"
                                            : " °C is outside the physical bounds of temperature, -90 to +60 °C"));
            raw.has[e] = exactOf(v, raw.value[e], where, label);
        };
        take(c.tmean, TAVG, "tmean");
        take(c.tmax, TMAX, "tmax");
        take(c.tmin, TMIN, "tmin");
        take(c.prcp, PRCP, "prcp");
        b.add(day, raw);
    }
    return b.finish();
}

ClimateRecord recordOfYearFiles(const std::string& firstFile) {
    std::string PATHCLI, FILECLI;
    NOOF(firstFile, PATHCLI, FILECLI);
    const int first = climateFileYear(firstFile);
    const std::string area = FILECLI.substr(0, FILECLI.size() - 4);
    RecordBuilder b(firstFile, "per-year climate files", TENTHS);
    for (int y = first; y < first + 100; ++y) {
        const std::string path = y == first ? firstFile : PATHCLI + area + std::to_string(y) + ".cli";
        if (y != first && !std::filesystem::is_regular_file(path)) continue;
        const std::string content = readTextFile(path, CLIMATE_YEAR_TEXT);
        ARRAY366 prec, temp;
        const int days = modelYearLength(y);
        readDayColumns(content, path, days, prec, temp);
        for (int d = 1; d <= days; ++d) {
            if (isExtraModelDay(y, d)) continue;
            RawDay raw;
            // Tenths as written; the marker is no value.
            for (const auto& [value, e] : {std::pair{prec[d], PRCP}, std::pair{temp[d], TAVG}}) {
                if (value == MISSING_TENTHS) continue;
                raw.has[e] = exactOf(value, raw.value[e], "The climate file \"" + path + "\"", e == PRCP ? "precipitation" : "temperature");
            }
            b.add(modelDayNumber(y, d), raw);
        }
    }
    return b.finish();
}

}  // namespace arbolab
