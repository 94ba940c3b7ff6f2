#include "io/climate_record.hpp"

#include <algorithm>

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "io/calendar.hpp"
#include "io/climate_file.hpp"
#include "io/csv_table.hpp"
#include "platform/errors.hpp"
#include "platform/file_lines.hpp"
#include "platform/number_text.hpp"
#include "platform/prefault.hpp"
#include "platform/text_cursor.hpp"

namespace arbolab {
namespace {

enum Element { TMAX, TMIN, TAVG, PRCP, ELEMENTS };
constexpr std::array<std::string_view, ELEMENTS> ELEMENT_NAMES{"TMAX", "TMIN", "TAVG", "PRCP"};

// How a form's numbers become tenths: values are held as millionths of the
// file's own unit, and tenths = (value - offset) * factor / divisor, rounded
// once. The mean of two temperatures uses the same line with both summed.
struct Scale {
    std::int64_t tempOffset, tempFactor, tempDivisor;
    std::int64_t precFactor, precDivisor;
};
constexpr Scale TENTHS{0, 1, 1'000'000, 1, 1'000'000};               // GHCN-Daily
constexpr Scale METRIC{0, 1, 100'000, 1, 100'000};                   // °C, mm
constexpr Scale STANDARD{32'000'000, 50, 9'000'000, 254, 1'000'000};  // °F, inches

// The values one day has so far, in millionths of the file's unit.
struct RawDay {
    std::array<std::int64_t, ELEMENTS> value{};
    std::array<bool, ELEMENTS> has{};
};

std::string dateText(int dayNumber) {
    const CivilDate d = civilDate(dayNumber);
    std::string s = std::to_string(d.year) + "-";
    appendInt(s, d.month, 2);
    s += "-";
    appendInt(s, d.day, 2);
    for (char& c : s)
        if (c == ' ') c = '0';
    return s;
}

// The record, day after day: each day turned into tenths as it is added,
// so that no table of raw values is ever held for the whole record.
class RecordBuilder {
public:
    RecordBuilder(std::string name, std::string kind, const Scale& scale) : name_(std::move(name)), scale_(scale) {
        record_.kind = std::move(kind);
    }

    std::string where(int line) const { return "The climate file \"" + name_ + "\", line " + std::to_string(line); }

    // Days come in order; the days skipped since the last are missing.
    void add(int dayNumber, const RawDay& d) {
        if (record_.prec.empty()) record_.firstDay = dayNumber;
        const auto index = static_cast<std::size_t>(dayNumber - record_.firstDay);
        if (index > record_.prec.size()) {
            record_.prec.resize(index, MISSING_TENTHS);
            record_.temp.resize(index, MISSING_TENTHS);
        }
        int temp = MISSING_TENTHS;
        if (d.has[TAVG])
            temp = tenths((d.value[TAVG] - scale_.tempOffset) * scale_.tempFactor, scale_.tempDivisor);
        else if (d.has[TMAX] && d.has[TMIN])
            temp = tenths((d.value[TMAX] + d.value[TMIN] - 2 * scale_.tempOffset) * scale_.tempFactor, 2 * scale_.tempDivisor);
        record_.prec.push_back(d.has[PRCP] ? tenths(d.value[PRCP] * scale_.precFactor, scale_.precDivisor) : MISSING_TENTHS);
        record_.temp.push_back(temp);
    }
    ClimateRecord& record() noexcept { return record_; }
    // Room for about as many days as the file has lines like this one: the
    // columns otherwise grow by copies, each touching fresh pages.
    void expect(std::size_t fileBytes, std::size_t lineBytes) {
        const std::size_t days = fileBytes / (lineBytes + 1) + fileBytes / (lineBytes + 1) / 16 + 32;
        record_.prec.reserve(days);
        record_.temp.reserve(days);
        prefault(record_.prec.data(), days * sizeof(int));
        prefault(record_.temp.data(), days * sizeof(int));
    }

