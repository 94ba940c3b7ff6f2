#pragma once
// The calibration, loaded when it is asked for: the optimiser library costs
// a program about 80 ms to start, which every run would pay.
#include "platform/carried_error.hpp"
#include "calibrate/calibration.hpp"

namespace arbolab {

// What the library hands out: `calibrate` with its errors as data.
using CarryingCalibrate = CalibrationResult (*)(const PreparedSite&, const CalibrationSettings&, const std::atomic<bool>*,
                                                const std::function<void(const CalibrationProgress&)>&, CarriedError&);

// `calibrate` of libarbolab_calibration.so beside the running program,
// throwing its errors here. Throws InputOutputError naming the library when
// it cannot be loaded.
CalibrateFunction loadCalibration();

}  // namespace arbolab
