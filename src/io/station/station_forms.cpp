#include "io/station/station_forms.hpp"

#include "io/csv_table.hpp"
#include "io/station/ghcn_by_year.hpp"
#include "io/station/ghcn_dly.hpp"
#include "io/station/station_csv.hpp"
#include "platform/errors.hpp"
#include "platform/file_lines.hpp"
#include "platform/number_text.hpp"
#include "platform/text_cursor.hpp"

namespace arbolab {
namespace {

std::string unitsFixed(const std::string& name, std::string_view kind, std::string_view units) {
    return "The climate file \"" + name + "\" is a " + std::string(kind) + ", which holds " + std::string(units) +
           " by its form: --climate-units standard does not apply to it";
}

// Recognises the form by the first line and reads the rest in it.
ClimateRecord parseRecord(LineSource& lines, const std::string& name, const ClimateReading& reading) {
    std::optional<std::string_view> first = lines.next();
    while (first && trimmed(*first).empty()) first = lines.next();  // as a per-year file's blank start
    if (!first) throw InputError("The climate file \"" + name + "\" is empty");
    if (looksLikeDly(*first)) {
        if (reading.units == ClimateUnits::Standard)
            throw InputError(unitsFixed(name, "GHCN-Daily .dly file", "tenths of °C and of mm"));
        if (!reading.columns.empty())
            throw InputError("The climate file \"" + name + "\" is a GHCN-Daily .dly file, whose columns are fixed: "
                             "--climate-columns applies to CSV files only");
        return readGhcnDly(lines, *first, name);
    }
    if (looksLikeGhcnByYear(*first)) {
        if (reading.units == ClimateUnits::Standard)
            throw InputError(unitsFixed(name, "GHCN-Daily by-year CSV", "tenths of °C and of mm"));
        if (!reading.columns.empty())
            throw InputError("The climate file \"" + name + "\" is a GHCN-Daily by-year CSV, whose columns are fixed "
                             "(ID,YYYYMMDD,ELEMENT,VALUE,…): --climate-columns does not apply to it");
        return readGhcnByYear(lines, *first, name);
    }
    const char separator = csvSeparatorOf(*first);
    if (first->find(separator) == std::string_view::npos)
        throw InputError("The climate file \"" + name + "\" is none of the forms Arbolab reads: " + std::string(CLIMATE_KINDS));
    const std::vector<std::string> header =
        splitCsvLine(*first, "The climate file \"" + name + "\", line " + std::to_string(lines.number()), separator);
    return readStationCsv(lines, header, name, csvFormOf(header, separator, reading.columns, reading.units, name));
}

// A day line starts with day, month and year; the per-year reader itself
// then says precisely what is wrong with the rest. An empty file is its too.
bool startsLikeYearFile(LineSource& lines) {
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

// The lines of a file, handed out once more from its start after the first
// ones were looked at: a pipe can be read only once.
class RewoundLines : public LineSource {
public:
    explicit RewoundLines(FileLines& file) : file_(file) {}
    std::optional<std::string_view> next() override {
        if (rewound_ && replayed_ < held_.size()) return std::string_view(held_[replayed_++]);
        std::optional<std::string_view> line = file_.next();
        if (!rewound_ && line) held_.emplace_back(*line);
        return line;
    }
    int number() const noexcept override {
        return rewound_ && replayed_ < held_.size() ? static_cast<int>(replayed_) : file_.number();
    }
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

std::optional<ClimateRecord> readClimateRecordUnlessYearFile(const std::string& path, const ClimateReading& reading) {
    FileLines file(path);
    RewoundLines lines(file);
    if (startsLikeYearFile(lines)) {
        // Said rather than passed over: the user meant some other file, or
        // believes these columns are read in other units.
        if (!reading.columns.empty() || reading.units != ClimateUnits::Unstated)
            throw InputError("The climate file \"" + path + "\" is a per-year climate file (day, month, year, "
                             "precipitation, temperature), whose columns and units are fixed: " +
                             std::string(!reading.columns.empty() ? "--climate-columns" : "--climate-units") +
                             " applies to CSV files only");
        return std::nullopt;
    }
    lines.rewind();
    return parseRecord(lines, path, reading);
}

ClimateRecord parseClimateRecord(std::string_view content, const std::string& name, const ClimateReading& reading) {
    LineReader text(content);
    LinesOf lines(text);
    return parseRecord(lines, name, reading);
}

ClimateRecord readClimateRecord(const std::string& path, const ClimateReading& reading) {
    FileLines file(path);
    LinesOf lines(file);
    return parseRecord(lines, path, reading);
}

}  // namespace arbolab
