#include "io/station/exact_decimal.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

namespace arbolab {
namespace {

constexpr auto POWERS_OF_TEN = [] {
    std::array<Exact, EXACT_DECIMALS + EXACT_WHOLE_DIGITS + 1> p{};  // to 10^33
    p[0] = 1;
    for (std::size_t k = 1; k < p.size(); ++k) p[k] = p[k - 1] * 10;
    return p;
}();

}  // namespace

Exact roundedUnits(Exact n, int c) noexcept {
    // floor((2|n| + d) / 2d) for d = c * 10^24, signed as n. A division by
    // a 128-bit number is a slow library call, and a record divides twice a
    // day; 2d = 2^25 * (c * 5^24), so the division is a shift and then one
    // by a number of 64 bits (floor(floor(a / b) / c) = floor(a / bc)).
    __extension__ typedef unsigned __int128 Wide;
    const Wide a = static_cast<Wide>(n < 0 ? -n : n);
    const Wide d = static_cast<Wide>(c) * static_cast<Wide>(EXACT_ONE);
    constexpr std::uint64_t FIVE_24 = 59'604'644'775'390'625ULL;  // 5^24
    const Wide q = ((2 * a + d) >> 25) / (static_cast<std::uint64_t>(c) * FIVE_24);
    return n < 0 ? -static_cast<Exact>(q) : static_cast<Exact>(q);
}

ExactDecimal parseExactDecimal(std::string_view text) noexcept {
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    while (end > p && (end[-1] == ' ' || end[-1] == '\t')) --end;
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
    auto digit = [](char c) { return static_cast<unsigned>(c - '0') < 10; };

    // The usual shape first: at most 9 whole digits and 9 decimals, no exponent.
    {
        const char* q = p;
        std::uint64_t m = 0;
        int wholeDigits = 0, decimals = 0;
        for (; q < end && digit(*q) && wholeDigits < 9; ++q, ++wholeDigits) m = m * 10 + static_cast<std::uint64_t>(*q - '0');
        if (q < end && *q == '.') {
            ++q;
            for (; q < end && digit(*q) && decimals < 9; ++q, ++decimals) m = m * 10 + static_cast<std::uint64_t>(*q - '0');
        }
        if (q == end && wholeDigits + decimals > 0) {
            const Exact v = static_cast<Exact>(m) * POWERS_OF_TEN[static_cast<std::size_t>(EXACT_DECIMALS - decimals)];
            return {DecimalStatus::Number, negative ? -v : v};
        }
    }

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

    // At most 9 + 24 digits: well inside the 38 an Exact holds. The first
    // 18 are gathered in 64 bits, the rest (rare) in 128.
    std::uint64_t head = 0;
    int used = 0;
    Exact v = 0;
    auto take = [&](char c) {
        if (used < 18) head = head * 10 + static_cast<std::uint64_t>(c - '0');
        else v = v * 10 + (c - '0');
        ++used;
    };
    for (const char c : whole) take(c);
    for (const char c : fraction) take(c);
    v += static_cast<Exact>(head) * POWERS_OF_TEN[std::max(0, used - 18)];
    v *= POWERS_OF_TEN[static_cast<std::size_t>(power + EXACT_DECIMALS)];
    return {DecimalStatus::Number, negative ? -v : v};
}

}  // namespace arbolab
