// The one symbol of the calibration library that a program looks up: the
// calibration with its errors carried back as data.
#include "platform/carried_error.hpp"
#include "calibrate/calibration_module.hpp"

namespace {

arbolab::CalibrationResult calibrateCarrying(const arbolab::PreparedSite& site, const arbolab::CalibrationSettings& settings,
                                             const std::atomic<bool>* stop,
                                             const std::function<void(const arbolab::CalibrationProgress&)>& progress,
                                             arbolab::CarriedError& error) {
    return arbolab::callCarryingErrors(error, arbolab::calibrate, site, settings, stop, progress);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) arbolab::CarryingCalibrate arbolab_calibration_entry() {
    return &calibrateCarrying;
}
