#pragma once
// Whether the data pin a fitted parameter down.
#include "run/tuning_rules.hpp"

namespace arbolab {

// Moving a parameter alone over its whole range must change r by at least
// this much for the data to tell its values apart.
inline constexpr double LEAST_SENSITIVITY = 0.005;

// Identifiable: the values among the sets not significantly worse than the
// best (positions low..high) cover at most half of the trackbar, and moving
// the parameter alone over its range changes r by LEAST_SENSITIVITY or
// more. A calibration stopped before its sensitivity sweep is judged by the
// range alone.
inline bool identifiable(const TrackBarRule& rule, int low, int high, double sensitivity, bool stopped) {
    return (high - low) * 2 <= rule.max - rule.min && (stopped || sensitivity >= LEAST_SENSITIVITY);
}

}  // namespace arbolab
