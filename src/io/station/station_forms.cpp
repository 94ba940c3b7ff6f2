#include "io/station/station_forms.hpp"

#include "io/csv_table.hpp"
#include "io/station/ghcn_dly.hpp"
#include "io/station/station_csv.hpp"
#include "platform/errors.hpp"
#include "platform/file_lines.hpp"
#include "platform/number_text.hpp"
#include "platform/text_cursor.hpp"

namespace arbolab {
namespace {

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
ClimateRecord parseRecord(LineSource& lines, const std::string& name, ClimateUnits units) {
    std::optional<std::string_view> first = lines.next();
    while (first && trimmed(*first).empty()) first = lines.next();  // as a per-year file's blank start
    if (!first) throw InputError("The climate file \"" + name + "\" is empty");
    if (looksLikeDly(*first)) {
        if (units == ClimateUnits::Standard) throw InputError(unitsFixed(name, "GHCN-Daily .dly file", "tenths of °C and of mm"));
        return readGhcnDly(lines, *first, name);
    }
    if (first->find(',') != std::string_view::npos) {
        const std::vector<std::string> header = splitCsvLine(*first, "The climate file \"" + name + "\", line " + std::to_string(lines.number()));
        if (columnOf(header, "station") == 0 && columnOf(header, "date") == 1) {
            if (units == ClimateUnits::Standard)
                throw InputError(unitsFixed(name, "GHCN-Daily station CSV", "tenths of °C and of mm"));
            return readStationCsv(lines, header, name, GHCN_STATION_CSV);
        }
        if (columnOf(header, "station") >= 0 && columnOf(header, "date") >= 0) {
            if (units == ClimateUnits::Unstated) throw InputError(unitsRequired(name));
            return readStationCsv(lines, header, name, units == ClimateUnits::Metric ? CDO_METRIC_CSV : CDO_STANDARD_CSV);
        }
        if (columnOf(header, "date") >= 0) {
            if (units == ClimateUnits::Standard) throw InputError(unitsFixed(name, "plain climate CSV", "°C and mm"));
            return readStationCsv(lines, header, name, PLAIN_CSV);
        }
        throw InputError("The climate file \"" + name + "\" has a header without a date column; Arbolab reads " +
                         std::string(CLIMATE_KINDS));
    }
    throw InputError("The climate file \"" + name + "\" is none of the forms Arbolab reads: " + std::string(CLIMATE_KINDS));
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

std::optional<ClimateRecord> readClimateRecordUnlessYearFile(const std::string& path, ClimateUnits units) {
    FileLines file(path);
    RewoundLines lines(file);
    if (startsLikeYearFile(lines)) return std::nullopt;
    lines.rewind();
    return parseRecord(lines, path, units);
}

ClimateRecord parseClimateRecord(std::string_view content, const std::string& name, ClimateUnits units) {
    LineReader text(content);
    LinesOf lines(text);
    return parseRecord(lines, name, units);
}

ClimateRecord readClimateRecord(const std::string& path, ClimateUnits units) {
    FileLines file(path);
    LinesOf lines(file);
    return parseRecord(lines, path, units);
}

}  // namespace arbolab
