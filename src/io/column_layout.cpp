#include "io/column_layout.hpp"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace arbolab {
namespace {

constexpr int WINDOW = 32;

// A number of the field ending at `fieldEnd` whose digits start at `first`.
// The eight bytes before the field end are read as one little-endian word,
// so the field's digits are its high bytes; blanks and the minus before them
// are masked off.
double fieldValue(const char* line, int first, int fieldEnd, bool negative) noexcept {
    std::uint64_t x;
    std::memcpy(&x, line + fieldEnd - 8, 8);
    const int digits = fieldEnd - first;  // 1..8
    std::uint64_t v = x & (0x0F0F0F0F0F0F0F0FULL & (~std::uint64_t{0} << (64 - 8 * digits)));
    // The digit values, the first in the lowest byte, gathered pairwise.
    v = (v * (1 + (10 << 8))) >> 8;
    v = ((v & 0x00FF00FF00FF00FFULL) * (1 + (100 << 16))) >> 16;
    v = ((v & 0x0000FFFF0000FFFFULL) * (1 + (10000ULL << 32))) >> 32;
    const double magnitude = static_cast<double>(static_cast<std::int64_t>(v));  // below 10^8
    return negative ? -magnitude : magnitude;  // "-0" is the negative zero, as everywhere else
}

}  // namespace

ByteClasses classifyBytesOneByOne(const char* bytes32) noexcept {
    ByteClasses c;
    for (int i = 0; i < WINDOW; ++i) {
        const char b = bytes32[i];
        const std::uint32_t bit = std::uint32_t{1} << i;
        if (b >= '0' && b <= '9') c.digits |= bit;
        if (b == ' ') c.blanks |= bit;
        if (b == '-') c.minus |= bit;
    }
    return c;
}

ByteClasses classifyBytes(const char* bytes32) noexcept {
#if defined(__SSE2__)
    auto masks = [](const char* at, ByteClasses& c, int shift) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i d = _mm_sub_epi8(v, _mm_set1_epi8('0'));
        const __m128i isDigit = _mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(9)), d);  // 0 <= d <= 9
        c.digits |= static_cast<std::uint32_t>(_mm_movemask_epi8(isDigit)) << shift;
        c.blanks |= static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')))) << shift;
        c.minus |= static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('-')))) << shift;
    };
    ByteClasses c;
    masks(bytes32, c, 0);
    masks(bytes32 + 16, c, 16);
    return c;
#else
    return classifyBytesOneByOne(bytes32);
#endif
}

void ColumnLayout::learn(const char* line, const TokenEnds& ends, int length) noexcept {
    valid_ = false;
    if constexpr (std::endian::native != std::endian::little) return;  // fieldValue's word order
    int start = 0;
    for (const int fieldEnd : ends.at) {
        const int width = fieldEnd - start;
        if (width < 1 || width > 8) return;
        start = fieldEnd;
    }
    // After the last number: the line end, or a blank and a remark of any
    // length (the format allows text after the temperature).
    const char after = start < length ? line[start] : '\0';
    if ((after != '\n' && after != '\r' && after != ' ' && after != '\t') || start > WINDOW) return;
    // Every field end is below 32 from here on.
    runEnds_ = separated_ = 0;
    for (int k = 0; k < 5; ++k) {
        fieldEnd_[k] = ends.at[k];
        runEnds_ |= std::uint32_t{1} << (fieldEnd_[k] - 1);
        if (k > 0) separated_ |= std::uint32_t{1} << fieldEnd_[k - 1];
    }
    inLine_ = (std::uint32_t{1} << start) - 1;
    valid_ = true;
}

const char* ColumnLayout::read(const char* line, const char* end, double& prec, double& temp) const noexcept {
    if (!valid_ || end - line < WINDOW) return nullptr;  // the last lines go the general way
    // The next line starts after the line end that follows the numbers and
    // any remark; a last line without a line end goes the general way.
    const char* next = line + fieldEnd_[4];
    if (*next == ' ' || *next == '\t') {
        while (next < end && *next != '\r' && *next != '\n') ++next;
        if (next == end) return nullptr;
    } else if (*next != '\r' && *next != '\n') {
        return nullptr;
    }
    next += (*next == '\r' && next + 1 < end && next[1] == '\n') ? 2 : 1;
    const ByteClasses c = classifyBytes(line);
    const std::uint32_t known = c.digits | c.blanks | c.minus;
    const std::uint32_t nextIsDigit = c.digits >> 1;
    // Every byte a digit, blank or minus; a digit at each field end and no
    // run of digits ending elsewhere; each minus right before a digit; a
    // blank opening every field but the first.
    const bool shaped = (known & inLine_) == inLine_ && (c.digits & ~nextIsDigit & inLine_) == runEnds_ &&
                        (c.minus & ~nextIsDigit & inLine_) == 0 && (c.blanks & separated_) == separated_;
    if (!shaped) return nullptr;
    // Each field's digits start after the last non-digit before its end.
    const std::uint32_t runStarts = c.digits & ~(c.digits << 1);
    auto firstDigit = [&](int fieldEnd) {
        return 31 - std::countl_zero(runStarts & ((std::uint32_t{1} << fieldEnd) - 1));
    };
    const int p = firstDigit(fieldEnd_[3]), t = firstDigit(fieldEnd_[4]);
    prec = fieldValue(line, p, fieldEnd_[3], p > 0 && (c.minus >> (p - 1) & 1));
    temp = fieldValue(line, t, fieldEnd_[4], t > 0 && (c.minus >> (t - 1) & 1));
    return next;
}

}  // namespace arbolab
