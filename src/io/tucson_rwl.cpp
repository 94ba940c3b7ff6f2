#include "io/tucson_rwl.hpp"

#include <algorithm>
#include <limits>
#include <map>
#include <set>

#include "io/csv_table.hpp"
#include "platform/errors.hpp"
#include "platform/number_text.hpp"

namespace arbolab {

TucsonLines::TucsonLines(std::string_view text) : text_(text) {
    if (text_.substr(0, 3) == "\xEF\xBB\xBF") text_.remove_prefix(3);
}

std::optional<std::string_view> TucsonLines::next() noexcept {
    // Blank lines owed from a run of CRs without an LF (a CR-only file's empty lines).
    if (pendingEnds_ > 0) {
        --pendingEnds_;
        ++number_;
        return std::string_view();
    }
    if (pos_ >= text_.size()) return std::nullopt;
    const std::size_t end = text_.find_first_of("\r\n", pos_);
    std::string_view line = text_.substr(pos_, end == std::string_view::npos ? std::string_view::npos : end - pos_);
    if (end == std::string_view::npos) {
        pos_ = text_.size();
    } else {
        std::size_t p = end;
        int crs = 0;
        while (p < text_.size() && text_[p] == '\r') ++p, ++crs;
        if (p < text_.size() && text_[p] == '\n') {
            ++p;  // CR LF, or CR CR LF as some transfers leave it: one line end
        } else if (crs > 1) {
            pendingEnds_ = crs - 1;
        }
        pos_ = p;
    }
    while (!line.empty() && line.back() == '\x1A') line.remove_suffix(1);
    ++number_;
    return line;
}

namespace {

constexpr int NOT_MEASURED = std::numeric_limits<int>::min();
constexpr int WIDEST_MM = 50;
constexpr std::size_t YEAR_COLUMN = 8, VALUES_COLUMN = 12, VALUE_WIDTH = 6;

bool isBlankOrControl(char c) { return static_cast<unsigned char>(c) <= 0x20 || c == '\x7F'; }

// The line with tabs expanded to stops every 8 columns, and control
// characters (Ctrl-Z among them) and blanks at its end removed.
std::string_view normalised(std::string_view line, std::string& buffer) {
    while (!line.empty() && isBlankOrControl(line.back())) line.remove_suffix(1);
    if (line.find('\t') == std::string_view::npos) return line;
    buffer.clear();
    for (char c : line) {
        if (c != '\t') {
            buffer += c;
            continue;
        }
        do buffer += ' ';
        while (buffer.size() % 8 != 0);
    }
    return buffer;
}

std::optional<int> intField(std::string_view field) {
    field = trimmed(field);
    if (field.empty()) return std::nullopt;
    return parseIntToken(field);
}

int decadeEnd(int year) { return year - ((year % 10) + 10) % 10 + 9; }

struct DataLine {
    std::string id;
    int year = 0;
    std::vector<int> values;
    std::string_view rest;  // what follows the values, blanks trimmed
};

// The values after the year: in 6-column fields where the line keeps to
// them, else separated by blanks; what follows them is `rest`.
void readValues(std::string_view region, DataLine& out) {
    std::vector<int> fixed;
    std::size_t fixedStop = region.size();
    for (std::size_t at = 0; at < region.size(); at += VALUE_WIDTH) {
        const std::string_view field = trimmed(region.substr(at, VALUE_WIDTH));
        const std::optional<int> v = field.empty() ? std::nullopt : parseIntToken(field);
        if (!v) {
            fixedStop = at;
            break;
        }
        fixed.push_back(*v);
    }
    const std::string_view fixedRest = trimmed(region.substr(fixedStop));

    std::vector<int> tokens;
    std::size_t at = 0;
    std::string_view tokenRest;
    while (true) {
        while (at < region.size() && region[at] == ' ') ++at;
        if (at >= region.size()) break;
        std::size_t end = region.find(' ', at);
        if (end == std::string_view::npos) end = region.size();
        const std::optional<int> v = parseIntToken(region.substr(at, end - at));
        if (!v) {
            tokenRest = trimmed(region.substr(at));
            break;
        }
        tokens.push_back(*v);
        at = end;
    }
    // Fields win where they take the whole line, blank-separated values
    // where only they do; otherwise whichever reads more before the text.
    const bool useFixed = fixedRest.empty() || (!tokenRest.empty() && fixed.size() >= tokens.size());
    out.values = std::move(useFixed ? fixed : tokens);
    out.rest = useFixed ? fixedRest : tokenRest;
}

std::optional<DataLine> dataLine(std::string_view line) {
    if (line.size() <= VALUES_COLUMN) return std::nullopt;
    DataLine out;
    std::optional<int> year;
    auto digits = [&](std::size_t from, std::size_t count) {
        for (std::size_t k = from; k < from + count; ++k)
            if (line[k] < '0' || line[k] > '9') return false;
        return true;
    };
    // A BC year before -999 takes the id's last column for its sign: after
    // a blank ("HLL569 -1017"), or after a 7-character id that fills the
    // other columns ("MNP147M-1230"), when four digits follow the sign.
    if (line[YEAR_COLUMN - 1] == '-' &&
        (line[YEAR_COLUMN - 2] == ' ' ? digits(YEAR_COLUMN, 1) : digits(YEAR_COLUMN, 4))) {
        year = intField(line.substr(YEAR_COLUMN - 1, 5));
        out.id = std::string(trimmed(line.substr(0, YEAR_COLUMN - 1)));
    } else {
        year = intField(line.substr(YEAR_COLUMN, 4));
        out.id = std::string(trimmed(line.substr(0, YEAR_COLUMN)));
    }
    if (!year || out.id.empty()) return std::nullopt;
    out.year = *year;
    readValues(line.substr(VALUES_COLUMN), out);
    if (out.values.empty()) return std::nullopt;
    return out;
}

// "XXXXXX 1 text": a numbered header line, its number in column 8, or in
// column 9 after a site id of up to 7 characters ("AEH     1 Ain El Halfa").
bool numberedHeader(std::string_view line) {
    for (std::size_t at : {std::size_t{7}, std::size_t{8}}) {
        if (line.size() < at + 1 || line[at - 1] != ' ' || line[at] < '1' || line[at] > '3') continue;
        if ((line.size() == at + 1 || line[at + 1] == ' ') && !trimmed(line.substr(0, at - 1)).empty()) return true;
    }
    return false;
}

// One kind of oddity, gathered over the file and said once.
class Gathered {
public:
    explicit Gathered(std::string head) : head_(std::move(head)) {}
    void add(std::string item) {
        if (items_.size() < SHOWN) items_.push_back(std::move(item));
        ++count_;
    }
    void sayTo(std::vector<std::string>& out) const {
        if (!count_) return;
        std::string s = head_ + ": ";
        for (std::size_t i = 0; i < items_.size(); ++i) s += (i ? "; " : "") + items_[i];
        if (count_ > static_cast<int>(items_.size())) s += "; and " + std::to_string(count_ - items_.size()) + " more";
        out.push_back(std::move(s));
    }

private:
    static constexpr std::size_t SHOWN = 5;
    std::string head_;
    std::vector<std::string> items_;
    int count_ = 0;
};

std::string yearSpan(int from, int to) {
    return from == to ? std::to_string(from) : std::to_string(from) + " to " + std::to_string(to);
}

std::string lines(int from, int to) {
    return from == to ? "line " + std::to_string(from) : "lines " + std::to_string(from) + "-" + std::to_string(to);
}

std::string quoted(std::string_view text) {
    constexpr std::size_t MOST = 40;
    std::string s(text.substr(0, MOST));
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    return "\"" + s + (text.size() > MOST ? "…" : "") + "\"";
}

// 999 ends a series in 0.01 mm, but is also a width of 0.999 mm in a series
// in 0.001 mm. In a file that has -9999 markers it is a width where a width
// or -9999 follows it on its line (up to one field past the decade, where a
// marker may stand); elsewhere it is always the end marker.
bool onlyFillerAfter(const std::vector<int>& values, std::size_t from, std::size_t upTo) {
    for (std::size_t k = from; k < values.size() && k < upTo; ++k)
        if (values[k] >= 0 || values[k] == -9999) return false;
    return true;
}

struct Run {
    std::string id;       // as reported: the file's id, with ".2" etc. for a later run of it
    int firstYear = 0;
    std::vector<int> raw;  // as written; NOT_MEASURED for a year a short line left out
    int scale = 0;         // 100 or 1000 once its end marker is read
    int endLine = 0;
    bool endedBy999 = false;
    int next() const { return firstYear + static_cast<int>(raw.size()); }
};

class Reader {
public:
    // `thousandths`: the file has -9999 markers, so some series are in 0.001 mm.
    Reader(const std::string& name, bool thousandths) : name_(name), thousandths_(thousandths) {}

