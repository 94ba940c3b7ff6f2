#pragma once
// Numbers as text, independent of the C locale: every file the program
// reads or writes and every number it shows goes through these functions.
#include <cstdint>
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
// The same into a raw buffer, returning the end; a field needs at most
// max(width, MAX_FIXED_CHARS) bytes.
inline constexpr int MAX_FIXED_CHARS = 340;
char* putFixed(char* p, double value, int width, int decimals);
char* putInt(char* p, long long value, int width);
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
