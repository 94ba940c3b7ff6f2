#pragma once
// How long a task of many like parts still takes, at the pace so far.
#include <algorithm>

namespace arbolab {

// Seconds left when `done` of `total` parts took `elapsed` seconds; 0 before
// any part is done or once all are.
inline double secondsLeft(double elapsed, double done, double total) noexcept {
    return done > 0 ? elapsed * std::max(0.0, total - done) / done : 0;
}

}  // namespace arbolab
