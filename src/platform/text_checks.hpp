#pragma once
// What every input text is checked for before it is read as data, and how
// a value is shown in a message: a file of another kind (binary, UTF-16)
// is named as such, never read as garbage, and a message never carries
// megabytes or raw control bytes of what it quotes.
#include <cstddef>
#include <string>
#include <string_view>

namespace arbolab {

// The longest line read from a file, and the longest first line (a
// header): beyond them a file is no text of lines as the inputs are, and
// holding it would cost memory without end (a file of NULs, /dev/zero).
inline constexpr std::size_t MAX_LINE_BYTES = std::size_t{1} << 20;
inline constexpr std::size_t MAX_HEADER_BYTES = std::size_t{64} << 10;

// `value` in double quotes as a message shows it: at most 80 characters
// (cut at a character's start, with "..." and the whole length after), tab,
// CR, LF and every other control byte escaped (\t, \r, \n, \x00).
// A file name is shown to `most` = 4096 (the longest path the system opens).
std::string quotedValue(std::string_view value, std::size_t most = 80);

// The UTF-8 byte-order mark removed where the text starts with it.
std::string_view withoutByteOrderMark(std::string_view text) noexcept;

// InputError naming `path` when the text is UTF-16 (its byte-order mark, or
// NULs between ASCII letters) or holds a NUL byte (naming its line, counted
// from `firstLine` at the text's start).
void checkTextBytes(std::string_view text, const std::string& path, int firstLine = 1);

// InputError when a file name holds a NUL byte (from R or Python, where a
// string may): the system would open the name cut there, and a message
// would end there.
void checkFileName(const std::string& path);

}  // namespace arbolab
