#pragma once
// The climate's two parameters a calibration may free beside the 21
// trackbars: the temperature offset P27 and the precipitation factor P28
// (each day's temperature P26 T + P27, precipitation P28 P + P29). A stand
// away from its station, or a station's gauge, shifts the climate the trees
// feel; the lapse-rate adjustment guesses the offset, the fit may correct
// it. Each is searched on a grid about its centre (the adjusted offset, the
// file's factor) as a trackbar is, and kept near that centre by the same
// charge (or prior) that keeps a trackbar near its start.
#include <string_view>

#include "run/tuning_rules.hpp"

namespace arbolab {

inline constexpr std::string_view TEMPERATURE_OFFSET_KEY = "P27";
inline constexpr std::string_view PRECIPITATION_FACTOR_KEY = "P28";

inline bool isClimateKey(std::string_view key) noexcept {
    return key == TEMPERATURE_OFFSET_KEY || key == PRECIPITATION_FACTOR_KEY;
}

// The grids: the offset in tenths of a degree within 3 °C of its centre,
// the factor in twentieths within 0.5..2.
inline constexpr int OFFSET_REACH = 30;  // steps of 0.1 °C either side
inline constexpr double FACTOR_LOW = 0.5, FACTOR_HIGH = 2.0;

// The priors' deviations about the centres (the posterior's): 1 °C, the
// spread of lapse rates over a few hundred metres and of station offsets;
// 0.2, that of gauge catch and of rain between valley and slope.
inline constexpr double OFFSET_PRIOR_SD = 1.0, FACTOR_PRIOR_SD = 0.2;

// Their rules: the position is the step from the centre (0 at the centre),
// value(p) the change it makes (p / 10 °C, p / 20); the factor's span keeps
// it within FACTOR_LOW..FACTOR_HIGH. The factor's centre must lie there
// (InputError otherwise).
TrackBarRule temperatureOffsetRule();
TrackBarRule precipitationFactorRule(double centre);

}  // namespace arbolab
