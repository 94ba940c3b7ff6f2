#pragma once
// The calibration, loaded when it is asked for: the optimiser library costs
// a program about 80 ms to start, which every run would pay.
#include "calibrate/calibration.hpp"
#include "calibrate/pseudo_proxy.hpp"

namespace arbolab {

// `calibrate` of libarbolab_calibration.so beside the running program.
// Throws InputOutputError naming the library when it cannot be loaded.
CalibrateFunction loadCalibration();
// `pseudoProxyStudy` of the same library.
PseudoProxyFunction loadPseudoProxy();

}  // namespace arbolab
