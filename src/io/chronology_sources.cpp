#include "io/chronology_sources.hpp"

#include <limits>
#include <map>
#include <optional>

#include "io/csv_table.hpp"
#include "io/tucson_rwl.hpp"
#include "platform/errors.hpp"
#include "platform/number_text.hpp"
#include "platform/text_cursor.hpp"

namespace arbolab {
namespace {

// A whole number in fixed columns [from, from + width), blanks around it
// allowed; nullopt when the columns are blank, absent or not a number.
std::optional<int> columnInt(std::string_view line, std::size_t from, std::size_t width) {
    if (from >= line.size()) return std::nullopt;
    const std::string_view field = trimmed(line.substr(from, width));
    if (field.empty()) return std::nullopt;
    return parseIntToken(field);
}

std::string lineWhere(const std::string& name, int line) {
    return "The chronology file \"" + name + "\", line " + std::to_string(line);
}

// A Tucson chronology decade line: site id in columns 1-6, the first year of
// the line in 7-10, then ten groups of a 4-column index x 1000 and a
// 3-column sample depth.
struct CrnLine {
    std::string id;
    int year = 0;
    int index[10]{}, depth[10]{};
};
constexpr int CRN_NO_VALUE = 9990;

// nullopt when the line is not a decade line at all (a header line).
std::optional<CrnLine> crnLine(std::string_view line) {
    const std::optional<int> year = columnInt(line, 6, 4);
    if (!year || line.size() < 10 + 7) return std::nullopt;
    CrnLine out;
    out.id = std::string(trimmed(line.substr(0, 6)));
    out.year = *year;
    for (std::size_t k = 0; k < 10; ++k) {
        const std::size_t at = 10 + 7 * k;
        const std::optional<int> index = columnInt(line, at, 4);
        if (!index) return k == 0 ? std::nullopt : std::optional<CrnLine>(out);  // cut short: caught by the caller
        out.index[k] = *index;
        out.depth[k] = columnInt(line, at + 4, 3).value_or(0);
    }
    return out;
}

bool crnComplete(std::string_view line) { return trimmed(line).size() >= 10 + 7 * 9 + 4 && columnInt(line, 73, 4).has_value(); }

bool classicLine(std::string_view line) {
    TextCursor cursor(line);
    const std::optional<std::string_view> year = cursor.nextToken();
    return year && parseIntToken(*year);
}

// "year index [text]": what a year-index line requires; `decimal` tells
// whether the index is written with a decimal point.
bool yearIndexLine(std::string_view line, int& year, bool& decimal) {
    TextCursor cursor(line);
    const std::optional<std::string_view> y = cursor.nextToken();
    const std::optional<std::string_view> v = cursor.nextToken();
    if (!y || !v) return false;
    const std::optional<int> parsedYear = parseIntToken(*y);
    if (!parsedYear || !parseRealToken(*v)) return false;
    year = *parsedYear;
    decimal = v->find('.') != std::string_view::npos;
    return true;
}

// A CSV header and a first row whose first field is a year-like number:
// a header with commas alone may be a Tucson header line that has one.
bool csvStart(std::string_view header, std::string_view row) {
    if (header.find(',') == std::string_view::npos || row.find(',') == std::string_view::npos) return false;
    return parseRealToken(trimmed(row.substr(0, row.find(',')))).has_value();
}

}  // namespace

std::vector<ChronologySeries> parseTucsonCrn(std::string_view content, const std::string& name) {
    std::vector<ChronologySeries> out;
    TucsonLines lines(content);
    bool newBlock = true;
    int headerLines = 0, lastYear = 0;
    std::string lastId;
    while (std::optional<std::string_view> line = lines.next()) {
        if (trimmed(*line).empty() || trimmed(*line).front() == '#') continue;
        const std::string where = lineWhere(name, lines.number());
        const std::optional<CrnLine> decade = crnLine(*line);
        if (!decade) {
            if (++headerLines > 3) throw InputError(where + " is not a Tucson chronology decade line");
            newBlock = true;
            continue;
        }
        if (!crnComplete(*line)) throw InputError(where + " is cut short: a decade line has ten index and depth groups");
        headerLines = 0;
        if (newBlock || decade->year <= lastYear || decade->id != lastId) {
            out.push_back({});
            out.back().name = decade->id.empty() ? "chronology " + std::to_string(out.size()) : decade->id;
        }
        newBlock = false;
        lastYear = decade->year;
        lastId = decade->id;
        ChronologySeries& s = out.back();
        // The first line may start mid-decade: its groups run to the decade's end.
        const int decadeEnd = decade->year - ((decade->year % 10) + 10) % 10 + 9;
        for (int k = 0; k < 10 && decade->year + k <= decadeEnd; ++k) {
            if (decade->index[k] == CRN_NO_VALUE) continue;
            const int y = decade->year + k;
            if (!s.years.empty() && y <= s.years.back())
                throw InputError(where + ": the year " + std::to_string(y) + " comes again or out of order");
            s.years.push_back(y);
            s.index.push_back(decade->index[k] / 1000.0);
            s.depth.push_back(decade->depth[k]);
        }
    }
    std::erase_if(out, [](const ChronologySeries& s) { return s.years.empty(); });
    if (out.empty()) throw InputError("The chronology file \"" + name + "\" holds no chronology value");
    for (std::size_t i = 0; i < out.size(); ++i)
        if (out.size() > 1 && out[i].name == out[0].name && i > 0) out[i].name += " (" + std::to_string(i + 1) + ")";
    return out;
}

std::vector<ChronologySeries> parseChronologyCsv(std::string_view content, const std::string& name) {
    LineReader lines(content);
    const std::optional<std::string_view> first = lines.next();
    if (!first) throw InputError("The chronology file \"" + name + "\" is empty");
    const std::vector<std::string> header = splitCsvLine(*first, lineWhere(name, 1));
    int yearCol = columnOf(header, "year");
    if (yearCol < 0) yearCol = 0;
    std::vector<ChronologySeries> out;
    std::vector<int> columns;
    for (int c = 0; c < static_cast<int>(header.size()); ++c) {
        if (c == yearCol) continue;
        columns.push_back(c);
        out.push_back({});
        out.back().name = header[static_cast<std::size_t>(c)];
    }
    if (out.empty()) throw InputError("The chronology file \"" + name + "\" has a year column but no index column");
    while (std::optional<std::string_view> line = lines.next()) {
        if (trimmed(*line).empty()) continue;
        const std::string where = lineWhere(name, lines.number());
        const std::vector<std::string> f = splitCsvLine(*line, where);
        const std::optional<int> year = parseIntToken(yearCol < static_cast<int>(f.size()) ? trimmed(f[static_cast<std::size_t>(yearCol)]) : "");
        if (!year) throw InputError(where + ": the year column holds no year");
        for (std::size_t k = 0; k < columns.size(); ++k) {
            const std::size_t c = static_cast<std::size_t>(columns[k]);
            const std::string_view text = c < f.size() ? trimmed(f[c]) : std::string_view();
            if (text.empty() || text == "NA") continue;
            const std::optional<double> v = parseRealToken(text);
            if (!v) throw InputError(where + ": \"" + std::string(text) + "\" in column " + out[k].name + " is not a number");
            if (!out[k].years.empty() && *year <= out[k].years.back())
                throw InputError(where + ": the year " + std::to_string(*year) + " comes again or out of order");
            out[k].years.push_back(*year);
            out[k].index.push_back(*v);
        }
    }
    return out;
}

ChronologyKind chronologyKindOf(std::string_view content, const std::string& name) {
    // Each form by what it requires, over the first lines that are not blank.
    constexpr int LOOKED_AT = 40;
    TucsonLines lines(content);
    std::vector<std::string_view> first;
    while (static_cast<int>(first.size()) < LOOKED_AT) {
        const std::optional<std::string_view> line = lines.next();
        if (!line) break;
        if (!trimmed(*line).empty()) first.push_back(*line);
    }
    if (first.empty()) return ChronologyKind::YearIndex;  // the year-index reader says what is wrong

    // Year-index lines: every line a year and a number, the years rising.
    // Ring widths with numeric ids repeat their "year" (the id) line after
    // line, and widths are whole numbers where indices have decimals.
    bool yearIndex = true, decimals = false, rising = true, rwlToo = false;
    int lastYear = 0;
    for (std::size_t i = 0; i < first.size() && yearIndex; ++i) {
        int year = 0;
        bool decimal = false;
        yearIndex = yearIndexLine(first[i], year, decimal);
        decimals = decimals || decimal;
        rising = rising && (i == 0 || year > lastYear);
        rwlToo = rwlToo || isTucsonRwlDataLine(first[i]);
        lastYear = year;
    }
    if (yearIndex && rising && (decimals || !rwlToo)) return ChronologyKind::YearIndex;

    if (first.size() >= 2 && csvStart(first[0], first[1])) return ChronologyKind::Csv;
    for (std::string_view line : first) {
        if (crnLine(line) && crnComplete(line)) return ChronologyKind::TucsonCrn;
        if (isTucsonRwlDataLine(line)) return ChronologyKind::TucsonRwl;
    }
    if (first.size() == 1 && first[0].find(',') != std::string_view::npos) return ChronologyKind::Csv;
    if (classicLine(first[0])) return ChronologyKind::YearIndex;  // its reader names the faulty line
    throw InputError("The chronology file \"" + name +
                     "\" is none of the forms Arbolab reads: year-index lines, a Tucson .crn chronology, "
                     "a Tucson .rwl ring-width file, or a CSV with a year column and index columns");
}

std::string yearIndexText(const ChronologySeries& series, bool withDepth) {
    std::string out;
    out.reserve(series.years.size() * 20);
    const bool depth = withDepth && series.depth.size() == series.years.size();
    for (std::size_t i = 0; i < series.years.size(); ++i) {
        appendInt(out, series.years[i], 4);
        out += ' ';
        out += shortestRoundTrip(series.index[i]);
        if (depth) {
            out += ' ';
            out += std::to_string(series.depth[i]);
        }
        out += "\r\n";
    }
    return out;
}

}  // namespace arbolab
