#pragma once
// The 21 trackbars of the tuning panel as data: where each stands, its range,
// its labels and the two rules between position and parameter value. No Qt,
// so the rules can be tested and shared without a window.
#include <array>
#include <vector>
#include <string>
#include <string_view>

#include "run/tunables.hpp"

namespace arbolab {

// What a caption written on change shows after its prefix.
enum class ShownValue { Position, Value, PositionTimes50 };

struct TrackBarRule {
    int number;                  // 1..20 and 25: TrackBar<number>
    int labelNumber;             // Label<labelNumber>
    int left, top, width;        // the trackbar, 25 pixels high
    int labelLeft, labelTop;     // its label, 13 pixels high
    std::string_view initialCaption;
    int min, max, start;
    std::string_view prefix;     // of the caption written on change
    ShownValue shown;
    std::string_view lastChanged;  // Label4 after a release; empty: unchanged
    std::string_view key;        // tunables key
    double (*value)(int p);      // v(p)
    int (*position)(double v);   // p(v), before the trackbar clamps it
};

extern const std::array<TrackBarRule, 21> TRACKBAR_RULES;

const TrackBarRule& trackBarRule(int number);
const Tunable& tunableOf(const TrackBarRule& rule);

// The caption a change writes: prefix, shown value, " (", previous value in
// the general format, ")".
std::string changeCaption(const TrackBarRule& rule, int position, double value, double previous,
                          char decimalSeparator);

// The positions of the four temperature trackbars (T1..T4, TrackBar1..4)
// kept in order as the panel keeps them: a bar left below its left
// neighbour is pushed to one step above it, within its own range.
// `positions` holds every trackbar's position in TRACKBAR_RULES order.
void orderTemperaturePositions(std::vector<int>& positions);

// The value --tuned KEY=VALUE sets: a typed value that is one of the
// trackbar's values to 15 significant digits is that value exactly, as moving
// the trackbar there sets it ("0.15" for P18 is 6 × 0.025 =
// 0.15000000000000002); any other value as typed.
double tunedValueOf(std::string_view key, double typed);

// A tuned value as the shortest text that tunedValueOf reads back to it:
// a trackbar's value as the decimal it stands for ("0.15"), any other value
// as the shortest text that reads back to the same double.
std::string tunedValueText(std::string_view key, double value);

// The soil-water thresholds W1 <= W2 <= W3 <= W4 (P17, P18, P19, P5,
// TrackBar7..10): the water response is a trapezoid only in this order. A
// bar whose value is below its left neighbour's moves up to the first
// position of its own range whose value is not. Only bars marked in
// `movable` (TRACKBAR_RULES order) move; an empty `movable` moves any.
void orderSoilWaterPositions(std::vector<int>& positions, const std::vector<bool>& movable = {});

inline constexpr std::string_view LAST_CHANGED_INITIAL = "Last changed paramereter is";

}  // namespace arbolab
