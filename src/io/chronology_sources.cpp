#include "io/chronology_sources.hpp"

#include <limits>
#include <map>
#include <optional>

#include "io/csv_table.hpp"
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

// A Tucson ring-width line: series id in columns 1-8, the year of its first
// value in 9-12, then the values, whitespace-separated.
struct RwlLine {
    std::string id;
    int year = 0;
    std::vector<int> values;
};

std::optional<RwlLine> rwlLine(std::string_view line) {
    if (line.size() < 13) return std::nullopt;
    const std::optional<int> year = columnInt(line, 8, 4);
    if (!year) return std::nullopt;
    RwlLine out;
    out.id = std::string(trimmed(line.substr(0, 8)));
    out.year = *year;
    TextCursor cursor(line.substr(12));
    while (std::optional<std::string_view> token = cursor.nextToken()) {
        const std::optional<int> v = parseIntToken(*token);
        if (!v) return std::nullopt;
        out.values.push_back(*v);
    }
    if (out.id.empty() || out.values.empty()) return std::nullopt;
    return out;
}

bool classicLine(std::string_view line) {
    TextCursor cursor(line);
    const std::optional<std::string_view> year = cursor.nextToken();
    return year && parseIntToken(*year);
}

}  // namespace

std::vector<ChronologySeries> parseTucsonCrn(std::string_view content, const std::string& name) {
    std::vector<ChronologySeries> out;
    LineReader lines(content);
    bool newBlock = true;
    int headerLines = 0, lastYear = 0;
    std::string lastId;
    while (std::optional<std::string_view> line = lines.next()) {
        if (trimmed(*line).empty()) continue;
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

std::vector<RingWidthSeries> parseTucsonRwl(std::string_view content, const std::string& name) {
    struct Building {
        RingWidthSeries series;
        std::vector<int> raw;
        int scale = 0;  // 100 or 1000 once the end marker is read
    };
    std::vector<Building> built;
    std::map<std::string, std::size_t> byId;
    LineReader lines(content);
    bool dataStarted = false;
    int headerLines = 0;
    while (std::optional<std::string_view> line = lines.next()) {
        if (trimmed(*line).empty()) continue;
        const std::string where = lineWhere(name, lines.number());
        const std::optional<RwlLine> l = rwlLine(*line);
        if (!l) {
            if (dataStarted || ++headerLines > 4) throw InputError(where + " is not a ring-width line (series id, year, widths)");
            continue;
        }
        dataStarted = true;
        auto [it, added] = byId.try_emplace(l->id, built.size());
        if (added) {
            built.push_back({});
            built.back().series.id = l->id;
            built.back().series.firstYear = l->year;
        }
        Building& b = built[it->second];
        if (b.scale) throw InputError(where + ": the series " + l->id + " goes on after its end marker");
        if (l->year != b.series.firstYear + static_cast<int>(b.raw.size()))
            throw InputError(where + ": the series " + l->id + " jumps to " + std::to_string(l->year) + " where " +
                             std::to_string(b.series.firstYear + static_cast<int>(b.raw.size())) + " comes next");
        for (int v : l->values) {
            if (v == 999 || v == -9999) {
                b.scale = v == 999 ? 100 : 1000;
                break;
            }
            b.raw.push_back(v);  // a negative width marks a ring not measured
        }
    }
    std::vector<RingWidthSeries> out;
    for (Building& b : built) {
        if (!b.scale)
            throw InputError("The ring-width file \"" + name + "\": the series " + b.series.id +
                             " has no end marker (999 or -9999); the file may be cut short");
        for (int v : b.raw)
            b.series.widths.push_back(v < 0 ? std::numeric_limits<double>::quiet_NaN() : static_cast<double>(v) / b.scale);
        if (!b.series.widths.empty()) out.push_back(std::move(b.series));
    }
    if (out.empty()) throw InputError("The ring-width file \"" + name + "\" holds no series");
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
    LineReader lines(content);
    std::optional<std::string_view> first;
    // Tucson files may open with up to three header lines.
    for (int looked = 0; looked < 5;) {
        const std::optional<std::string_view> line = lines.next();
        if (!line) break;
        if (trimmed(*line).empty()) continue;
        if (!first) {
            first = line;
            if (line->find(',') != std::string_view::npos) return ChronologyKind::Csv;
        }
        if (crnLine(*line) && crnComplete(*line)) return ChronologyKind::TucsonCrn;
        if (rwlLine(*line)) return ChronologyKind::TucsonRwl;
        ++looked;
    }
    // Year-index lines, or nothing: the year-index reader says what is wrong.
    if (!first || classicLine(*first)) return ChronologyKind::YearIndex;
    throw InputError("The chronology file \"" + name +
                     "\" is none of the forms Arbolab reads: year-index lines, a Tucson .crn chronology, "
                     "a Tucson .rwl ring-width file, or a CSV with a year column and index columns");
}

std::string yearIndexText(const ChronologySeries& series) {
    std::string out;
    out.reserve(series.years.size() * 16);
    for (std::size_t i = 0; i < series.years.size(); ++i) {
        appendInt(out, series.years[i], 4);
        out += ' ';
        out += shortestRoundTrip(series.index[i]);
        out += "\r\n";
    }
    return out;
}

}  // namespace arbolab