    void line(std::string_view raw, int number) {
        const std::string_view text = normalised(raw, buffer_);
        if (trimmed(text).empty()) return;
        // At the top a numbered header line is one even where its text would
        // pass for data ("ABC    3 1234  5678": id "ABC    3", year 123).
        if (!dataSeen_ && numberedHeader(text)) return;
        if (std::optional<DataLine> d = dataLine(text)) {
            data(*d, number);
            return;
        }
        nonData(text, number);
    }

    TucsonRwl finish();

private:
    void nonData(std::string_view text, int number) {
        const bool comment = trimmed(text).front() == '#';
        if (!dataSeen_) {
            // The header: numbered lines, unnumbered ones, comments.
            if (comment || numberedHeader(text) || ++unnumberedHeader_ <= 3) return;
            skippedTop_.add(lines(number, number) + " " + quoted(trimmed(text)));
            return;
        }
        lastDataRun_ = -1;
        if (comment || numberedHeader(text)) {
            if (innerHeaderTo_ == number - 1) {
                innerHeaderTo_ = number;
                return;
            }
            flushInnerHeader();
            innerHeaderFrom_ = innerHeaderTo_ = number;
            return;
        }
        notData_.add(lines(number, number) + " " + quoted(trimmed(text)));
    }

    void flushInnerHeader() {
        if (innerHeaderFrom_) innerHeader_.add(lines(innerHeaderFrom_, innerHeaderTo_));
        innerHeaderFrom_ = innerHeaderTo_ = 0;
    }

