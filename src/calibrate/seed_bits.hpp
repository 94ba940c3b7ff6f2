#pragma once
// The search's seed is 64-bit; the optimiser library and std::mt19937 take
// 32 bits. The high half is spread by Fibonacci hashing (Knuth, TAOCP
// vol. 3, 6.4) and folded into the low half, so seeds that differ only
// above bit 32 search differently, and a seed below 2^32 is taken as it is.
#include <cstdint>

namespace arbolab {

inline std::uint32_t seed32(std::uint64_t seed) noexcept {
    const auto high = static_cast<std::uint32_t>(((seed >> 32) * 0x9E3779B97F4A7C15ULL) >> 32);
    return static_cast<std::uint32_t>(seed) ^ high;
}

}  // namespace arbolab
