#include "platform/number_text.hpp"

#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

#include "platform/errors.hpp"

namespace arbolab {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Checks the shape sign? digits [. digits] [(e|E) sign? digits]; at least one
// mantissa digit.
bool hasRealShape(std::string_view t) {
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < t.size() && isDigit(t[i])) { ++i; ++digits; }
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && isDigit(t[i])) { ++i; ++digits; }
    }
    if (digits == 0) return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        std::size_t expDigits = 0;
        while (i < t.size() && isDigit(t[i])) { ++i; ++expDigits; }
        if (expDigits == 0) return false;
    }
    return i == t.size();
}

std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Climate files hold millions of short decimals, so the common shape gets a
// path of its own: sign, at most 15 digits, an optional point, no exponent.
// Such a mantissa and the power of ten are both exact doubles, so the one
// division is correctly rounded, the same double from_chars gives.
// Anything else returns nullopt and takes the general path.
std::optional<double> shortDecimal(std::string_view t) noexcept {
    static constexpr double POW10[16] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    std::size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    std::uint64_t mantissa = 0;
    int digits = 0, fraction = 0;
    for (; i < t.size() && isDigit(t[i]); ++i, ++digits) mantissa = mantissa * 10 + static_cast<unsigned>(t[i] - '0');
    if (i < t.size() && t[i] == '.')
        for (++i; i < t.size() && isDigit(t[i]); ++i, ++digits, ++fraction)
            mantissa = mantissa * 10 + static_cast<unsigned>(t[i] - '0');
    if (digits == 0 || digits > 15 || i != t.size()) return std::nullopt;
    double v = static_cast<double>(mantissa);
    if (fraction > 0) v /= POW10[fraction];
    return negative ? -v : v;
}

// Sign and at most nine digits cannot overflow an int32.
std::optional<std::int32_t> shortInt(std::string_view t) noexcept {
    std::size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    if (i == t.size() || t.size() - i > 9) return std::nullopt;
    std::int32_t v = 0;
    for (; i < t.size(); ++i) {
        if (!isDigit(t[i])) return std::nullopt;
        v = v * 10 + (t[i] - '0');
    }
    return negative ? -v : v;
}

}  // namespace

