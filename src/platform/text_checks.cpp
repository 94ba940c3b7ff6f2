#include "platform/text_checks.hpp"

#include <cstring>

#include "platform/errors.hpp"

namespace arbolab {

std::string quotedValue(std::string_view value, std::size_t most) {
    const std::size_t SHOWN = most;
    std::string out = "\"";
    std::size_t characters = 0, i = 0;
    for (; i < value.size() && characters < SHOWN; ++i) {
        const auto u = static_cast<unsigned char>(value[i]);
        if ((u & 0xC0) != 0x80) ++characters;  // a continuation byte is part of the character before
        if (characters > SHOWN) break;
        if (u == '\t') out += "\\t";
        else if (u == '\r') out += "\\r";
        else if (u == '\n') out += "\\n";
        else if (u < 0x20 || u == 0x7F) {
            static const char* const HEX = "0123456789abcdef";
            out += "\\x";
            out += HEX[u >> 4];
            out += HEX[u & 15];
        } else out += static_cast<char>(u);
    }
    while (i < value.size() && (static_cast<unsigned char>(value[i]) & 0xC0) == 0x80) out += value[i++];
    out += "\"";
    if (i < value.size()) {
        out.pop_back();
        out += "...\" (" + std::to_string(value.size()) + " bytes)";
    }
    return out;
}

std::string_view withoutByteOrderMark(std::string_view text) noexcept {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    return text;
}

void checkTextBytes(std::string_view text, const std::string& path, int firstLine) {
    const bool utf16Mark = text.substr(0, 2) == "\xFF\xFE" || text.substr(0, 2) == "\xFE\xFF";
    // Text in UTF-16 without its mark: an ASCII letter or digit, a NUL, and again.
    const auto ascii = [](char c) { return c > 0x20 && c < 0x7F; };
    const bool utf16Plain = text.size() >= 4 && ((ascii(text[0]) && text[1] == '\0' && ascii(text[2]) && text[3] == '\0') ||
                                                 (text[0] == '\0' && ascii(text[1]) && text[2] == '\0' && ascii(text[3])));
    if (utf16Mark || utf16Plain)
        throw InputError("The file \"" + path + "\" is in UTF-16 (Unicode text of two bytes a character); Arbolab reads "
                         "UTF-8 or ASCII: save it as \"UTF-8\" or \"CSV UTF-8\"");
    const void* nul = std::memchr(text.data(), '\0', text.size());
    if (!nul) return;
    const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(nul) - text.data());
    int line = firstLine;
    for (std::size_t k = 0; k < at; ++k)
        if (text[k] == '\n' || (text[k] == '\r' && (k + 1 >= at || text[k + 1] != '\n'))) ++line;
    throw InputError("The file \"" + path + "\", line " + std::to_string(line) +
                     ", holds a NUL byte: it is no text file (a binary or damaged file?)");
}

void checkFileName(const std::string& path) {
    if (path.find('\0') != std::string::npos)
        throw InputError("The file name " + quotedValue(path, 4096) + " holds a NUL byte, which no file name can");
}

}  // namespace arbolab