    Run& newRun(const std::string& fileId, int year) {
        std::string id = fileId;
        for (int k = 2; taken_.count(id); ++k) id = fileId + "." + std::to_string(k);
        taken_.insert(id);
        runs_.push_back({});
        runs_.back().id = id;
        runs_.back().firstYear = year;
        latest_[fileId] = runs_.size() - 1;
        return runs_.back();
    }

    void data(const DataLine& d, int number) {
        dataSeen_ = true;
        const int previousLine = lastDataRun_;
        lastDataRun_ = -1;
        if (d.year < 0) anyBC_ = true;
        minYear_ = std::min(minYear_, d.year);
        maxYear_ = std::max(maxYear_, d.year);

        Run* run = nullptr;
        const auto found = latest_.find(d.id);
        if (found != latest_.end()) {
            Run& r = runs_[found->second];
            if (thousandths_ && r.scale && r.endedBy999 && previousLine == static_cast<int>(found->second) && d.year == r.next() + 1) {
                // 999 as a width (0.999 mm) at a line's end, not an end marker: the series goes on.
                r.raw.push_back(999);
                r.scale = 0;
                r.endedBy999 = false;
                run = &r;
            } else if (r.scale) {
                const int endedAt = r.endLine;
                run = &newRun(d.id, d.year);
                usedAgain_.add(d.id + " at " + lines(number, number) + ", after its end at line " +
                               std::to_string(endedAt) + ", read as " + run->id);
            } else if (d.year == r.next()) {
                run = &r;
            } else if (d.year == 1 && r.next() == 0) {
                noYearZero_ = true;  // from 1 BC (-1) straight to AD 1
                run = &r;
            } else if (d.year > r.next()) {
                missing_.add(r.id + " " + yearSpan(r.next(), d.year - 1) + " (before " + lines(number, number) + ")");
                r.raw.resize(r.raw.size() + static_cast<std::size_t>(d.year - r.next()), NOT_MEASURED);
                run = &r;
            } else {
                const int expected = r.next();
                run = &newRun(d.id, d.year);
                goesBack_.add(d.id + " at " + lines(number, number) + " starts again at " + std::to_string(d.year) +
                              " where " + std::to_string(expected) + " comes next, read as " + run->id);
            }
        } else {
            run = &newRun(d.id, d.year);
        }
        const std::size_t runIndex = static_cast<std::size_t>(run - runs_.data());

        const int last = decadeEnd(d.year);
        bool pastDecade = false, afterEnd = false;
        for (std::size_t k = 0; k < d.values.size(); ++k) {
            const int v = d.values[k];
            const int year = d.year + static_cast<int>(k);
            if (run->scale) {
                afterEnd = afterEnd || v > 0;
                continue;
            }
            if (year > last) {
                // One field past the decade may hold the end marker; anything else there is filler.
                if (year == last + 1 && (v == 999 || v == -9999)) {
                    end(*run, v, number);
                    continue;
                }
                pastDecade = true;
                continue;
            }
            if (v == -9999 || (v == 999 && (!thousandths_ || onlyFillerAfter(d.values, k + 1, static_cast<std::size_t>(last + 1 - d.year) + 1)))) {
                end(*run, v, number);
                continue;
            }
            run->raw.push_back(v);
        }
        if (pastDecade) pastDecade_.add(lines(number, number));
        if (afterEnd) afterEnd_.add(lines(number, number));
        if (!d.rest.empty()) textAfter_.add(lines(number, number) + " " + quoted(d.rest));
        lastDataRun_ = static_cast<int>(runIndex);
    }

