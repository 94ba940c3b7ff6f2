#include "run/calibration_module.hpp"

#include "platform/module_loader.hpp"

namespace arbolab {
namespace {

CarryingCalibrate loaded = nullptr;

CalibrationResult calibrateLoaded(const PreparedSite& site, const CalibrationSettings& settings,
                                  const std::atomic<bool>* stop,
                                  const std::function<void(const CalibrationProgress&)>& progress) {
    CarriedError error;
    CalibrationResult result = loaded(site, settings, stop, progress, error);
    throwCarried(error);
    return result;
}

}  // namespace

CalibrateFunction loadCalibration() {
    using Entry = CarryingCalibrate (*)();
    if (!loaded)
        loaded = reinterpret_cast<Entry>(moduleEntry("libarbolab_calibration.so", "arbolab_calibration_entry", "calibration"))();
    return &calibrateLoaded;
}

}  // namespace arbolab
