#pragma once
// SplitMix64 (Steele, Lea & Flood 2014): small, fast and the same numbers on
// every platform, which the standard library's distributions do not promise;
// so a seed gives the same sample site, study, walkers or design anywhere.
#include <cmath>
#include <cstdint>

namespace arbolab {

class SplitMix64 {
public:
    explicit SplitMix64(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // The top 53 bits as a double in [0, 1).
    double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

private:
    std::uint64_t state_;
};

// A standard normal draw from two uniforms (Box & Muller 1958); 1 - u is
// never 0, so the logarithm is finite.
inline double standardNormal(SplitMix64& random) {
    const double u = 1 - random.uniform(), v = random.uniform();
    return std::sqrt(-2 * std::log(u)) * std::cos(2 * M_PI * v);
}

}  // namespace arbolab
