#include "api/linked_calibration.hpp"

#include "api/site_request.hpp"

namespace arbolab::api {

void useLinkedCalibration() {
    linkedCalibration = &arbolab::calibrate;
    linkedPseudoProxy = &arbolab::pseudoProxyStudy;
}

}  // namespace arbolab::api
