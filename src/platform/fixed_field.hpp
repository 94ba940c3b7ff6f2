#pragma once
// The fast path of fixed-point writing, inline so that a field of constant
// width and decimals (the daily protocol's) compiles to straight-line code.
// Values it cannot write exactly go to putFixed's general path.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/number_text.hpp"

namespace arbolab::fixed_detail {

inline constexpr char DIGIT_PAIRS[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

inline constexpr double SCALE[5] = {1.0, 10.0, 100.0, 1000.0, 10000.0};

// Writes the decimal digits of u, by pairs, ending just before `end`;
// returns the start.
inline char* digitsBackward(char* end, std::uint64_t u) {
    while (u >= 100) {
        end -= 2;
        std::memcpy(end, DIGIT_PAIRS + 2 * (u % 100), 2);
        u /= 100;
    }
    if (u >= 10) {
        end -= 2;
        std::memcpy(end, DIGIT_PAIRS + 2 * u, 2);
    } else {
        *--end = static_cast<char>('0' + u);
    }
    return end;
}

// Number of decimal digits of u (1 for 0), without dividing.
inline int decimalDigits(std::uint64_t u) {
    static constexpr std::uint64_t POW10[20] = {1ULL, 10ULL, 100ULL, 1000ULL, 10000ULL, 100000ULL,
        1000000ULL, 10000000ULL, 100000000ULL, 1000000000ULL, 10000000000ULL, 100000000000ULL,
        1000000000000ULL, 10000000000000ULL, 100000000000000ULL, 1000000000000000ULL,
        10000000000000000ULL, 100000000000000000ULL, 1000000000000000000ULL,
        10000000000000000000ULL};
    // log10 from the bit length (1233/4096 ≈ log10 2), then one correction.
    const int bits = 64 - __builtin_clzll(u | 1);
    const int guess = (bits * 1233) >> 12;
    return guess + 1 - (u < POW10[guess] ? 1 : 0);
}

// |value| × 10^decimals rounded to a whole number, in plain double
// arithmetic. The product is off the exact one by at most half an ulp, so
// its rounding is the exact one's unless it lies within a few ulps of a
// half; those rare cases (exact ties among them), values of 2^52 and more,
// NaN and Inf return false for the general path.
inline bool roundScaled(double value, int decimals, std::uint64_t& u) {
    const double scaled = std::fabs(value) * SCALE[decimals];
    if (!(scaled < 0x1.0p52)) return false;
    // Truncation is the floor here (non-negative, below 2^52), and one
    // instruction where std::floor is a library call on baseline x86-64.
    const auto whole = static_cast<std::int64_t>(scaled);
    const double rest = scaled - static_cast<double>(whole);
    if (std::fabs(rest - 0.5) <= scaled * 0x1.0p-50 + 0x1.0p-1000) return false;
    u = static_cast<std::uint64_t>(whole) + (rest > 0.5 ? 1 : 0);
    return true;
}

// The field: blanks, sign, the digits of u with a point before the last
// `decimals` of them (at least one digit before the point). Returns the end.
inline char* layoutFixed(char* p, std::uint64_t u, bool negative, int width, int decimals) {
    const int digits = decimalDigits(u);
    const int shown = digits > decimals ? digits : decimals + 1;
    const int len = (negative ? 1 : 0) + shown + (decimals > 0 ? 1 : 0);
    if (width > len) {
        if (width <= 16) std::memcpy(p, "                ", 16);  // one move; the excess is overwritten
        else std::memset(p, ' ', static_cast<std::size_t>(width - len));
        p += width - len;
    }
    char* const end = p + len;
    char* q = end;
    std::uint64_t left = u;
    int k = decimals;
    for (; k >= 2; k -= 2) {  // fraction digits by pairs too
        q -= 2;
        std::memcpy(q, DIGIT_PAIRS + 2 * (left % 100), 2);
        left /= 100;
    }
    if (k == 1) {
        *--q = static_cast<char>('0' + left % 10);
        left /= 10;
    }
    if (decimals > 0) *--q = '.';
    q = digitsBackward(q, left);
    if (negative) *--q = '-';
    return end;
}

// The text of +0 in a field, made at compile time: a quarter of the daily
// protocol's fields are exactly zero (no growth, no transpiration in winter).
template <int WIDTH, int DECIMALS>
inline constexpr std::array<char, WIDTH> ZERO_FIELD = [] {
    std::array<char, WIDTH> a{};
    for (char& c : a) c = ' ';
    int i = WIDTH - 1;
    for (int k = 0; k < DECIMALS; ++k) a[static_cast<std::size_t>(i--)] = '0';
    if (DECIMALS > 0) a[static_cast<std::size_t>(i--)] = '.';
    a[static_cast<std::size_t>(i)] = '0';
    return a;
}();

// The whole part of a field, right-aligned in four characters with its
// sign: "   0" to " 999" and "  -0" to "-999", made at compile time.
inline constexpr int TABLED_WHOLES = 1000;
inline constexpr auto WHOLE_TEXTS = [] {
    std::array<std::array<char, 4>, 2 * TABLED_WHOLES> t{};
    for (int negative = 0; negative < 2; ++negative)
        for (int whole = 0; whole < TABLED_WHOLES; ++whole) {
            std::array<char, 4>& f = t[static_cast<std::size_t>(negative * TABLED_WHOLES + whole)];
            f = {' ', ' ', ' ', ' '};
            int k = 3;
            int rest = whole;
            do {
                f[static_cast<std::size_t>(k--)] = static_cast<char>('0' + rest % 10);
                rest /= 10;
            } while (rest > 0);
            if (negative) f[static_cast<std::size_t>(k)] = '-';
        }
    return t;
}();

// The common field of the daily protocol (up to eight characters, two to
// four decimals, a whole part below 1000) from two table reads: fewer
// steps than writing its digits one pair at a time. False when the field
// is not of that kind; nothing is written then.
template <int WIDTH, int DECIMALS>
inline bool putTabledField(char* p, std::uint64_t u, bool negative) {
    constexpr int INT_CHARS = WIDTH - 1 - DECIMALS;
    static_assert(WIDTH <= 8 && DECIMALS >= 2 && DECIMALS <= 4 && INT_CHARS >= 3 && INT_CHARS <= 5);
    constexpr auto SCALE_U = static_cast<std::uint64_t>(DECIMALS == 2 ? 100 : DECIMALS == 3 ? 1000 : 10000);
    const std::uint64_t whole = u / SCALE_U;
    const auto fraction = static_cast<unsigned>(u % SCALE_U);
    if (whole >= TABLED_WHOLES) return false;
    const char* w = WHOLE_TEXTS[static_cast<std::size_t>(negative ? TABLED_WHOLES : 0) + whole].data();
    if constexpr (INT_CHARS == 5) {
        p[0] = ' ';
        std::memcpy(p + 1, w, 4);
    } else if constexpr (INT_CHARS == 4) {
        std::memcpy(p, w, 4);
    } else {
        if (w[0] != ' ') return false;  // four characters do not fit in three
        std::memcpy(p, w + 1, 3);
    }
    char* f = p + INT_CHARS;
    *f++ = '.';
    if constexpr (DECIMALS == 2) {
        std::memcpy(f, DIGIT_PAIRS + 2 * fraction, 2);
    } else if constexpr (DECIMALS == 3) {
        std::memcpy(f, DIGIT_PAIRS + 2 * (fraction / 10), 2);
        f[2] = static_cast<char>('0' + fraction % 10);
    } else {
        std::memcpy(f, DIGIT_PAIRS + 2 * (fraction / 100), 2);
        std::memcpy(f + 2, DIGIT_PAIRS + 2 * (fraction % 100), 2);
    }
    return true;
}

}  // namespace arbolab::fixed_detail

namespace arbolab {

// putFixed for a width and decimals known at compile time.
template <int WIDTH, int DECIMALS>
inline char* putFixedField(char* p, double value) {
    static_assert(DECIMALS >= 0 && DECIMALS <= 4 && WIDTH <= 16 && WIDTH >= DECIMALS + 2);
    if (value == 0 && !std::signbit(value)) {
        std::memcpy(p, fixed_detail::ZERO_FIELD<WIDTH, DECIMALS>.data(), WIDTH);
        return p + WIDTH;
    }
    std::uint64_t u;
    if (fixed_detail::roundScaled(value, DECIMALS, u)) [[likely]] {
        if constexpr (WIDTH <= 8 && DECIMALS >= 2 && WIDTH - 1 - DECIMALS >= 3) {
            if (fixed_detail::putTabledField<WIDTH, DECIMALS>(p, u, std::signbit(value))) [[likely]]
                return p + WIDTH;
        }
        return fixed_detail::layoutFixed(p, u, std::signbit(value), WIDTH, DECIMALS);
    }
    return putFixed(p, value, WIDTH, DECIMALS);
}

}  // namespace arbolab
