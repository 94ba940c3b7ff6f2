#include "platform/number_text.hpp"

#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

#include "platform/errors.hpp"
#include "platform/text_checks.hpp"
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
    if (!v) throw ConversionError(quotedValue(text) + " is an invalid floating point value");
    return *v;
}

std::int32_t textToInt(std::string_view text) {
    std::optional<std::int32_t> v = parseIntToken(trimBlanks(text));
    if (!v) throw ConversionError(quotedValue(text) + " is an invalid integer");
    return *v;
}

namespace {

// The text q[0..len) right-aligned in `width` at p; returns the end. A field
// of the usual width is moved in fixed-size copies (q has 32 bytes, p
// MAX_FIXED_CHARS): calls to memset and memcpy for a few bytes would cost
// more than the digits.
char* placed(char* p, const char* q, int len, int width) {
    if (width <= 16) {
        std::memcpy(p, "                ", 16);
        p += width > len ? width - len : 0;
        std::memcpy(p, q, 32);  // len <= 22; the rest is overwritten or left beyond the end
        return p + len;
    }
    for (int i = len; i < width; ++i) *p++ = ' ';
    std::memcpy(p, q, static_cast<std::size_t>(len));
    return p + len;
}

// The field: blanks, sign, the digits of u with a point before the last
// `decimals` of them (at least one digit before the point). Returns the end.
char* layoutFixed(char* p, std::uint64_t u, bool negative, int width, int decimals) {
    char text[64];
    char* const end = text + 32;
    char* q = end;
    int k = decimals;
    for (; k >= 2; k -= 2) {
        q -= 2;
        std::memcpy(q, DIGIT_PAIRS + 2 * (u % 100), 2);
        u /= 100;
    }
    if (k == 1) {
        *--q = static_cast<char>('0' + u % 10);
        u /= 10;
    }
    if (decimals > 0) *--q = '.';
    q = digitsBackward(q, u);
    if (negative) *--q = '-';
    return placed(p, q, static_cast<int>(end - q), width);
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
    const std::uint64_t u = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    char text[64];
    char* const end = text + 32;
    char* q = digitsBackward(end, u);
    if (value < 0) *--q = '-';
    return placed(p, q, static_cast<int>(end - q), width);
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
