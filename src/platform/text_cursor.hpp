#pragma once
// Reads a whole text file held in memory the way the input files are laid
// out: whitespace-separated number tokens, rests of lines, whole lines.
// Accepts CR LF, LF and CR line ends.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/short_numbers.hpp"

namespace arbolab {

class TextCursor {
public:
    explicit TextCursor(std::string_view text) : text_(text) {}

    bool atEnd() const noexcept { return pos_ >= text_.size(); }
    std::size_t position() const noexcept { return pos_; }
    // 1-based line of the current position, for error messages.
    int line() const noexcept;

    // Skips blanks, tabs, line ends and other control characters, then takes
    // the run of characters up to the next one of them. nullopt at the end.
    std::optional<std::string_view> nextToken() noexcept;

    // The token as a real or integer. nullopt at the end of the text; throws
    // ConversionError (naming `what`) when the token is not such a number.
    // The common short number is read where it stands, without cutting the
    // token first; anything else takes the token path.
    std::optional<double> nextReal(std::string_view what) {
        skipSeparators();
        std::size_t used = 0;
        if (std::optional<double> v = shortDecimalPrefix(text_.substr(pos_), used); v && endsToken(used)) {
            pos_ += used;
            return v;
        }
        return nextRealToken(what);
    }
    std::optional<std::int32_t> nextInt(std::string_view what) {
        skipSeparators();
        std::size_t used = 0;
        if (std::optional<std::int32_t> v = shortIntPrefix(text_.substr(pos_), used); v && endsToken(used)) {
            pos_ += used;
            return v;
        }
        return nextIntToken(what);
    }

    // The characters up to the line end, and the line end itself.
    std::string_view readLine() noexcept;
    void skipLine() noexcept { (void)readLine(); }

    // True when only whitespace and control characters are left.
    bool onlyBlankLeft() const noexcept;

    // Blank, tab, line ends and every other control character separate tokens.
    static bool isSeparator(char c) noexcept {
        const auto u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7F;
    }

private:
    void skipSeparators() noexcept {
        while (pos_ < text_.size() && isSeparator(text_[pos_])) ++pos_;
    }
    bool endsToken(std::size_t used) const noexcept {
        return pos_ + used == text_.size() || isSeparator(text_[pos_ + used]);
    }
    std::optional<double> nextRealToken(std::string_view what);
    std::optional<std::int32_t> nextIntToken(std::string_view what);

    std::string_view text_;
    std::size_t pos_ = 0;
};

}  // namespace arbolab
