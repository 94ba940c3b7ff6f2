#include "run/other_chronologies.hpp"

#include <algorithm>

#include "platform/errors.hpp"
#include "platform/file_io.hpp"
#include "platform/text_cursor.hpp"
#include "run/site_inputs.hpp"

namespace arbolab {

OtherChronology loadOtherChronology(const std::string& path, const SiteOptions& options) {
    SiteOptions first = options;
    first.chronologySeries.clear();
    const LoadedChronology loaded = loadChronology(path, first);
    OtherChronology out;
    out.path = path;
    if (!loaded.yearIndex) {
        out.series = loaded.series.name;
        out.years = loaded.series.years;
        out.index = loaded.series.index;
        return out;
    }
    // "year index" lines, read as a run reads them.
    out.series = "index";
    const std::string content = readWholeFile(path);
    TextCursor cursor(content);
    while (!cursor.onlyBlankLeft()) {
        const std::optional<std::int32_t> y = cursor.nextInt(path);
        const std::optional<double> v = cursor.nextReal(path);
        if (!y || !v) throw ConversionError("The chronology file \"" + path + "\" ends inside an entry");
        cursor.skipLine();
        out.years.push_back(*y);
        out.index.push_back(*v);
    }
    return out;
}

void checkOverlap(const OtherChronology& c, int first, int last) {
    for (const int y : c.years)
        if (y >= first && y <= last) return;
    throw InputError("The chronology \"" + c.path + "\" does not overlap the period " + std::to_string(first) + " to " +
                     std::to_string(last) +
                     (c.years.empty() ? std::string(": it holds no year")
                                      : ": it covers " + std::to_string(c.years.front()) + " to " + std::to_string(c.years.back())) +
                     ", and every chronology must hold each year of the period");
}

std::vector<double> alignedChronology(const OtherChronology& c, const INTEGER100& years, int n) {
    std::vector<double> out(static_cast<std::size_t>(n) + 1, 0);
    const std::string period = std::to_string(years[1]) + " to " + std::to_string(years[n]);
    for (int i = 1; i <= n; ++i) {
        const auto at = std::find(c.years.begin(), c.years.end(), years[i]);
        if (at == c.years.end()) {
            checkOverlap(c, years[1], years[n]);
            throw InputError("The chronology \"" + c.path + "\" has no value for " + std::to_string(years[i]) +
                             ", a year of the period " + period + ": every chronology must hold each year of the period");
        }
        out[static_cast<std::size_t>(i)] = c.index[static_cast<std::size_t>(at - c.years.begin())];
    }
    return out;
}

}  // namespace arbolab
