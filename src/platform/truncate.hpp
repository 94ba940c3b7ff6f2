#pragma once
// A real cut toward zero into an int, as pixel coordinates and trackbar
// positions need it. Absurd values (a file may hold 1e300) are held at
// ±1e9 instead of overflowing, which is far outside any image or range.
namespace arbolab {

constexpr int truncToInt(double v) noexcept {
    if (!(v > -1e9)) return -1000000000;  // NaN too
    if (v > 1e9) return 1000000000;
    return static_cast<int>(v);
}

}  // namespace arbolab
