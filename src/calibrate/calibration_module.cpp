#include "calibrate/calibration_module.hpp"

#include "platform/module_loader.hpp"

namespace arbolab {
namespace {

CarryingCalibrate loaded = nullptr;

CalibrationResult calibrateLoaded(const PreparedSite& site, const CalibrationSettings& settings,
                                  const std::atomic<bool>* stop,
                                  const std::function<void(const CalibrationProgress&)>& progress) {
    return callThrowingCarried(loaded, site, settings, stop, progress);
}

}  // namespace

CalibrateFunction loadCalibration() {
    if (!loaded) loaded = fromModule<CarryingCalibrate>("libarbolab_calibration.so", "arbolab_calibration_entry", "calibration");
    return &calibrateLoaded;
}

}  // namespace arbolab
