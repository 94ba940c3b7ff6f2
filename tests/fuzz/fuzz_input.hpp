#pragma once
// Shared by the fuzz targets: a fuzz input as text, and the whole-run input
// split into its files by separator lines.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace arbolab::fuzz {

inline std::string_view asText(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// A whole-run input: sections separated by lines of "=====". The sections
// are parameter file, chronology, latitude, end year, then one climate file
// per year from 1950 on.
inline constexpr std::string_view SECTION_BREAK = "\n=====\n";

inline std::vector<std::string_view> sections(std::string_view text) {
    std::vector<std::string_view> out;
    for (;;) {
        const std::size_t at = text.find(SECTION_BREAK);
        if (at == std::string_view::npos) {
            out.push_back(text);
            return out;
        }
        out.push_back(text.substr(0, at));
        text.remove_prefix(at + SECTION_BREAK.size());
    }
}

}  // namespace arbolab::fuzz
