#include "io/station/station_csv.hpp"

#include <algorithm>

#include "io/calendar.hpp"
#include "io/csv_table.hpp"
#include "io/station/long_rows.hpp"
#include "platform/errors.hpp"
#include "platform/text_checks.hpp"
#include "platform/number_text.hpp"

namespace arbolab {
namespace {

// The keys of --climate-columns, the element each names (ELEMENTS for the date's).
struct ColumnKey {
    std::string_view key;
    int element;
    std::string ClimateColumns::* dateField;
};
constexpr ColumnKey KEYS[] = {
    {"date", ELEMENTS, &ClimateColumns::date}, {"year", ELEMENTS, &ClimateColumns::year},
    {"month", ELEMENTS, &ClimateColumns::month}, {"day", ELEMENTS, &ClimateColumns::day},
    {"tmax", TMAX, nullptr}, {"tmin", TMIN, nullptr}, {"tmean", TAVG, nullptr}, {"prcp", PRCP, nullptr},
    {"variable", ELEMENTS, &ClimateColumns::variable}, {"value", ELEMENTS, &ClimateColumns::value},
};

std::string& fieldOf(ClimateColumns& c, const ColumnKey& k) {
    return k.dateField ? c.*k.dateField : c.element[static_cast<std::size_t>(k.element)];
}
const std::string& fieldOf(const ClimateColumns& c, const ColumnKey& k) {
    return k.dateField ? c.*k.dateField : c.element[static_cast<std::size_t>(k.element)];
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& ch : out)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return out;
}

std::string separatorName(char separator) {
    return separator == ';' ? "semicolons" : separator == '\t' ? "tabs" : "commas";
}

// The header as the file has it, each name as a message quotes a value,
// cut where it grows long.
std::string headerText(const std::vector<std::string>& header, char separator) {
    std::string text;
    for (std::size_t i = 0; i < header.size(); ++i) {
        if (i) text += separator == '\t' ? std::string(" ") : std::string(1, separator);
        const std::string shown = quotedValue(header[i]);
        text += shown.substr(1, shown.rfind('"') - 1) + shown.substr(shown.rfind('"') + 1);
        if (text.size() > 400) return text + " ...";
    }
    return text;
}

constexpr const char* HOW_TO_NAME =
    ". Name the columns with --climate-columns (in the windows, the \"Climate columns\" field), for example "
    "date=NAME,tmax=NAME,tmin=NAME,prcp=NAME (tmean=NAME for a daily mean; year=NAME,month=NAME,day=NAME for a "
    "date in three columns), and say --climate-units standard for °F and inches";

std::string unitsRequired(const std::string& name) {
    return "The climate file \"" + name +
           "\" is a NOAA Climate Data Online daily CSV, whose units are chosen at download and not written "
           "in the file: say which with --climate-units metric (°C, mm) or --climate-units standard (°F, inches) "
           "(in the windows, \"Climate units of a CSV file\")";
}

ClimateColumns noaaColumns() {
    ClimateColumns c;
    c.date = "DATE";
    for (int e = 0; e < ELEMENTS; ++e) c.element[static_cast<std::size_t>(e)] = std::string(ELEMENT_NAMES[static_cast<std::size_t>(e)]);
    return c;
}

bool digits(std::string_view s) noexcept {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int number(std::string_view digitText) noexcept {
    int v = 0;
    for (const char c : digitText) v = v * 10 + (c - '0');
    return v;
}

// YYYY-MM-DD, YYYY/MM/DD or YYYYMMDD, a time after it ignored.
bool parseDate(std::string_view s, int& y, int& m, int& d) noexcept {
    s = trimmed(s);
    std::size_t length = 0;
    std::string_view ys, ms, ds;
    if (s.size() >= 10 && (s[4] == '-' || s[4] == '/') && s[7] == s[4]) {
        ys = s.substr(0, 4), ms = s.substr(5, 2), ds = s.substr(8, 2), length = 10;
    } else if (s.size() >= 8) {
        ys = s.substr(0, 4), ms = s.substr(4, 2), ds = s.substr(6, 2), length = 8;
    } else {
        return false;
    }
    if (s.size() > length && s[length] != 'T' && s[length] != ' ') return false;
    if (!digits(ys) || !digits(ms) || !digits(ds)) return false;
    y = number(ys), m = number(ms), d = number(ds);
    return true;
}

// Markers of a missing value, in any case; -9999 is told by its value.
bool missingMarker(std::string_view t) noexcept {
    if (t.size() > 3) return false;
    char low[3] = {};
    for (std::size_t k = 0; k < t.size(); ++k) low[k] = t[k] >= 'A' && t[k] <= 'Z' ? static_cast<char>(t[k] - 'A' + 'a') : t[k];
    const std::string_view l(low, t.size());
    return l.empty() || l == "na" || l == "nan" || l == "-" || l == "m";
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

// The columns a form reads, as "key=NAME" for the user to see (and to
// adapt into --climate-columns), with the units.
std::string readingText(const CsvForm& f) {
    std::string text = "columns ";
    auto add = [&](std::string_view key, const std::string& column) {
        if (column.empty()) return;
        if (text.size() > 8) text += ",";
        text += std::string(key) + "=" + column;
    };
    for (const ColumnKey& k : KEYS)
        if (!f.longForm || k.element == ELEMENTS) add(k.key, fieldOf(f.columns, k));
    if (f.longForm) {
        text += "; variables ";
        for (const ColumnKey& k : KEYS)
            if (k.element < ELEMENTS)
                text += std::string(k.key) + "=" + f.columns.element[static_cast<std::size_t>(k.element)] + (k.element == PRCP ? "" : ",");
    }
    if (f.scale == &TENTHS) return text + "; tenths of °C and of mm";
    if (f.scale == &STANDARD) return text + "; °F and inches";
    return text + (f.unitsAssumed ? "; °C and mm (for °F and inches say --climate-units standard)" : "; °C and mm");
}

}  // namespace

bool ClimateColumns::empty() const noexcept {
    return date.empty() && year.empty() && month.empty() && day.empty() && variable.empty() && value.empty() &&
           std::all_of(element.begin(), element.end(), [](const std::string& s) { return s.empty(); });
}

ClimateColumns parseClimateColumns(std::string_view text) {
    ClimateColumns c;
    const std::string option = "--climate-columns " + quotedValue(text);
    std::size_t at = 0;
    while (at <= text.size() && !trimmed(text).empty()) {
        std::size_t comma = text.find(',', at);
        if (comma == std::string_view::npos) comma = text.size();
        const std::string_view item = trimmed(text.substr(at, comma - at));
        at = comma + 1;
        if (item.empty()) continue;
        const std::size_t eq = item.find('=');
        const std::string key = lower(trimmed(item.substr(0, eq)));
        const ColumnKey* k = nullptr;
        for (const ColumnKey& candidate : KEYS)
            if (candidate.key == key) k = &candidate;
        if (!k)
            throw InputError(option + ": " + quotedValue(key) + " is no column Arbolab reads; the keys are " +
                             std::string(CLIMATE_COLUMN_KEYS) + ", each as KEY=NAME");
        const std::string_view column = eq == std::string_view::npos ? std::string_view() : trimmed(item.substr(eq + 1));
        if (column.empty()) throw InputError(option + ": " + key + " names no column; write " + key + "=NAME");
        std::string& slot = fieldOf(c, *k);
        if (!slot.empty()) throw InputError(option + ": " + key + " is named twice");
        slot = std::string(column);
    }
    const int dateParts = !c.year.empty() + !c.month.empty() + !c.day.empty();
    if (!c.date.empty() && dateParts > 0)
        throw InputError(option + ": the date is either one column (date=NAME) or three (year, month and day), not both");
    if (dateParts > 0 && dateParts < 3)
        throw InputError(option + ": a date in three columns needs all of year, month and day");
    return c;
}

char csvSeparatorOf(std::string_view header) noexcept {
    int count[3] = {0, 0, 0};
    bool quoted = false;
    for (const char c : header) {
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        count[0] += c == ',';
        count[1] += c == ';';
        count[2] += c == '\t';
    }
    if (count[1] > count[0] && count[1] >= count[2]) return ';';
    if (count[2] > count[0] && count[2] > count[1]) return '\t';
    return ',';
}

CsvForm csvFormOf(const std::vector<std::string>& header, char separator, const ClimateColumns& named,
                  ClimateUnits units, const std::string& name) {
    const auto col = [&](std::string_view n) { return columnOf(header, n); };
    const auto asInFile = [&](std::string_view n) { return std::string(trimmed(header[static_cast<std::size_t>(col(n))])); };
    if (named.empty()) {
        if (separator == ',' && col("station") == 0 && col("date") == 1) {
            if (units == ClimateUnits::Standard)
                throw InputError("The climate file \"" + name +
                                 "\" is a GHCN-Daily station CSV, which holds tenths of °C and of mm by its form: "
                                 "--climate-units standard does not apply to it");
            return {"GHCN-Daily station CSV", separator, noaaColumns(), &TENTHS, false};
        }
        if (col("station") >= 0 && col("date") >= 0) {
            if (units == ClimateUnits::Unstated) throw InputError(unitsRequired(name));
            return {"NOAA Climate Data Online daily CSV", separator, noaaColumns(),
                    units == ClimateUnits::Metric ? &METRIC : &STANDARD, false};
        }
    }

    CsvForm f;
    // One row per date and variable: named so, or columns variable (or
    // element) and value where no column holds an element of its own.
    const bool wideColumns = col("tmax") >= 0 || col("tmin") >= 0 || col("tmean") >= 0 || col("tavg") >= 0 || col("prcp") >= 0;
    f.longForm = !named.variable.empty() || !named.value.empty() ||
                 (!wideColumns && (col("variable") >= 0 || col("element") >= 0) && col("value") >= 0);
    f.kind = f.longForm ? (named.empty() ? "long-format climate CSV" : "long-format climate CSV with named columns")
                        : (named.empty() ? "plain climate CSV" : "climate CSV with named columns");
    f.separator = separator;
    f.scale = units == ClimateUnits::Standard ? &STANDARD : &METRIC;
    f.unitsAssumed = units == ClimateUnits::Unstated;
    ClimateColumns& c = f.columns;
    // A column the user names must be there; the others are found by name.
    // In a long form an element names a variable's text, no column.
    for (const ColumnKey& k : KEYS) {
        const std::string& given = fieldOf(named, k);
        if (given.empty() || (f.longForm && k.element < ELEMENTS)) continue;
        if (col(given) < 0)
            throw InputError("The climate file \"" + name + "\" has no column " + quotedValue(given) + " (--climate-columns " +
                             std::string(k.key) + "=" + given + "). Its header, separated by " + separatorName(separator) +
                             ": " + headerText(header, separator));
        fieldOf(c, k) = asInFile(given);
    }
    const bool namedDate = !named.date.empty() || !named.year.empty();
    if (!namedDate) {
        if (col("date") >= 0) {
            c.date = asInFile("date");
        } else if (col("year") >= 0 && col("month") >= 0 && col("day") >= 0) {
            c.year = asInFile("year"), c.month = asInFile("month"), c.day = asInFile("day");
        }
    }
    if (f.longForm) {
        if (c.variable.empty()) {
            if (col("variable") >= 0) c.variable = asInFile("variable");
            else if (col("element") >= 0) c.variable = asInFile("element");
        }
        if (c.value.empty() && col("value") >= 0) c.value = asInFile("value");
        for (int e = 0; e < ELEMENTS; ++e) {
            const std::string& given = named.element[static_cast<std::size_t>(e)];
            c.element[static_cast<std::size_t>(e)] = given.empty() ? std::string(ELEMENT_NAMES[static_cast<std::size_t>(e)]) : given;
        }
        std::vector<std::string> lacking;
        if (c.date.empty() && c.year.empty()) lacking.push_back("no date column (date, or year, month and day)");
        if (c.variable.empty()) lacking.push_back("no variable column (variable or element)");
        if (c.value.empty()) lacking.push_back("no value column (value)");
        if (!lacking.empty()) {
            std::string said = "The climate file \"" + name + "\" has one row per date and variable but ";
            for (std::size_t i = 0; i < lacking.size(); ++i) said += (i == 0 ? "" : i + 1 == lacking.size() ? " and " : ", ") + lacking[i];
            throw InputError(said + ". Its header, separated by " + separatorName(separator) + ": " + headerText(header, separator) +
                             ". Name them with --climate-columns date=NAME,variable=NAME,value=NAME");
        }
        return f;
    }
    if (named.element[TMAX].empty() && named.element[TMIN].empty() && named.element[TAVG].empty()) {
        if (col("tmax") >= 0) c.element[TMAX] = asInFile("tmax");
        if (col("tmin") >= 0) c.element[TMIN] = asInFile("tmin");
        if (col("tmean") >= 0) c.element[TAVG] = asInFile("tmean");
        else if (col("tavg") >= 0) c.element[TAVG] = asInFile("tavg");
    }
    if (named.element[PRCP].empty() && col("prcp") >= 0) c.element[PRCP] = asInFile("prcp");

    std::vector<std::string> lacking;
    if (c.date.empty() && c.year.empty()) lacking.push_back("no date column (date, or year, month and day)");
    if (c.element[PRCP].empty()) lacking.push_back("no precipitation column (prcp)");
    if (c.element[TAVG].empty() && (c.element[TMAX].empty() || c.element[TMIN].empty()))
        lacking.push_back("no temperature column (tmean, or both tmax and tmin)");
    if (!lacking.empty()) {
        std::string said = "The climate file \"" + name + "\" is in no form Arbolab recognises: it has ";
        for (std::size_t i = 0; i < lacking.size(); ++i) said += (i == 0 ? "" : i + 1 == lacking.size() ? " and " : ", ") + lacking[i];
        throw InputError(said + ". Its header, separated by " + separatorName(separator) + ": " + headerText(header, separator) +
                         HOW_TO_NAME);
    }
    return f;
}

// The CSV forms: a header, then one line per day.
ClimateRecord readStationCsv(LineSource& lines, const std::vector<std::string>& header, const std::string& name,
                             const CsvForm& form) {
    RecordBuilder b(name, form.kind, *form.scale, form.unitsAssumed);
    const int headerLine = lines.number();
    // A column read must be named once: which of two is meant cannot be told.
    const auto index = [&](const std::string& column) {
        if (column.empty()) return -1;
        const int first = columnOf(header, column);
        for (std::size_t i = static_cast<std::size_t>(first) + 1; first >= 0 && i < header.size(); ++i)
            if (lower(trimmed(header[i])) == lower(column))
                throw InputError(b.where(headerLine) + ": the column " + quotedValue(column) + " is named twice (columns " +
                                 std::to_string(first + 1) + " and " + std::to_string(i + 1) +
                                 "), and which one holds the values cannot be told");
        return first;
    };
    const ClimateColumns& c = form.columns;
    const int dateCol = index(c.date), yearCol = index(c.year), monthCol = index(c.month), dayCol = index(c.day);
    const int latCol = columnOf(header, "latitude");
    const int elevationCol = columnOf(header, "elevation");
    const int idCol = columnOf(header, "station");
    int nameCol = columnOf(header, "name");
    if (nameCol < 0) nameCol = idCol;
    std::array<int, ELEMENTS> col{}, flagCol{};
    col.fill(-1);
    flagCol.fill(-1);
    for (int e = 0; e < ELEMENTS && !form.longForm; ++e) {
        const std::string& n = c.element[static_cast<std::size_t>(e)];
        col[static_cast<std::size_t>(e)] = index(n);
        flagCol[static_cast<std::size_t>(e)] = n.empty() ? -1 : columnOf(header, n + "_ATTRIBUTES");
    }
    const int variableCol = form.longForm ? index(c.variable) : -1, valueCol = form.longForm ? index(c.value) : -1;
    LongRows rows;
    b.record().reading = readingText(form);
    int lastCol = std::max({dateCol, yearCol, monthCol, dayCol, latCol, nameCol, idCol, variableCol, valueCol});
    for (int e = 0; e < ELEMENTS; ++e)
        lastCol = std::max({lastCol, col[static_cast<std::size_t>(e)], flagCol[static_cast<std::size_t>(e)]});

    CsvFields f(form.separator);
    while (std::optional<std::string_view> line = lines.next()) {
        if (trimmed(*line).empty()) continue;
        const int n = lines.number();
        const auto where = [&] { return b.where(n); };
        if (!f.split(*line, static_cast<std::size_t>(lastCol))) throw InputError(where() + ": a quoted field is not closed");
        auto field = [&](int k) { return k >= 0 ? trimmed(f[static_cast<std::size_t>(k)]) : std::string_view(); };
        int y = 0, m = 0, d = 0;
        if (dateCol >= 0) {
            if (!parseDate(field(dateCol), y, m, d))
                throw InputError(where() + ": \"" + std::string(field(dateCol)) +
                                 "\" is not a date (YYYY-MM-DD, YYYY/MM/DD or YYYYMMDD)");
        } else {
            const std::pair<int, int*> parts[] = {{yearCol, &y}, {monthCol, &m}, {dayCol, &d}};
            for (const auto& [k, out] : parts) {
                const std::optional<std::int32_t> v = parseIntToken(field(k));
                if (!v)
                    throw InputError(where() + ": " + quotedValue(field(k)) + " in column " + header[static_cast<std::size_t>(k)] +
                                     " is not a whole number");
                *out = *v;
            }
        }
        b.checkYear(y, n);
        if (!isValidDate(y, m, d)) throw InputError(invalidDay(where(), y, m, d));
        const int day = dayNumber(y, m, d);
        if (!b.record().latitude && latCol >= 0) b.record().latitude = parseRealToken(field(latCol));
        if (!b.record().elevation && elevationCol >= 0) b.record().elevation = parseRealToken(field(elevationCol));
        if (b.record().station.empty() && nameCol >= 0) b.record().station = std::string(field(nameCol));
        if (b.record().stationId.empty() && idCol >= 0) b.record().stationId = std::string(field(idCol));
        // A value as an exact count of the file's unit; nothing where it is
        // missing or its attributes carry a quality flag.
        const auto valueOf = [&](Element e, std::string_view text, const std::string& column,
                                 std::string_view attributes = {}) -> std::optional<Exact> {
            if (missingMarker(text)) return std::nullopt;
            const ExactDecimal v = parseExactDecimal(text);
            if (v.status == DecimalStatus::NotANumber)
                throw InputError(where() + ": " + quotedValue(text) + " in column " + column + " is not a number");
            if (v.status == DecimalStatus::TooManyDecimals)
                throw InputError(where() + ": " + quotedValue(text) + " in column " + column + " has more than " +
                                 std::to_string(EXACT_DECIMALS) + " decimals");
            if (v.status == DecimalStatus::TooLarge)  // beyond every bound, in either direction
                b.checkBounds(e, text.front() == '-' ? -exactUnits(1'000'000'000) : exactUnits(1'000'000'000), n, column, text);
            if (v.value == exactUnits(-9999) || failedCheck(attributes)) return std::nullopt;
            b.checkBounds(e, v.value, n, column, text);
            return v.value;
        };
        if (form.longForm) {
            const std::string variable = lower(field(variableCol));
            int e = 0;
            while (e < ELEMENTS && variable != lower(c.element[static_cast<std::size_t>(e)]) &&
                   !(e == TAVG && c.element[TAVG] == "TAVG" && variable == "tmean"))
                ++e;
            if (e == ELEMENTS) continue;  // a variable the model does not use
            const std::string column = header[static_cast<std::size_t>(valueCol)] + " (" + std::string(field(variableCol)) + ")";
            if (const std::optional<Exact> v = valueOf(static_cast<Element>(e), field(valueCol), column))
                rows.add(day, static_cast<Element>(e), *v);
            continue;
        }
        RawDay raw;
        for (int e = 0; e < ELEMENTS; ++e) {
            const int k = col[static_cast<std::size_t>(e)];
            if (k < 0) continue;
            const std::optional<Exact> v = valueOf(static_cast<Element>(e), field(k), c.element[static_cast<std::size_t>(e)],
                                                   field(flagCol[static_cast<std::size_t>(e)]));
            if (!v) continue;
            raw.value[static_cast<std::size_t>(e)] = *v;
            raw.has[static_cast<std::size_t>(e)] = true;
        }
        b.add(day, raw);
    }
    rows.finishInto(b);
    return b.finish();
}

}  // namespace arbolab
