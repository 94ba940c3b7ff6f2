#include "io/station/exact_decimal.hpp"

namespace arbolab {

ExactDecimal parseExactDecimal(std::string_view text) noexcept {
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    while (end > p && (end[-1] == ' ' || end[-1] == '\t')) --end;
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
    auto digit = [](char c) { return static_cast<unsigned>(c - '0') < 10; };

    // The significant digits as one string of digits and the power of ten
    // of its last one: value = digits * 10^power.
    const char* const wholeStart = p;
    while (p < end && digit(*p)) ++p;
    const char* const wholeEnd = p;
    const char* fractionStart = p;
    const char* fractionEnd = p;
    if (p < end && *p == '.') {
        fractionStart = ++p;
        while (p < end && digit(*p)) ++p;
        fractionEnd = p;
    }
    if (wholeStart == wholeEnd && fractionStart == fractionEnd) return {};
    long long power = -(fractionEnd - fractionStart);
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        bool negativeExponent = false;
        if (p < end && (*p == '-' || *p == '+')) negativeExponent = *p++ == '-';
        if (p == end) return {};
        long long exponent = 0;
        for (; p < end && digit(*p); ++p)
            if (exponent < 100'000) exponent = exponent * 10 + (*p - '0');
        power += negativeExponent ? -exponent : exponent;
    }
    if (p != end) return {};

    // Leading zeros say nothing, trailing zeros only raise the power.
    std::string_view whole(wholeStart, static_cast<std::size_t>(wholeEnd - wholeStart));
    std::string_view fraction(fractionStart, static_cast<std::size_t>(fractionEnd - fractionStart));
    while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1), ++power;
    if (fraction.empty())
        while (!whole.empty() && whole.back() == '0') whole.remove_suffix(1), ++power;
    while (!whole.empty() && whole.front() == '0') whole.remove_prefix(1);
    if (whole.empty())
        while (!fraction.empty() && fraction.front() == '0') fraction.remove_prefix(1);
    const long long digits = static_cast<long long>(whole.size() + fraction.size());
    if (digits == 0) return {DecimalStatus::Number, 0};
    if (digits + power > EXACT_WHOLE_DIGITS) return {DecimalStatus::TooLarge, 0};
    if (power < -EXACT_DECIMALS) return {DecimalStatus::TooManyDecimals, 0};

    // At most 9 + 24 digits: well inside the 38 an Exact holds.
    Exact v = 0;
    for (const char c : whole) v = v * 10 + (c - '0');
    for (const char c : fraction) v = v * 10 + (c - '0');
    for (long long k = power; k > -EXACT_DECIMALS; --k) v *= 10;
    return {DecimalStatus::Number, negative ? -v : v};
}

}  // namespace arbolab
