#include "run/calibration_module.hpp"

#include "platform/module_loader.hpp"

namespace arbolab {

CalibrateFunction loadCalibration() {
    using Entry = CalibrateFunction (*)();
    return reinterpret_cast<Entry>(moduleEntry("libarbolab_calibration.so", "arbolab_calibration_entry", "calibration"))();
}

}  // namespace arbolab
