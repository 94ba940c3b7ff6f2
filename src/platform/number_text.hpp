#pragma once
// Numbers as text, independent of the C locale: every file the program
// reads or writes and every number it shows goes through these functions.
#include <cstdint>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace arbolab {

// Strict token parsers, point as decimal separator. Reals take an optional
// sign, digits, an optional fraction and an optional exponent; integers only
// an optional sign and digits. NaN, Inf, hex and anything else give nullopt,
// and so does a value outside the type's range.
std::optional<double> parseRealToken(std::string_view token);
std::optional<std::int32_t> parseIntToken(std::string_view token);

// Typed-in text to number with the program-wide decimal separator; blanks
// around the number are allowed. Throws ConversionError on anything else.
double textToReal(std::string_view text, char decimalSeparator);
std::int32_t textToInt(std::string_view text);

// Fixed point, right-aligned in `width`, correctly rounded from the exact
// binary value; a wider value is written in full. A negative value that
// rounds to zero keeps its sign ("-0.00").
void appendFixed(std::string& out, double value, int width, int decimals);
// The same into a raw buffer, returning the end; a field (of putFixed or
// putInt) needs max(width, MAX_FIXED_CHARS) bytes of room.
inline constexpr int MAX_FIXED_CHARS = 340;
char* putFixed(char* p, double value, int width, int decimals);
char* putInt(char* p, long long value, int width);

// |value| × 10^decimals rounded to a whole number u, as the exact value
// rounds (decimals 0..4). False for the rare products within a few ulps of
// a half, for 2^52 and more, NaN and Inf: to_chars takes those.
inline bool roundScaled(double value, int decimals, std::uint64_t& u) noexcept {
    constexpr double SCALE[5] = {1.0, 10.0, 100.0, 1000.0, 10000.0};
    // The product is off the exact one by at most half an ulp, so its
    // rounding is the exact one's away from a half.
    const double scaled = std::fabs(value) * SCALE[decimals];
    if (!(scaled < 0x1.0p52)) return false;
    const auto whole = static_cast<std::int64_t>(scaled);  // the floor: non-negative, below 2^52
    const double rest = scaled - static_cast<double>(whole);
    if (std::fabs(rest - 0.5) <= scaled * 0x1.0p-50 + 0x1.0p-1000) return false;
    u = static_cast<std::uint64_t>(whole) + (rest > 0.5 ? 1 : 0);
    return true;
}

// "00" to "99": two digits per division, as integer-to-text routines write them.
inline constexpr char DIGIT_PAIRS[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The decimal digits of u written backward, ending just before q; returns
// their start.
template <class Unsigned>
inline char* digitsBackward(char* q, Unsigned u) {
    while (u >= 100) {
        q -= 2;
        std::memcpy(q, DIGIT_PAIRS + 2 * (u % 100), 2);
        u /= 100;
    }
    if (u >= 10) {
        q -= 2;
        std::memcpy(q, DIGIT_PAIRS + 2 * u, 2);
    } else {
        *--q = static_cast<char>('0' + u);
    }
    return q;
}

// putFixed for a width and decimals known when compiled, inline. The daily
// protocol writes half a million fields a run; the general writer's loops
// over a width and decimals it learns at run time cost a 100-year run about
// a third more processor time.
template <int WIDTH, int DECIMALS>
inline char* putFixedField(char* p, double value) {
    static_assert(WIDTH <= 10 && DECIMALS >= 1 && DECIMALS <= 4 && WIDTH >= DECIMALS + 2);
    constexpr std::uint64_t ONE = DECIMALS == 1 ? 10 : DECIMALS == 2 ? 100 : DECIMALS == 3 ? 1000 : 10000;
    std::uint64_t u = 0;
    if (!roundScaled(value, DECIMALS, u)) return putFixed(p, value, WIDTH, DECIMALS);
    // The whole part's room: the field less its point, decimals and sign.
    constexpr auto power = [](int n) {
        std::uint32_t v = 1;
        for (int k = 0; k < n; ++k) v *= 10;
        return v;
    };
    const bool negative = std::signbit(value);
    const std::uint32_t room = negative ? power(WIDTH - DECIMALS - 2) : power(WIDTH - DECIMALS - 1);
    if (u >= std::uint64_t{room} * ONE) return putFixed(p, value, WIDTH, DECIMALS);
    auto v = static_cast<std::uint32_t>(u);  // below room * ONE <= 10^(WIDTH - 1) < 2^32
    std::memcpy(p, "                ", 16);
    char* q = p + WIDTH;
    for (int k = 0; k + 1 < DECIMALS; k += 2) {
        q -= 2;
        std::memcpy(q, DIGIT_PAIRS + 2 * (v % 100), 2);
        v /= 100;
    }
    if constexpr (DECIMALS % 2 == 1) {
        *--q = static_cast<char>('0' + v % 10);
        v /= 10;
    }
    *--q = '.';
    q = digitsBackward(q, v);
    if (negative) *--q = '-';
    return p + WIDTH;
}
std::string fixed(double value, int width, int decimals);
void appendInt(std::string& out, long long value, int width);

// General format: up to `precision` significant digits, no trailing zeros,
// exponent form ("3.4E-6") for magnitudes below 0.00001 or of `precision`
// or more integer digits.
std::string formatGeneral(double value, int precision, char decimalSeparator);
inline std::string formatGeneral15(double value, char sep) { return formatGeneral(value, 15, sep); }
inline std::string formatGeneral5(double value, char sep) { return formatGeneral(value, 5, sep); }

// Shortest text that reads back to the same double.
std::string shortestRoundTrip(double value);

}  // namespace arbolab
