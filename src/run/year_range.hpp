#pragma once
// A span of years, as calibration and verification periods are given.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/number_text.hpp"

namespace arbolab {

// The years a record may hold: no calendar arithmetic overflows within
// them, and a loop over them ends.
inline constexpr int FIRST_YEAR = 1, LAST_YEAR = 9999;
inline constexpr bool yearOfRecord(long long y) noexcept { return y >= FIRST_YEAR && y <= LAST_YEAR; }

struct YearRange {
    int first = 0, last = 0;
    int years() const noexcept { return last - first + 1; }
};

// "Y1-Y2" as typed; nothing for any other text.
inline std::optional<YearRange> parseYearRange(const std::string& text) {
    const std::size_t dash = text.find('-', 1);
    if (dash == std::string::npos) return std::nullopt;
    const std::optional<std::int32_t> a = parseIntToken(text.substr(0, dash)), b = parseIntToken(text.substr(dash + 1));
    if (!a || !b) return std::nullopt;
    return YearRange{*a, *b};
}

// "Y1-Y2", or "Y1–Y2" with an en dash for print.
inline std::string yearRangeText(YearRange r, std::string_view dash = "-") {
    return std::to_string(r.first) + std::string(dash) + std::to_string(r.last);
}

}  // namespace arbolab
