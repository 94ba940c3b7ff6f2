#include "platform/number_text.hpp"

#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

#include "platform/errors.hpp"
#include "platform/short_numbers.hpp"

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

}  // namespace

std::optional<double> parseRealToken(std::string_view token) {
    std::size_t used = 0;
    if (std::optional<double> v = shortDecimalPrefix(token, used); v && used == token.size()) return v;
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
    std::size_t used = 0;
    if (std::optional<std::int32_t> v = shortIntPrefix(token, used); v && used == token.size()) return v;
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

// |value| × 10^decimals rounded to a whole number, in plain double
// arithmetic. The product is off the exact one by at most half an ulp, so
// its rounding is the exact one's unless it lies within a few ulps of a
// half; those rare cases (exact ties among them), values of 2^52 and more,
// NaN and Inf return false for std::to_chars, which rounds the exact value.
// The daily protocol writes half a million fields a run: to_chars alone
// would cost it tens of milliseconds.
bool roundScaled(double value, int decimals, std::uint64_t& u) {
    static constexpr double SCALE[5] = {1.0, 10.0, 100.0, 1000.0, 10000.0};
    const double scaled = std::fabs(value) * SCALE[decimals];
    if (!(scaled < 0x1.0p52)) return false;
    const auto whole = static_cast<std::int64_t>(scaled);  // the floor: non-negative, below 2^52
    const double rest = scaled - static_cast<double>(whole);
    if (std::fabs(rest - 0.5) <= scaled * 0x1.0p-50 + 0x1.0p-1000) return false;
    u = static_cast<std::uint64_t>(whole) + (rest > 0.5 ? 1 : 0);
    return true;
}

// The field: blanks, sign, the digits of u with a point before the last
// `decimals` of them (at least one digit before the point). Returns the end.
char* layoutFixed(char* p, std::uint64_t u, bool negative, int width, int decimals) {
    char digits[32];
    const int n = static_cast<int>(std::to_chars(digits, digits + 24, u).ptr - digits);
    const int shown = n > decimals ? n : decimals + 1;  // zeros in front where all are decimals
    const int len = (negative ? 1 : 0) + shown + (decimals > 0 ? 1 : 0);
    for (int i = len; i < width; ++i) *p++ = ' ';
    if (negative) *p++ = '-';
    for (int k = 0; k < shown; ++k) {
        if (k == shown - decimals) *p++ = '.';
        *p++ = k < shown - n ? '0' : digits[k - (shown - n)];
    }
    return p;
}

}  // namespace

char* putFixed(char* p, double value, int width, int decimals) {
    std::uint64_t u = 0;
    if (decimals >= 0 && decimals <= 4 && roundScaled(value, decimals, u))
        return layoutFixed(p, u, std::signbit(value), width, decimals);
    char buf[MAX_FIXED_CHARS];
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    const int len = ec == std::errc{} ? static_cast<int>(ptr - buf) : 0;
    for (int i = len; i < width; ++i) *p++ = ' ';
    std::memcpy(p, buf, static_cast<std::size_t>(len));
    return p + len;
}

char* putInt(char* p, long long value, int width) {
    char digits[24];
    const int len = static_cast<int>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits);
    for (int i = len; i < width; ++i) *p++ = ' ';
    std::memcpy(p, digits, static_cast<std::size_t>(len));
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
