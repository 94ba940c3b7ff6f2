#include "calibrate/calibration_module.hpp"

#include "platform/module_loader.hpp"

namespace arbolab {

CalibrateFunction loadCalibration() {
    static const CalibrateFunction loaded =
        fromModule<CalibrateFunction>("libarbolab_calibration.so", "arbolab_calibration_entry", "calibration");
    return loaded;
}

PseudoProxyFunction loadPseudoProxy() {
    static const PseudoProxyFunction loaded =
        fromModule<PseudoProxyFunction>("libarbolab_calibration.so", "arbolab_pseudo_proxy_entry", "calibration");
    return loaded;
}

}  // namespace arbolab
