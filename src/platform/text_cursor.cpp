#include "platform/text_cursor.hpp"

#include <string>

#include "platform/errors.hpp"
#include "platform/text_checks.hpp"
#include "platform/number_text.hpp"

namespace arbolab {
namespace {

[[noreturn]] void badToken(std::string_view what, std::string_view token, int line) {
    throw ConversionError(std::string(what) + ", line " + std::to_string(line) + ": " + quotedValue(token) +
                          " is not a valid number");
}

}  // namespace

int TextCursor::line() const noexcept {
    int n = 1;
    for (std::size_t i = 0; i < pos_ && i < text_.size(); ++i) {
        if (text_[i] == '\n') ++n;
        else if (text_[i] == '\r' && (i + 1 >= text_.size() || text_[i + 1] != '\n')) ++n;
    }
    return n;
}

std::optional<std::string_view> TextCursor::nextToken() noexcept {
    while (pos_ < text_.size() && isSeparator(text_[pos_])) ++pos_;
    if (pos_ >= text_.size()) return std::nullopt;
    std::size_t start = pos_;
    while (pos_ < text_.size() && !isSeparator(text_[pos_])) ++pos_;
    return text_.substr(start, pos_ - start);
}

std::optional<double> TextCursor::nextRealToken(std::string_view what) {
    std::optional<std::string_view> t = nextToken();
    if (!t) return std::nullopt;
    std::optional<double> v = parseRealToken(*t);
    if (!v) badToken(what, *t, line());
    return v;
}

std::optional<std::int32_t> TextCursor::nextIntToken(std::string_view what) {
    std::optional<std::string_view> t = nextToken();
    if (!t) return std::nullopt;
    std::optional<std::int32_t> v = parseIntToken(*t);
    if (!v) badToken(what, *t, line());
    return v;
}

std::string_view TextCursor::readLine() noexcept {
    std::size_t start = pos_;
    while (pos_ < text_.size() && text_[pos_] != '\r' && text_[pos_] != '\n') ++pos_;
    std::string_view content = text_.substr(start, pos_ - start);
    if (pos_ < text_.size()) {
        if (text_[pos_] == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') pos_ += 2;
        else ++pos_;
    }
    return content;
}

bool TextCursor::onlyBlankLeft() const noexcept {
    for (std::size_t i = pos_; i < text_.size(); ++i)
        if (!isSeparator(text_[i])) return false;
    return true;
}

}  // namespace arbolab
