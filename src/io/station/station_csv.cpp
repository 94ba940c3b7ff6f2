#include "io/station/station_csv.hpp"

#include <algorithm>

#include "io/calendar.hpp"
#include "io/csv_table.hpp"
#include "platform/errors.hpp"
#include "platform/number_text.hpp"

namespace arbolab {
namespace {

bool parseDate(std::string_view s, int& y, int& m, int& d) noexcept {
    s = trimmed(s);
    std::string_view ys, ms, ds;
    if (s.size() == 10 && s[4] == '-' && s[7] == '-') {
        ys = s.substr(0, 4), ms = s.substr(5, 2), ds = s.substr(8, 2);
    } else if (s.size() == 8) {
        ys = s.substr(0, 4), ms = s.substr(4, 2), ds = s.substr(6, 2);
    } else {
        return false;
    }
    for (const std::string_view part : {ys, ms, ds})
        for (const char c : part)
            if (c < '0' || c > '9') return false;
    const auto value = [](std::string_view digits) {
        int v = 0;
        for (const char c : digits) v = v * 10 + (c - '0');
        return v;
    };
    y = value(ys), m = value(ms), d = value(ds);
    return true;
}

// Attributes are "measurement,quality,source,time": a quality flag marks a
// value that failed a check.
bool failedCheck(std::string_view attributes) noexcept {
    std::size_t k = 0;
    while (k < attributes.size() && attributes[k] != ',') ++k;
    for (++k; k < attributes.size() && attributes[k] != ','; ++k)
        if (attributes[k] != ' ' && attributes[k] != '\t') return true;
    return false;
}

}  // namespace

// The CSV forms: a header, then one line per day in date order.
ClimateRecord readStationCsv(LineSource& lines, const std::vector<std::string>& header, const std::string& name,
                             const CsvForm& form) {
    RecordBuilder b(name, std::string(form.kind), *form.scale);
    const int dateCol = columnOf(header, form.dateColumn);
    const int latCol = columnOf(header, "latitude");
    const int idCol = columnOf(header, "station");
    int nameCol = columnOf(header, "name");
    if (nameCol < 0) nameCol = idCol;
    std::array<int, ELEMENTS> col{}, flagCol{};
    for (int e = 0; e < ELEMENTS; ++e) {
        const std::string_view c = form.columns[static_cast<std::size_t>(e)];
        col[static_cast<std::size_t>(e)] = c.empty() ? -1 : columnOf(header, c);
        flagCol[static_cast<std::size_t>(e)] = c.empty() ? -1 : columnOf(header, std::string(c) + "_ATTRIBUTES");
    }
    if (dateCol < 0 || col[PRCP] < 0 || (col[TAVG] < 0 && (col[TMAX] < 0 || col[TMIN] < 0))) {
        const auto c = [&](int e) { return std::string(form.columns[static_cast<std::size_t>(e)]); };
        throw InputError("The climate file \"" + name + "\" (" + std::string(form.kind) + ") needs the columns " +
                         std::string(form.dateColumn) + ", " + c(PRCP) + " and " + c(TAVG) + " or both " + c(TMAX) +
                         " and " + c(TMIN));
    }
    int lastCol = std::max({dateCol, latCol, nameCol, idCol});
    for (int e = 0; e < ELEMENTS; ++e)
        lastCol = std::max({lastCol, col[static_cast<std::size_t>(e)], flagCol[static_cast<std::size_t>(e)]});
    int lastDay = 0;
    bool any = false;
    CsvFields f;
    while (std::optional<std::string_view> line = lines.next()) {
        if (trimmed(*line).empty()) continue;
        const auto where = [&] { return b.where(lines.number()); };
        if (!f.split(*line, static_cast<std::size_t>(lastCol))) throw InputError(where() + ": a quoted field is not closed");
        auto field = [&](int c) { return c >= 0 ? f[static_cast<std::size_t>(c)] : std::string_view(); };
        int y = 0, m = 0, d = 0;
        if (!parseDate(field(dateCol), y, m, d))
            throw InputError(where() + ": \"" + std::string(field(dateCol)) + "\" is not a date (YYYY-MM-DD or YYYYMMDD)");
        if (!isValidDate(y, m, d)) throw InputError(invalidDay(where(), y, m, d));
        const int day = dayNumber(y, m, d);
        if (any && day == lastDay) throw InputError(where() + ": the date " + dateText(day) + " is repeated");
        if (any && day < lastDay) throw InputError(where() + ": the date " + dateText(day) + " comes after " + dateText(lastDay) + ": dates out of order");
        any = true;
        lastDay = day;
        if (!b.record().latitude && latCol >= 0) b.record().latitude = parseRealToken(trimmed(field(latCol)));
        if (b.record().station.empty() && nameCol >= 0) b.record().station = std::string(field(nameCol));
        if (b.record().stationId.empty() && idCol >= 0) b.record().stationId = std::string(field(idCol));
        RawDay raw;
        for (int e = 0; e < ELEMENTS; ++e) {
            const std::string_view text = field(col[static_cast<std::size_t>(e)]);  // trimmed by the splitter
            if (text.empty()) continue;
            const std::optional<std::int64_t> v = parseMillionths(text);
            if (!v)
                throw InputError(where() + ": \"" + std::string(text) + "\" in column " +
                                 std::string(form.columns[static_cast<std::size_t>(e)]) + " is not a number");
            if (form.scale == &TENTHS && *v == -9999'000'000) continue;
            if (failedCheck(field(flagCol[static_cast<std::size_t>(e)]))) continue;
            raw.value[static_cast<std::size_t>(e)] = *v;
            raw.has[static_cast<std::size_t>(e)] = true;
        }
        b.add(day, raw);
    }
    return b.finish();
}

}  // namespace arbolab