    ClimateRecord finish() {
        if (record_.prec.empty()) throw InputError("The climate file \"" + name_ + "\" holds no day of data");
        return std::move(record_);
    }

private:
    static int tenths(std::int64_t n, std::int64_t d) {
        // The forms' divisors as constants: a division by a constant is a
        // multiplication, by a variable some forty cycles, twice a day.
        std::int64_t v;
        switch (d) {
            case 1'000'000: v = roundedQuotient(n, 1'000'000); break;
            case 2'000'000: v = roundedQuotient(n, 2'000'000); break;
            case 100'000: v = roundedQuotient(n, 100'000); break;
            case 200'000: v = roundedQuotient(n, 200'000); break;
            default: v = roundedQuotient(n, d);
        }
        // The marker itself and anything past the per-year file's fields is
        // no measured value.
        return v <= MISSING_TENTHS || v >= 1'000'000 ? MISSING_TENTHS : static_cast<int>(v);
    }
    std::string name_;
    const Scale& scale_;
    ClimateRecord record_;
};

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

bool looksLikeDly(std::string_view firstLine) noexcept {
    if (firstLine.size() < 21 || firstLine.find(',') != std::string_view::npos) return false;
    if (!digits(firstLine.substr(11, 4)) || !digits(firstLine.substr(15, 2))) return false;
    for (char c : firstLine.substr(17, 4))
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

int elementOf(std::string_view name) noexcept {
    for (int e = 0; e < ELEMENTS; ++e)
        if (ELEMENT_NAMES[static_cast<std::size_t>(e)] == name) return e;
    return -1;
}

std::string invalidDay(const std::string& where, int y, int m, int d) {
    return where + ": a value for " + std::to_string(y) + "-" + std::to_string(m) + "-" + std::to_string(d) +
           ", a day the calendar does not have";
}

// GHCN-Daily .dly: one line per station, month and element; 31 day groups of
// a 5-column value and three flags from column 22 on. A month's elements
// come one after another, so its days are complete only at the next month.
template <class Lines>
ClimateRecord parseDly(Lines& lines, std::optional<std::string_view> line, const std::string& name) {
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
        if (b.record().station.empty()) b.record().station = std::string(trimmed(line->substr(0, 11)));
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
            if (!v) throw InputError(where() + ": \"" + std::string(field) + "\" is not a value of day " + std::to_string(d));
            if (*v == -9999) continue;
            if (!isValidDate(year, monthOfLine, d)) throw InputError(invalidDay(where(), year, monthOfLine, d));
            if (qflag != ' ') continue;  // failed a quality check
            RawDay& day = month[static_cast<std::size_t>(d)];
            day.value[static_cast<std::size_t>(e)] = static_cast<std::int64_t>(*v) * 1'000'000;
            day.has[static_cast<std::size_t>(e)] = true;
        }
    }
    flush();
    return b.finish();
}

bool parseDate(std::string_view s, int& y, int& m, int& d) noexcept {
    s = trimmed(s);
    // The eight digits of "YYYY-MM-DD" or "YYYYMMDD" gathered into one word,
    // byte k the k-th digit, then checked and turned into YYYYMMDD together.
    const auto load = [&](std::size_t at) {
        std::uint64_t w = 0;
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(&w, s.data() + at, 8);
        } else {
            for (std::size_t k = 0; k < 8; ++k) w |= static_cast<std::uint64_t>(static_cast<unsigned char>(s[at + k])) << (8 * k);
        }
        return w;
    };
    std::uint64_t word = 0;
    if (s.size() == 10 && s[4] == '-' && s[7] == '-') {
        const std::uint64_t first = load(0), last = load(2);  // "YYYY-MM-" and "YY-MM-DD"
        word = (first & 0xFFFFFFFF) | ((first >> 8) & 0xFFFF00000000) | (last & 0xFFFF000000000000);
    } else if (s.size() == 8) {
        word = load(0);
    } else {
        return false;
    }
    // Every byte is '0'..'9': its high half 3, and still 3 when 6 is added.
    constexpr std::uint64_t HIGH = 0xF0F0F0F0F0F0F0F0, THREES = 0x3333333333333333;
    if (((word & HIGH) | (((word + 0x0606060606060606) & HIGH) >> 4)) != THREES) return false;
    // Pairs, then fours, then the eight digits as one number.
    word = ((word & 0x0F0F0F0F0F0F0F0F) * 2561) >> 8;
    word = ((word & 0x00FF00FF00FF00FF) * 6553601) >> 16;
    const auto v = static_cast<std::uint32_t>(((word & 0x0000FFFF0000FFFF) * 42949672960001) >> 32);
    y = static_cast<int>(v / 10000);
    m = static_cast<int>(v / 100 % 100);
    d = static_cast<int>(v % 100);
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

