#pragma once
// Comma-separated text with a header line, as station records and
// chronology tables are served: fields may be quoted ("" inside quotes is
// one quote), line ends may be LF or CR LF, a byte-order mark is skipped.
// Station records may also come separated by semicolons or tabs.
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace arbolab {

// The fields of one line, as views into the line where no quote is doubled
// inside them; reused from line to line without allocating.
class CsvFields {
public:
    explicit CsvFields(char separator = ',') : separator_(separator) {}
    // Fields 0 to `last`; those after are not looked at, so a column of
    // other data after the last one read cannot fail a line. False for a
    // quote that is never closed.
    bool split(std::string_view line, std::size_t last = SIZE_MAX);
    std::size_t size() const noexcept { return fields_.size(); }
    // Field i, empty when the line has fewer fields.
    std::string_view operator[](std::size_t i) const noexcept { return i < fields_.size() ? fields_[i] : std::string_view(); }

private:
    char separator_;
    std::vector<std::string_view> fields_;
    std::deque<std::string> unescaped_;  // fields with a doubled quote, kept in place while views point at them
};

// The fields of one line as strings. Throws InputError naming `where` for a
// quote that is never closed.
std::vector<std::string> splitCsvLine(std::string_view line, const std::string& where, char separator = ',');

// Lines of a text, line ends (LF, CR LF, or CR alone where the first line
// ends so) removed, a leading byte-order mark skipped.
class LineReader {
public:
    explicit LineReader(std::string_view text);
    // The next line, nullopt at the end; `number()` is its 1-based number.
    std::optional<std::string_view> next() noexcept;
    int number() const noexcept { return number_; }
    std::size_t size() const noexcept { return text_.size(); }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
    int number_ = 0;
    bool crOnly_ = false;
};

// The index of the header field equal to `name` ignoring case and blanks
// around it; -1 when there is none.
int columnOf(const std::vector<std::string>& header, std::string_view name) noexcept;

// Blanks and tabs removed from both ends.
inline std::string_view trimmed(std::string_view s) noexcept {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

}  // namespace arbolab
