#pragma once
// One site as the headless commands and the batch run it: the inputs read
// as a site, the free parameters calibrated first where asked (the best set
// then applied), the run, and its agreement figures.
#include <atomic>
#include <functional>
#include <optional>
#include <string>

#include "calibrate/calibration.hpp"
#include "run/commands.hpp"
#include "run/site_inputs.hpp"

namespace arbolab {

struct SiteRunRequest {
    RunInputs inputs;
    SiteOptions options;
    CalibrationSettings settings;  // tuned values and the two switches apply to every run
    bool calibrate = false;
    std::string resultDirectory;   // empty: beside the parameter file
};

struct SiteRun {
    PreparedSite site;
    RunOutcome run;
    std::optional<CalibrationResult> calibration;
};

// Leaves the run in `state` with C_COEF and SYNCH computed. `calibrate` is
// needed only for a request that calibrates.
SiteRun runSite(const SiteRunRequest& request, RunState& state, CalibrateFunction calibrate = nullptr,
                const std::atomic<bool>* stop = nullptr,
                const std::function<void(const CalibrationProgress&)>& progress = {});

}  // namespace arbolab
