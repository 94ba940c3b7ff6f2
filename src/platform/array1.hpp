#pragma once
// Fixed-size arrays indexed from 1, the way the model and its files count
// days, years and parameters. Index checks are compiled in for debug and
// sanitizer builds and cost nothing in release builds.
#include <array>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

namespace arbolab {

template <typename T, std::size_t N>
class Array1 {
public:
    static constexpr int SIZE = static_cast<int>(N);

    constexpr T& operator[](int i) noexcept {
        check(i);
        return data_[static_cast<std::size_t>(i - 1)];
    }
    constexpr const T& operator[](int i) const noexcept {
        check(i);
        return data_[static_cast<std::size_t>(i - 1)];
    }

    constexpr void fill(const T& v) noexcept { data_.fill(v); }
    constexpr T* begin() noexcept { return data_.data(); }
    constexpr T* end() noexcept { return data_.data() + N; }
    constexpr const T* begin() const noexcept { return data_.data(); }
    constexpr const T* end() const noexcept { return data_.data() + N; }
    friend constexpr bool operator==(const Array1&, const Array1&) = default;

private:
    static constexpr void check([[maybe_unused]] int i) noexcept {
#if defined(ARBOLAB_CHECK_INDEX)
        if (i < 1 || i > SIZE) {
            std::fprintf(stderr, "arbolab: index %d outside 1..%d\n", i, SIZE);
            std::abort();
        }
#endif
    }
    std::array<T, N> data_{};
};

using ARRAY366 = Array1<double, 366>;
using REAL100 = Array1<double, 100>;
using INTEGER100 = Array1<int, 100>;
using ARRAY30 = Array1<double, 31>;  // 31 entries despite its name
using INTEGER20 = Array1<int, 20>;
using REAL20 = Array1<double, 20>;
using REAL10 = Array1<double, 10>;
using INTEGER10 = Array1<int, 10>;

}  // namespace arbolab
