#include "io/station/ghcn_by_year.hpp"

#include <algorithm>
#include <optional>

#include "io/calendar.hpp"
#include "io/csv_table.hpp"
#include "io/station/long_rows.hpp"
#include "io/station/record_builder.hpp"
#include "platform/errors.hpp"
#include "platform/number_text.hpp"

namespace arbolab {
namespace {

bool digits(std::string_view s) noexcept {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool capitalsOrDigits(std::string_view s) noexcept {
    return std::all_of(s.begin(), s.end(), [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
}

int number(std::string_view s) noexcept {
    int v = 0;
    for (char c : s) v = v * 10 + (c - '0');
    return v;
}

int elementOf(std::string_view code) noexcept {
    for (int e = 0; e < ELEMENTS; ++e)
        if (ELEMENT_NAMES[static_cast<std::size_t>(e)] == code) return e;
    return -1;
}

}  // namespace

bool looksLikeGhcnByYear(std::string_view line) noexcept {
    CsvFields f(',');
    if (!f.split(line, 3) || f.size() < 4) return false;
    const std::string_view id = trimmed(f[0]), date = trimmed(f[1]), element = trimmed(f[2]);
    return id.size() == 11 && capitalsOrDigits(id) && date.size() == 8 && digits(date) && element.size() == 4 &&
           capitalsOrDigits(element) && parseIntToken(trimmed(f[3])).has_value();
}

ClimateRecord readGhcnByYear(LineSource& lines, std::string_view firstLine, const std::string& name) {
    RecordBuilder b(name, "GHCN-Daily by-year CSV", TENTHS);
    b.record().reading = "columns ID,YYYYMMDD,ELEMENT,VALUE,MFLAG,QFLAG,SFLAG,TIME; tenths of °C and of mm";
    LongRows rows;
    CsvFields f(',');
    std::optional<std::string_view> line = firstLine;
    for (; line; line = lines.next()) {
        if (trimmed(*line).empty()) continue;
        const int n = lines.number();
        const auto where = [&] { return b.where(n); };
        if (!f.split(*line, 5) || f.size() < 4 || !looksLikeGhcnByYear(*line))
            throw InputError(where() + " is not a GHCN-Daily by-year line (ID,YYYYMMDD,ELEMENT,VALUE,MFLAG,QFLAG,SFLAG,TIME)");
        const std::string_view id = trimmed(f[0]), date = trimmed(f[1]);
        if (b.record().stationId.empty()) {
            b.record().station = b.record().stationId = std::string(id);
        } else if (id != b.record().stationId) {
            throw InputError(where() + ": a second station, " + std::string(id) + ", after " + b.record().stationId +
                             ": a record is one station's; keep its lines (those that begin \"" + b.record().stationId +
                             ",\") in a file of their own");
        }
        const int y = number(date.substr(0, 4)), m = number(date.substr(4, 2)), d = number(date.substr(6, 2));
        b.checkYear(y, n);
        if (!isValidDate(y, m, d)) throw InputError(invalidDay(where(), y, m, d));
        const int e = elementOf(trimmed(f[2]));
        if (e < 0) continue;  // snow, wind and the rest: not used by the model
        const std::string_view text = trimmed(f[3]);
        const std::int32_t v = *parseIntToken(text);
        if (v == -9999 || !trimmed(f[5]).empty()) continue;  // missing, or failed a quality check
        b.checkBounds(static_cast<Element>(e), exactUnits(v), n, ELEMENT_NAMES[static_cast<std::size_t>(e)], text);
        rows.add(dayNumber(y, m, d), static_cast<Element>(e), exactUnits(v));
    }
    rows.finishInto(b);
    return b.finish();
}

}  // namespace arbolab
