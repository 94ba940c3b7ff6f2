#pragma once
// One site as the headless commands and the batch run it: the inputs read
// as a site, the free parameters calibrated first where asked (the best set
// then applied), the run, and its agreement figures.
#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "calibrate/calibration.hpp"
#include "io/result_tables.hpp"
#include "model/daily_protocol.hpp"
#include "run/commands.hpp"
#include "run/site_inputs.hpp"

namespace arbolab {

struct SiteRunRequest {
    RunInputs inputs;
    SiteOptions options;
    CalibrationSettings settings;  // tuned values and the two switches apply to every run
    bool calibrate = false;
    std::string resultDirectory;   // empty: beside the parameter file
    bool writeFiles = true;        // the result table and the protocol
    bool keepDays = false;         // the protocol's columns kept in SiteRun::days
    bool keepTexts = false;        // the written files' texts kept in run.files
    InMemoryInputs given = {};     // inputs handed over in memory instead of files
    // The window's: which series to take of a chronology file that holds
    // several, where none is named (nothing: the first); and a look at the
    // site read, before any run.
    std::function<std::optional<std::string>(const PreparedSite&)> chooseSeries;
    std::function<void(const PreparedSite&)> prepared;
    std::vector<std::string> notes;  // what the settings call for saying, before the work (a calibration's notes)
    // What the caller writes after the run (a saved set, a report, figures):
    // checked writable with the result folder before any work.
    std::vector<std::string> outputFiles, outputFolders;
};

struct SiteRun {
    PreparedSite site;
    RunOutcome run;
    std::optional<CalibrationResult> calibration;
    YearlyTable table;             // the yearly result table, every column
    ProtocolColumns days;          // where the request kept them
};

// Every output of the request checked writable (InputOutputError with the
// real cause): the first thing runSite does, and for a caller that has work
// of its own to do first (loading the calibration), before it.
void checkOutputs(const SiteRunRequest& request);

// Every output checked writable first (InputOutputError with the real
// cause), then the site read, calibrated where asked, and run.
// Leaves the run in `state` with C_COEF and SYNCH computed. `calibrate` is
// needed only for a request that calibrates.
SiteRun runSite(const SiteRunRequest& request, RunState& state, CalibrateFunction calibrate = nullptr,
                const std::atomic<bool>* stop = nullptr,
                const std::function<void(const CalibrationProgress&)>& progress = {});

}  // namespace arbolab