// A station CSV repeats its station's name and place on every line. Where a
// line's bytes before its first element column are those of the last line
// split in full, but for a date of the same length, the fields before stay
// as that line's and only the rest is split.
class RepeatedColumns {
public:
    // The columns after `lastCol` are not read.
    RepeatedColumns(int dateCol, int firstElementCol, int lastCol) noexcept
        : dateCol_(dateCol), tailCol_(firstElementCol), last_(static_cast<std::size_t>(lastCol)) {}

    // A line's date as text and, where it reads as one, as numbers.
    struct Date {
        std::string_view text;
        bool read = false;
        int y = 0, m = 0, d = 0;
    };

    // Splits the line into `f`; its date, nullopt for a quote never closed.
    std::optional<Date> split(CsvFields& f, std::string_view line) {
        // A date that reads as one holds digits, dashes and blanks, no quote
        // or comma, and splits as any other of its length.
        Date date;
        if (anchored_ && line.size() >= tailAt_ && sameOutsideDate(line)) {
            date.text = line.substr(dateAt_, dateLength_);
            if (read(date)) {
                if (!f.splitFrom(line, tailAt_, static_cast<std::size_t>(tailCol_), last_)) return std::nullopt;
                return date;
            }
        }
        if (!worthTrying_) {
            if (!f.splitFrom(line, 0, 0, last_)) return std::nullopt;
            date.text = f[static_cast<std::size_t>(dateCol_)];
            read(date);
            return date;
        }
        // The line is kept: the fields before the elements go on pointing into it.
        anchor_.assign(line);
        anchored_ = false;
        if (!f.splitFrom(anchor_, 0, 0, last_)) return std::nullopt;
        date.text = f[static_cast<std::size_t>(dateCol_)];
        const auto tail = static_cast<std::size_t>(tailCol_);
        if (read(date) && dateCol_ < tailCol_ && tail < f.size() && f.start(tail) >= date.text.size() + MIN_REPEATED &&
            date.text.data() >= anchor_.data() && date.text.data() + date.text.size() <= anchor_.data() + anchor_.size()) {
            anchored_ = true;
            dateAt_ = static_cast<std::size_t>(date.text.data() - anchor_.data());
            dateLength_ = date.text.size();
            tailAt_ = f.start(tail);
        }
        // A line that does not qualify says the form does not: no more copies.
        worthTrying_ = anchored_;
        return date;
    }

private:
    static bool read(Date& date) noexcept { return date.read = parseDate(date.text, date.y, date.m, date.d); }
    bool sameOutsideDate(std::string_view line) const noexcept {
        const std::size_t after = dateAt_ + dateLength_;
        return sameBytes(line.data(), anchor_.data(), dateAt_) &&
               sameBytes(line.data() + after, anchor_.data() + after, tailAt_ - after);
    }
    // Compared in words: the spans are a few dozen bytes, too short to pay for a call.
    static bool sameBytes(const char* a, const char* b, std::size_t n) noexcept {
        if (n < 8) return std::memcmp(a, b, n) == 0;
        const auto differ = [&](std::size_t at) {
            std::uint64_t x, y;
            std::memcpy(&x, a + at, 8);
            std::memcpy(&y, b + at, 8);
            return x ^ y;
        };
        std::uint64_t d = differ(n - 8);  // the last word may overlap the one before
        for (std::size_t at = 0; at + 8 <= n; at += 8) d |= differ(at);
        return d == 0;
    }
    // Fewer bytes saved than this do not pay for the comparison.
    static constexpr std::size_t MIN_REPEATED = 16;

