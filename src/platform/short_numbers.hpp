#pragma once
// The short common number shapes, read in place: inline, because the
// climate reader runs them for every field of every day of every year.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace arbolab {

inline bool isAsciiDigit(char c) noexcept { return c >= '0' && c <= '9'; }

// Climate files hold millions of short decimals, so the common shape gets a
// path of its own: sign, at most 15 digits, an optional point, no exponent.
// Such a mantissa and the power of ten are both exact doubles, so the one
// division is correctly rounded, the same double from_chars gives.
inline std::optional<double> shortDecimalPrefix(std::string_view t, std::size_t& used) noexcept {
    static constexpr double POW10[16] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    std::size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    std::uint64_t mantissa = 0;
    int digits = 0, fraction = 0;
    for (; i < t.size() && isAsciiDigit(t[i]); ++i, ++digits) mantissa = mantissa * 10 + static_cast<unsigned>(t[i] - '0');
    if (i < t.size() && t[i] == '.')
        for (++i; i < t.size() && isAsciiDigit(t[i]); ++i, ++digits, ++fraction)
            mantissa = mantissa * 10 + static_cast<unsigned>(t[i] - '0');
    if (digits == 0 || digits > 15 || (i < t.size() && (t[i] == 'e' || t[i] == 'E'))) return std::nullopt;
    double v = static_cast<double>(mantissa);
    if (fraction > 0) v /= POW10[fraction];
    used = i;
    return negative ? -v : v;
}

// Sign and at most nine digits cannot overflow an int32.
inline std::optional<std::int32_t> shortIntPrefix(std::string_view t, std::size_t& used) noexcept {
    std::size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    const std::size_t first = i;
    std::int32_t v = 0;
    for (; i < t.size() && isAsciiDigit(t[i]); ++i) {
        if (i - first == 9) return std::nullopt;
        v = v * 10 + (t[i] - '0');
    }
    if (i == first) return std::nullopt;
    used = i;
    return negative ? -v : v;
}

}  // namespace arbolab
