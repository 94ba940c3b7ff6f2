#include "io/station/ghcn_dly.hpp"

#include <optional>

#include "io/calendar.hpp"
#include "io/csv_table.hpp"
#include "io/station/record_builder.hpp"
#include "platform/errors.hpp"
#include "platform/text_checks.hpp"
#include "platform/number_text.hpp"

namespace arbolab {
namespace {

bool digits(std::string_view s) noexcept {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

int number(std::string_view s) noexcept {
    int v = 0;
    for (char c : s) v = v * 10 + (c - '0');
    return v;
}

}  // namespace

bool looksLikeDly(std::string_view firstLine) noexcept {
    if (firstLine.size() < 21 || firstLine.find(',') != std::string_view::npos) return false;
    if (!digits(firstLine.substr(11, 4)) || !digits(firstLine.substr(15, 2))) return false;
    for (char c : firstLine.substr(17, 4))
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

namespace {

int elementOf(std::string_view name) noexcept {
    for (int e = 0; e < ELEMENTS; ++e)
        if (ELEMENT_NAMES[static_cast<std::size_t>(e)] == name) return e;
    return -1;
}

}  // namespace

// GHCN-Daily .dly: one line per station, month and element; 31 day groups of
// a 5-column value and three flags from column 22 on. A month's elements
// come one after another, so its days are complete only at the next month.
ClimateRecord readGhcnDly(LineSource& lines, std::string_view firstLine, const std::string& name) {
    std::optional<std::string_view> line = firstLine;
    RecordBuilder b(name, "GHCN-Daily .dly file", TENTHS);
    int lastMonth = -1;            // year * 12 + month of the line before
    std::array<bool, ELEMENTS> seen{};
    std::array<RawDay, 32> month{};  // by day of the month, 1..31
    int monthYear = 0, monthNumber = 0;
    auto flush = [&] {
        for (int d = 1; d <= 31; ++d) {
            const RawDay& raw = month[static_cast<std::size_t>(d)];
            if (raw.has[TMAX] || raw.has[TMIN] || raw.has[TAVG] || raw.has[PRCP]) b.add(dayNumber(monthYear, monthNumber, d), raw);
        }
        month = {};
    };
    for (; line; line = lines.next()) {
        if (trimmed(*line).empty()) continue;
        const auto where = [&] { return b.where(lines.number()); };
        if (!looksLikeDly(*line))
            throw InputError(where() + " is not a GHCN-Daily line (station, year, month, element)");
        const int year = number(line->substr(11, 4)), monthOfLine = number(line->substr(15, 2));
        b.checkYear(year, lines.number());
        if (monthOfLine < 1 || monthOfLine > 12)
            throw InputError(where() + ": month " + std::to_string(monthOfLine) + " does not exist");
        const int key = year * 12 + monthOfLine;
        if (key < lastMonth) throw InputError(where() + ": the months are out of order");
        if (key != lastMonth) {
            flush();
            seen = {};
            monthYear = year;
            monthNumber = monthOfLine;
        }
        lastMonth = key;
        if (b.record().stationId.empty()) b.record().station = b.record().stationId = std::string(trimmed(line->substr(0, 11)));
        const int e = elementOf(line->substr(17, 4));
        if (e < 0) continue;  // snow, wind and the rest: not used by the model
        if (seen[static_cast<std::size_t>(e)])
            throw InputError(where() + ": " + std::string(ELEMENT_NAMES[static_cast<std::size_t>(e)]) + " of " +
                             std::to_string(year) + "-" + std::to_string(monthOfLine) + " is repeated");
        seen[static_cast<std::size_t>(e)] = true;
        if (line->size() < 21 + 30 * 8 + 5)
            throw InputError(where() + " is cut short: a GHCN-Daily line has 31 day groups");
        for (int d = 1; d <= 31; ++d) {
            const std::string_view field = trimmed(line->substr(21 + static_cast<std::size_t>(d - 1) * 8, 5));
            const char qflag = 21 + (d - 1) * 8 + 6 < static_cast<int>(line->size())
                                   ? (*line)[21 + static_cast<std::size_t>(d - 1) * 8 + 6] : ' ';
            const std::optional<std::int32_t> v = parseIntToken(field);
            if (!v) throw InputError(where() + ": " + quotedValue(field) + " is not a value of day " + std::to_string(d));
            if (*v == -9999) continue;
            if (!isValidDate(year, monthOfLine, d)) throw InputError(invalidDay(where(), year, monthOfLine, d));
            if (qflag != ' ') continue;  // failed a quality check
            b.checkBounds(static_cast<Element>(e), exactUnits(*v), lines.number(),
                          std::string(ELEMENT_NAMES[static_cast<std::size_t>(e)]) + " of day " + std::to_string(d), field);
            RawDay& day = month[static_cast<std::size_t>(d)];
            day.value[static_cast<std::size_t>(e)] = exactUnits(*v);
            day.has[static_cast<std::size_t>(e)] = true;
        }
    }
    flush();
    return b.finish();
}

}  // namespace arbolab
