#include "io/csv_table.hpp"

#include <algorithm>

#include "platform/errors.hpp"
#include "platform/text_checks.hpp"

namespace arbolab {

bool CsvFields::split(std::string_view line, std::size_t last) {
    fields_.clear();
    unescaped_.clear();
    const char* p = line.data();
    const char* const end = line.data() + line.size();
    for (;;) {
        const char* start = p;
        while (p < end && (*p == ' ' || (*p == '\t' && separator_ != '\t'))) ++p;
        if (p < end && *p == '"') {
            start = ++p;
            bool escaped = false;
            for (;;) {
                while (p < end && *p != '"') ++p;
                if (p == end) return false;
                if (p + 1 < end && p[1] == '"') {
                    escaped = true;
                    p += 2;
                    continue;
                }
                break;
            }
            std::string_view field(start, static_cast<std::size_t>(p - start));
            if (escaped) {
                std::string& kept = unescaped_.emplace_back();
                for (std::size_t k = 0; k < field.size(); ++k) {
                    kept += field[k];
                    if (field[k] == '"') ++k;
                }
                field = kept;
            }
            fields_.push_back(field);
            while (p < end && *p != separator_) ++p;
        } else {
            while (p < end && *p != separator_) ++p;
            fields_.push_back(trimmed(std::string_view(start, static_cast<std::size_t>(p - start))));
        }
        if (p == end || fields_.size() > last) return true;
        ++p;
    }
}

std::vector<std::string> splitCsvLine(std::string_view line, const std::string& where, char separator) {
    CsvFields fields(separator);
    if (!fields.split(line)) throw InputError(where + ": a quoted field is not closed");
    std::vector<std::string> out;
    for (std::size_t i = 0; i < fields.size(); ++i) out.emplace_back(fields[i]);
    return out;
}

LineReader::LineReader(std::string_view text) : text_(text) {
    pos_ = text_.size() - withoutByteOrderMark(text_).size();
    // CR alone ends the lines of a spreadsheet's "CSV (Macintosh)": told by
    // the first line end.
    const std::size_t first = text_.find_first_of("\r\n", pos_);
    crOnly_ = first != std::string_view::npos && text_[first] == '\r' &&
              (first + 1 >= text_.size() || text_[first + 1] != '\n');
}

std::optional<std::string_view> LineReader::next() noexcept {
    if (pos_ >= text_.size()) return std::nullopt;
    std::size_t end = text_.find(crOnly_ ? '\r' : '\n', pos_);
    if (end == std::string_view::npos) end = text_.size();
    std::string_view line = text_.substr(pos_, end - pos_);
    pos_ = end + 1;
    if (!crOnly_ && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++number_;
    return line;
}

int columnOf(const std::vector<std::string>& header, std::string_view name) noexcept {
    for (std::size_t i = 0; i < header.size(); ++i) {
        const std::string_view h = trimmed(header[i]);
        if (h.size() != name.size()) continue;
        bool same = true;
        for (std::size_t k = 0; k < h.size() && same; ++k) {
            auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
            same = lower(h[k]) == lower(name[k]);
        }
        if (same) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace arbolab