    int dateCol_, tailCol_;
    std::size_t last_;
    std::string anchor_;
    bool anchored_ = false, worthTrying_ = true;
    std::size_t dateAt_ = 0, dateLength_ = 0, tailAt_ = 0;
};

struct CsvForm {
    std::string_view kind;
    std::string_view dateColumn;
    const Scale* scale;
    std::array<std::string_view, ELEMENTS> columns;  // header names of the elements
};

// The CSV forms: a header, then one line per day in date order.
template <class Lines>
ClimateRecord parseCsv(Lines& lines, const std::vector<std::string>& header, const std::string& name, const CsvForm& form) {
    RecordBuilder b(name, std::string(form.kind), *form.scale);
    const int dateCol = columnOf(header, form.dateColumn);
    const int latCol = columnOf(header, "latitude");
    int nameCol = columnOf(header, "name");
    if (nameCol < 0) nameCol = columnOf(header, "station");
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
    int firstElementCol = static_cast<int>(header.size());
    for (int e = 0; e < ELEMENTS; ++e)
        for (int c : {col[static_cast<std::size_t>(e)], flagCol[static_cast<std::size_t>(e)]})
            if (c >= 0) firstElementCol = std::min(firstElementCol, c);
    int lastCol = std::max({dateCol, latCol, nameCol});
    for (int e = 0; e < ELEMENTS; ++e)
        lastCol = std::max({lastCol, col[static_cast<std::size_t>(e)], flagCol[static_cast<std::size_t>(e)]});
    RepeatedColumns repeated(dateCol, firstElementCol, lastCol);
    int lastDay = 0;
    bool any = false;
    // Most days are in the month of the line before: its first day and
    // length are worked out once.
    int monthKey = -1, monthFirst = 0, monthLength = 0;
    CsvFields f;
    while (std::optional<std::string_view> line = lines.next()) {
        if (trimmed(*line).empty()) continue;
        const auto where = [&] { return b.where(lines.number()); };
        const std::optional<RepeatedColumns::Date> date = repeated.split(f, *line);
        if (!date) throw InputError(where() + ": a quoted field is not closed");
        if (!any) b.expect(lines.size(), line->size());
        auto field = [&](int c) { return c >= 0 ? f[static_cast<std::size_t>(c)] : std::string_view(); };
        if (!date->read)
            throw InputError(where() + ": \"" + std::string(date->text) + "\" is not a date (YYYY-MM-DD or YYYYMMDD)");
        const int y = date->y, m = date->m, d = date->d;
        if (m < 1 || m > 12) throw InputError(invalidDay(where(), y, m, d));
        if (y * 12 + m != monthKey) {
            monthKey = y * 12 + m;
            monthFirst = dayNumber(y, m, 1);
            monthLength = daysInMonth(y, m);
        }
        if (d < 1 || d > monthLength) throw InputError(invalidDay(where(), y, m, d));
        const int day = monthFirst + d - 1;
        if (any && day == lastDay) throw InputError(where() + ": the date " + dateText(day) + " is repeated");
        if (any && day < lastDay) throw InputError(where() + ": the date " + dateText(day) + " comes after " + dateText(lastDay) + ": dates out of order");
        any = true;
        lastDay = day;
        if (!b.record().latitude && latCol >= 0) b.record().latitude = parseRealToken(trimmed(field(latCol)));
        if (b.record().station.empty() && nameCol >= 0) b.record().station = std::string(field(nameCol));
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

std::string unitsRequired(const std::string& name) {
    return "The climate file \"" + name +
           "\" is a NOAA Climate Data Online daily CSV, whose units are chosen at download and not written "
           "in the file: say which with --climate-units metric (°C, mm) or --climate-units standard (°F, inches)";
}

std::string unitsFixed(const std::string& name, std::string_view kind, std::string_view units) {
    return "The climate file \"" + name + "\" is a " + std::string(kind) + ", which holds " + std::string(units) +
           " by its form: --climate-units standard does not apply to it";
}

// Recognises the form by the first line and reads the rest in it.
template <class Lines>
ClimateRecord parseRecord(Lines& lines, const std::string& name, ClimateUnits units) {
    std::optional<std::string_view> first = lines.next();
    while (first && trimmed(*first).empty()) first = lines.next();  // as a per-year file's blank start
    if (!first) throw InputError("The climate file \"" + name + "\" is empty");
    if (looksLikeDly(*first)) {
        if (units == ClimateUnits::Standard) throw InputError(unitsFixed(name, "GHCN-Daily .dly file", "tenths of °C and of mm"));
        return parseDly(lines, first, name);
    }
    if (first->find(',') != std::string_view::npos) {
        const std::vector<std::string> header = splitCsvLine(*first, "The climate file \"" + name + "\", line " + std::to_string(lines.number()));
        if (columnOf(header, "station") == 0 && columnOf(header, "date") == 1) {
            if (units == ClimateUnits::Standard)
                throw InputError(unitsFixed(name, "GHCN-Daily station CSV", "tenths of °C and of mm"));
            return parseCsv(lines, header, name, {"GHCN-Daily station CSV", "DATE", &TENTHS, {"TMAX", "TMIN", "TAVG", "PRCP"}});
        }
        if (columnOf(header, "station") >= 0 && columnOf(header, "date") >= 0) {
            if (units == ClimateUnits::Unstated) throw InputError(unitsRequired(name));
            return parseCsv(lines, header, name,
                            {"NOAA Climate Data Online daily CSV", "DATE", units == ClimateUnits::Metric ? &METRIC : &STANDARD,
                             {"TMAX", "TMIN", "TAVG", "PRCP"}});
        }
        if (columnOf(header, "date") >= 0) {
            if (units == ClimateUnits::Standard) throw InputError(unitsFixed(name, "plain climate CSV", "°C and mm"));
            return parseCsv(lines, header, name, {"plain climate CSV", "date", &METRIC, {"tmax", "tmin", "tmean", "prcp"}});
        }
        throw InputError("The climate file \"" + name + "\" has a header without a date column; Arbolab reads " +
                         std::string(CLIMATE_KINDS));
    }
    throw InputError("The climate file \"" + name + "\" is none of the forms Arbolab reads: " + std::string(CLIMATE_KINDS));
}

}  // namespace

int ClimateRecord::firstYear() const noexcept { return civilDate(firstDay).year; }
int ClimateRecord::lastYear() const noexcept { return civilDate(firstDay + days() - 1).year; }

int ClimateRecord::precOn(int dayNumber) const noexcept {
    const int i = dayNumber - firstDay;
    return i >= 0 && i < days() ? prec[static_cast<std::size_t>(i)] : MISSING_TENTHS;
}
int ClimateRecord::tempOn(int dayNumber) const noexcept {
    const int i = dayNumber - firstDay;
    return i >= 0 && i < days() ? temp[static_cast<std::size_t>(i)] : MISSING_TENTHS;
}

bool ClimateRecord::hasYear(int year) const noexcept {
    for (int d = dayNumber(year, 1, 1), end = dayNumber(year + 1, 1, 1); d < end; ++d)
        if (precOn(d) != MISSING_TENTHS || tempOn(d) != MISSING_TENTHS) return true;
    return false;
}

namespace {

// A day line starts with day, month and year; the per-year reader itself
// then says precisely what is wrong with the rest. An empty file is its too.
template <class Lines>
bool startsLikeYearFile(Lines& lines) {
    std::optional<std::string_view> first = lines.next();
    while (first && trimmed(*first).empty()) first = lines.next();
    if (!first) return true;
    if (first->find(',') != std::string_view::npos) return false;
    TextCursor cursor(*first);
    for (int k = 0; k < 3; ++k) {
        const std::optional<std::string_view> token = cursor.nextToken();
        if (!token || !parseIntToken(*token)) return false;
    }
    return true;
}

}  // namespace

namespace {

// The lines of a file, handed out once more from its start after the first
// ones were looked at: a pipe can be read only once.
class RewoundLines {
public:
    explicit RewoundLines(FileLines& file) : file_(file) {}
    std::optional<std::string_view> next() {
        if (rewound_ && replayed_ < held_.size()) return std::string_view(held_[replayed_++]);
        std::optional<std::string_view> line = file_.next();
        if (!rewound_ && line) held_.emplace_back(*line);
        return line;
    }
    int number() const noexcept {
        return rewound_ && replayed_ < held_.size() ? static_cast<int>(replayed_) : file_.number();
    }
    std::size_t size() const noexcept { return file_.size(); }
    void rewind() noexcept {
        rewound_ = true;
        replayed_ = 0;
    }

private:
    FileLines& file_;
    std::vector<std::string> held_;
    std::size_t replayed_ = 0;
    bool rewound_ = false;
};

}  // namespace

std::optional<ClimateRecord> readClimateRecordUnlessYearFile(const std::string& path, ClimateUnits units) {
    FileLines file(path);
    RewoundLines lines(file);
    if (startsLikeYearFile(lines)) return std::nullopt;
    lines.rewind();
    return parseRecord(lines, path, units);
}

ClimateRecord parseClimateRecord(std::string_view content, const std::string& name, ClimateUnits units) {
    LineReader lines(content);
    return parseRecord(lines, name, units);
}

ClimateRecord readClimateRecord(const std::string& path, ClimateUnits units) {
    FileLines lines(path);
    return parseRecord(lines, path, units);
}

void appendClimateLine(std::string& out, int day, int month, int year, long long precTenths, long long tempTenths) {
    appendInt(out, day, 2);
    appendInt(out, month, 3);
    appendInt(out, year, 5);
    appendInt(out, precTenths, 6);
    appendInt(out, tempTenths, 6);
    out += "\r\n";
}

void yearColumns(const ClimateRecord& record, int year, ARRAY366& PREC, ARRAY366& TEMP) {
    const bool extra = hasExtraModelDay(year);
    for (int d = 1, days = modelYearLength(year); d <= days; ++d) {
        const int n = modelDayNumber(year, d);
        const bool exists = !(extra && d == 60);
        PREC[d] = exists ? record.precOn(n) : MISSING_TENTHS;
        TEMP[d] = exists ? record.tempOn(n) : MISSING_TENTHS;
    }
}

std::string yearFileText(const ClimateRecord& record, int year) {
    ARRAY366 PREC, TEMP;
    yearColumns(record, year, PREC, TEMP);
    std::string out;
    out.reserve(24 * 366);
    for (int d = 1, days = modelYearLength(year); d <= days; ++d) {
        const CivilDate c = modelDay(year, d).date;
        appendClimateLine(out, c.day, c.month, c.year, static_cast<long long>(PREC[d]), static_cast<long long>(TEMP[d]));
    }
    return out;
}

namespace {

std::string missingYearGap(int year) { return "year " + std::to_string(year) + " is missing from the climate record"; }

// The gap lines of years firstYear..lastYear: absent years first, then per
// element the runs of 7 or more missing days, followed across the turn of
// the year; an absent year ends them. `days.has(y)` says whether year y is
// there, `days.forEach(y, element, f)` calls f(day number, missing) for its
// days in order.
template <class Days>
std::vector<std::string> gapLines(int firstYear, int lastYear, const Days& days) {
    std::vector<std::string> gaps;
    for (int y = firstYear; y <= lastYear; ++y)
        if (!days.has(y)) gaps.push_back(missingYearGap(y));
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
                if (!missing) close();
                else if (runLength++ == 0) runStart = d;
            });
        }
        close();
    }
    return gaps;
}

struct RecordDays {
    const ClimateRecord& record;
    bool has(int y) const { return record.hasYear(y); }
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
    template <class F>
    void forEach(int y, int element, F&& f) const {
        const MissingDays& m = *byYear[static_cast<std::size_t>(y - firstYear)];
        const auto& bits = element == 0 ? m.temperature : m.precipitation;
        const int first = dayNumber(y, 1, 1);
        for (int d = 1, length = modelYearLength(y); d <= length; ++d) {
            if (hasExtraModelDay(y) && d == 60) continue;
            f(first + d - 1 - (hasExtraModelDay(y) && d > 60 ? 1 : 0), bits[static_cast<std::size_t>(d)]);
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
    return gapLines(firstYear, lastYear, RecordDays{record});
}

}  // namespace arbolab