    void end(Run& run, int marker, int number) {
        run.scale = marker == 999 ? 100 : 1000;
        run.endedBy999 = marker == 999;
        run.endLine = number;
    }

    const std::string& name_;
    const bool thousandths_;
    std::string buffer_;
    std::vector<Run> runs_;
    std::map<std::string, std::size_t> latest_;  // file id -> its latest run
    std::set<std::string> taken_;  // ids given out
    bool dataSeen_ = false, anyBC_ = false, noYearZero_ = false;
    int unnumberedHeader_ = 0, lastDataRun_ = -1, innerHeaderFrom_ = 0, innerHeaderTo_ = 0;
    int minYear_ = std::numeric_limits<int>::max(), maxYear_ = std::numeric_limits<int>::min();

    Gathered usedAgain_{"series ids used again after their end marker, each read as a series of its own"};
    Gathered goesBack_{"series that start again at an earlier year, each read as a series of its own"};
    Gathered missing_{"years missing inside a series (a line short of its decade, or lines left out), left missing"};
    Gathered notData_{"lines that are not ring-width lines, skipped"};
    Gathered skippedTop_{"lines before the data that are no header line, skipped"};
    Gathered innerHeader_{"header or comment lines inside the file, skipped"};
    Gathered pastDecade_{"values past their decade's end (a decade line ends at its year ending in 9), ignored"};
    Gathered afterEnd_{"values after a series' end marker, ignored"};
    Gathered textAfter_{"text after the values, ignored"};
};

TucsonRwl Reader::finish() {
    flushInnerHeader();
    TucsonRwl out;
    // A series without end marker takes the precision the file's other series agree on.
    int marked100 = 0, marked1000 = 0;
    for (const Run& r : runs_) {
        if (r.scale == 100) ++marked100;
        if (r.scale == 1000) ++marked1000;
    }
    const int fileScale = marked1000 > marked100 ? 1000 : 100;
    Gathered unmarked{"series without an end marker (999 or -9999), read to their last value in " +
                      std::string(fileScale == 100 ? "0.01 mm" : "0.001 mm") +
                      (marked100 || marked1000 ? ", as the file's other series" : "") + "; the file may be cut short"};
    Gathered empty{"series without any width, left out"};
    // The widest rings known are a few centimetres: wider ones in 0.01 mm
    // are likely 0.001 mm under a 999 marker. Ratio indices do not change.
    Gathered wide{"series read in 0.01 mm (end marker 999) with rings wider than " + std::to_string(WIDEST_MM) +
                  " mm, perhaps 0.001 mm; the chronology, of ratio indices, is the same either way"};
    for (Run& r : runs_) {
        if (!r.scale) unmarked.add(r.id);
        const double scale = r.scale ? r.scale : fileScale;
        while (!r.raw.empty() && r.raw.back() < 0) r.raw.pop_back();  // trailing rings not measured say nothing
        std::size_t lead = 0;
        while (lead < r.raw.size() && r.raw[lead] < 0) ++lead;
        if (lead == r.raw.size()) {
            empty.add(r.id);
            continue;
        }
        RingWidthSeries s;
        s.id = r.id;
        s.firstYear = r.firstYear + static_cast<int>(lead);
        if (noYearZero_ && s.firstYear < 0) s.firstYear += 1;
        for (std::size_t t = lead; t < r.raw.size(); ++t)
            s.widths.push_back(r.raw[t] < 0 ? std::numeric_limits<double>::quiet_NaN() : r.raw[t] / scale);
        const int widest = *std::max_element(r.raw.begin(), r.raw.end());
        if (scale == 100 && widest / scale > WIDEST_MM) wide.add(r.id + " (" + std::to_string(widest / static_cast<int>(scale)) + " mm)");
        out.series.push_back(std::move(s));
    }
    usedAgain_.sayTo(out.warnings);
    goesBack_.sayTo(out.warnings);
    missing_.sayTo(out.warnings);
    unmarked.sayTo(out.warnings);
    empty.sayTo(out.warnings);
    wide.sayTo(out.warnings);
    notData_.sayTo(out.warnings);
    pastDecade_.sayTo(out.notes);
    afterEnd_.sayTo(out.notes);
    textAfter_.sayTo(out.notes);
    skippedTop_.sayTo(out.notes);
    innerHeader_.sayTo(out.notes);
    if (marked100 && marked1000)
        out.notes.push_back("precision: " + std::to_string(marked100) + " series in 0.01 mm (end marker 999), " +
                            std::to_string(marked1000) + " in 0.001 mm (-9999)");
    if (noYearZero_)
        out.notes.push_back("BC years: the file steps from -1 (1 BC) straight to 1 (AD 1), without a year 0; its BC "
                            "years are numbered here with a year 0 for 1 BC (-1 is read as 0, -10 as -9)");
    else if (anyBC_)
        out.notes.push_back("BC years: kept as the file writes them (decade lines from " + std::to_string(minYear_) +
                            "), -1 being the year before 0");
    if (out.series.empty()) throw InputError("The ring-width file \"" + name_ + "\" holds no series with a ring width");
    return out;
}

}  // namespace

TucsonRwl readTucsonRwl(std::string_view content, const std::string& name) {
    Reader reader(name, content.find("-9999") != std::string_view::npos);
    TucsonLines lines(content);
    bool any = false;
    while (std::optional<std::string_view> line = lines.next()) {
        reader.line(*line, lines.number());
        any = true;
    }
    if (!any) throw InputError("The ring-width file \"" + name + "\" is empty");
    return reader.finish();
}

bool isTucsonRwlDataLine(std::string_view line) {
    std::string buffer;
    return dataLine(normalised(line, buffer)).has_value();
}

}  // namespace arbolab
