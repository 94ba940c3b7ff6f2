// The symbols of the calibration library that a program looks up.
#include "calibrate/calibration_module.hpp"

extern "C" __attribute__((visibility("default"))) arbolab::CalibrateFunction arbolab_calibration_entry() {
    return &arbolab::calibrate;
}

extern "C" __attribute__((visibility("default"))) arbolab::PseudoProxyFunction arbolab_pseudo_proxy_entry() {
    return &arbolab::pseudoProxyStudy;
}