std::optional<double> parseRealToken(std::string_view token) {
    if (std::optional<double> v = shortDecimal(token)) return v;
    if (!hasRealShape(token)) return std::nullopt;
    if (token.front() == '+') token.remove_prefix(1);
    double v = 0;
    auto [ptr, ec] = std::from_chars(token.data(), token.data() + token.size(), v,
                                     std::chars_format::general);
    if (ec != std::errc{} || ptr != token.data() + token.size()) return std::nullopt;
    if (!std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<std::int32_t> parseIntToken(std::string_view token) {
    if (std::optional<std::int32_t> v = shortInt(token)) return v;
    if (!token.empty() && token.front() == '+') token.remove_prefix(1);
    if (token.empty() || (token.front() == '-' && token.size() == 1)) return std::nullopt;
    std::int32_t v = 0;
    auto [ptr, ec] = std::from_chars(token.data(), token.data() + token.size(), v);
    if (ec != std::errc{} || ptr != token.data() + token.size()) return std::nullopt;
    return v;
}

double textToReal(std::string_view text, char decimalSeparator) {
    std::string_view t = trimBlanks(text);
    std::string normal(t);
    bool ok = true;
    for (char& c : normal) {
        if (c == decimalSeparator) c = '.';
        else if (c == '.') ok = false;  // a point is foreign under another separator
    }
    std::optional<double> v = ok ? parseRealToken(normal) : std::nullopt;
    if (!v) throw ConversionError("\"" + std::string(text) + "\" is an invalid floating point value");
    return *v;
}

std::int32_t textToInt(std::string_view text) {
    std::optional<std::int32_t> v = parseIntToken(trimBlanks(text));
    if (!v) throw ConversionError("\"" + std::string(text) + "\" is an invalid integer");
    return *v;
}

namespace {

constexpr char DIGIT_PAIRS[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the decimal digits of u ending just before `end`; returns the start.
char* digitsBackward(char* end, std::uint64_t u) {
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
int decimalDigits(std::uint64_t u) {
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

// Fast path of putFixed for up to 4 decimals, in plain double arithmetic.
// The product v × 10^d is off the exact one by at most half an ulp, so its
// rounding to a whole number is the exact one's unless it lies within a few
// ulps of a half; those rare cases (exact ties among them) take the general
// path. Returns the end of the text, or nullptr for the general path.
char* fastFixed(char* p, double value, int width, int decimals) {
    static constexpr double SCALE[5] = {1.0, 10.0, 100.0, 1000.0, 10000.0};
    if (decimals < 0 || decimals > 4) return nullptr;
    const double scaled = std::fabs(value) * SCALE[decimals];
    if (!(scaled < 0x1.0p52)) return nullptr;  // also NaN and Inf
    // Truncation is the floor here (non-negative, below 2^52), and one
    // instruction where std::floor is a library call on baseline x86-64.
    const auto whole = static_cast<std::int64_t>(scaled);
    const double rest = scaled - static_cast<double>(whole);
    if (std::fabs(rest - 0.5) <= scaled * 0x1.0p-50 + 0x1.0p-1000) return nullptr;
    const auto u = static_cast<std::uint64_t>(whole) + (rest > 0.5 ? 1 : 0);
    // The field: blanks, sign, the digits of u with a point before the
    // last `decimals` of them (at least one digit before the point).
    const int digits = decimalDigits(u);
    const int shown = digits > decimals ? digits : decimals + 1;
    const bool negative = std::signbit(value);
    const int len = (negative ? 1 : 0) + shown + (decimals > 0 ? 1 : 0);
    if (width > len) {
        if (width <= 16) std::memcpy(p, "                ", 16);  // one move, the excess is overwritten
        else std::memset(p, ' ', static_cast<std::size_t>(width - len));
        p += width - len;
    }
    char* const end = p + len;
    char* q = end;
    std::uint64_t left = u;
    for (int k = 0; k < decimals; ++k) {
        *--q = static_cast<char>('0' + left % 10);
        left /= 10;
    }
    if (decimals > 0) *--q = '.';
    // Integer digits by pairs.
    while (left >= 100) {
        q -= 2;
        std::memcpy(q, DIGIT_PAIRS + 2 * (left % 100), 2);
        left /= 100;
    }
    if (left >= 10) {
        q -= 2;
        std::memcpy(q, DIGIT_PAIRS + 2 * left, 2);
    } else {
        *--q = static_cast<char>('0' + left);
    }
    if (negative) *--q = '-';
    return end;
}

}  // namespace

char* putFixed(char* p, double value, int width, int decimals) {
    if (char* fast = fastFixed(p, value, width, decimals)) return fast;
    char buf[MAX_FIXED_CHARS];
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    const int len = ec == std::errc{} ? static_cast<int>(ptr - buf) : 0;
    for (int i = len; i < width; ++i) *p++ = ' ';
    std::memcpy(p, buf, static_cast<std::size_t>(len));
    return p + len;
}

char* putInt(char* p, long long value, int width) {
    std::uint64_t u = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    int digits = 1;
    for (std::uint64_t t = u; t >= 10; t /= 10) ++digits;
    const int len = (value < 0 ? 1 : 0) + digits;
    for (int i = len; i < width; ++i) *p++ = ' ';
    (void)digitsBackward(p + len, u);
    if (value < 0) *p = '-';
    return p + len;
}

void appendFixed(std::string& out, double value, int width, int decimals) {
    char buf[MAX_FIXED_CHARS + 64];
    char* end = putFixed(buf, value, width < 64 ? width : 64, decimals);
    if (width > 64) out.append(static_cast<std::size_t>(width - 64), ' ');
    out.append(buf, end);
}

void appendInt(std::string& out, long long value, int width) {
    char buf[96];
    char* end = putInt(buf, value, width < 64 ? width : 64);
    if (width > 64) out.append(static_cast<std::size_t>(width - 64), ' ');
    out.append(buf, end);
}

std::string fixed(double value, int width, int decimals) {
    std::string s;
    appendFixed(s, value, width, decimals);
    return s;
}

std::string formatGeneral(double value, int precision, char decimalSeparator) {
    if (std::isnan(value)) return "Nan";
    if (std::isinf(value)) return value > 0 ? "+Inf" : "-Inf";
    if (value == 0) return "0";

    // Round to `precision` significant digits once, then lay the digits out.
    char buf[64];
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific,
                                   precision - 1);
    (void)ec;
    std::string_view sci(buf, static_cast<std::size_t>(ptr - buf));
    bool negative = sci.front() == '-';
    if (negative) sci.remove_prefix(1);
    std::size_t ePos = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, ePos))
        if (isDigit(c)) digits += c;
    int exponent = 0;
    std::string_view expText = sci.substr(ePos + 1);
    if (expText.front() == '+') expText.remove_prefix(1);
    std::from_chars(expText.data(), expText.data() + expText.size(), exponent);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    std::string out;
    if (negative) out += '-';
    if (exponent < -5 || exponent >= precision) {
        out += digits[0];
        if (digits.size() > 1) {
            out += decimalSeparator;
            out.append(digits, 1);
        }
        out += 'E';
        if (exponent < 0) out += '-';
        out += std::to_string(std::abs(exponent));
    } else if (exponent < 0) {
        out += '0';
        out += decimalSeparator;
        out.append(static_cast<std::size_t>(-exponent - 1), '0');
        out += digits;
    } else {
        std::size_t intDigits = static_cast<std::size_t>(exponent) + 1;
        if (digits.size() <= intDigits) {
            out += digits;
            out.append(intDigits - digits.size(), '0');
        } else {
            out.append(digits, 0, intDigits);
            out += decimalSeparator;
            out.append(digits, intDigits);
        }
    }
    return out;
}

std::string shortestRoundTrip(double value) {
    char buf[64];
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value);
    (void)ec;
    return std::string(buf, ptr);
}

}  // namespace arbolab
