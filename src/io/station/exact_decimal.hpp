#pragma once
// Decimal text read exactly, so that a station file's value becomes tenths
// with one rounding whatever digits it carries: 73.03999999999999 °F, the
// trace of a conversion through binary, or 0.48031522000000004 inches.
#include <string_view>

namespace arbolab {

// A count of 10^-24 of the file's unit. 24 decimals hold every digit a
// double prints (17 significant) and the longest tails real files carry
// (18 decimals); values are kept below 10^9 units, so that scaling them to
// tenths cannot overflow.
__extension__ typedef __int128 Exact;
inline constexpr int EXACT_DECIMALS = 24;
inline constexpr Exact EXACT_ONE = [] {
    Exact one = 1;
    for (int k = 0; k < EXACT_DECIMALS; ++k) one *= 10;
    return one;
}();
inline constexpr int EXACT_WHOLE_DIGITS = 9;

enum class DecimalStatus { Number, NotANumber, TooManyDecimals, TooLarge };

struct ExactDecimal {
    DecimalStatus status = DecimalStatus::NotANumber;
    Exact value = 0;
};

// "12", "-0.5", "+3.25", ".5", "7.", "1.5e-3", blanks around allowed.
// TooManyDecimals where a nonzero digit lies past the 24th decimal,
// TooLarge for a magnitude of 10^9 or more.
ExactDecimal parseExactDecimal(std::string_view text) noexcept;

// An exact count as a whole number of units (for tests and messages).
constexpr Exact exactUnits(long long units) noexcept { return static_cast<Exact>(units) * EXACT_ONE; }

// n / (c * 10^24) rounded half away from zero: a count of c-ths of a unit
// as whole units (0 < c < 64, |n| < 2^120).
Exact roundedUnits(Exact n, int c) noexcept;

}  // namespace arbolab
