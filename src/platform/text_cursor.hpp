#pragma once
// Reads a whole text file held in memory the way the input files are laid
// out: whitespace-separated number tokens, rests of lines, whole lines.
// Accepts CR LF, LF and CR line ends.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace arbolab {

class TextCursor {
public:
    explicit TextCursor(std::string_view text) : text_(text) {}

    bool atEnd() const noexcept { return pos_ >= text_.size(); }
    // 1-based line of the current position, for error messages.
    int line() const noexcept;

    // Skips blanks, tabs, line ends and other control characters, then takes
    // the run of characters up to the next one of them. nullopt at the end.
    std::optional<std::string_view> nextToken() noexcept;

    // The token as a real or integer. nullopt at the end of the text; throws
    // ConversionError (naming `what`) when the token is not such a number.
    std::optional<double> nextReal(std::string_view what);
    std::optional<std::int32_t> nextInt(std::string_view what);

    // The characters up to the line end, and the line end itself.
    std::string_view readLine() noexcept;
    void skipLine() noexcept { (void)readLine(); }

    // True when only whitespace and control characters are left.
    bool onlyBlankLeft() const noexcept;

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

}  // namespace arbolab
