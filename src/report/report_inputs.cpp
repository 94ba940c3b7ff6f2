#include "report/report_inputs.hpp"

#include "chronology/chronology_builder.hpp"
#include "platform/file_io.hpp"
#include "platform/run_state.hpp"

namespace arbolab {

ReportInputs reportInputsOf(const PreparedSite& site, const GrowthFiles& files, const RunState& st,
                            const CalibrationResult* calibration, const Invocation& how) {
    ReportInputs in;
    in.inputs = site.typed;
    in.inputs.latitude = site.inputs.latitude;
    in.climateKind = site.climateKind;
    in.chronologyKind = site.chronologyKind;
    in.soilMelting = st.K1 == 1;
    in.meanRates = st.MEAN_RATES == 1;
    in.r = st.C_COEF;
    in.synch = st.SYNCH;
    in.tablePath = files.resultFile;
    in.protocolPath = files.protocolFile;
    // The run's own texts where it kept them; read back only where it did
    // not (the windows' last run, whose folder no other run of theirs writes).
    in.tableText = files.tableText.empty() ? readWholeFile(files.resultFile) : files.tableText;
    in.protocolText = files.protocolText.empty() ? readWholeFile(files.protocolFile) : files.protocolText;
    in.calibration = calibration;
    in.gaps = site.gaps;
    if (site.chronologyReport) {
        in.chronologyReport = reportLines(*site.chronologyReport);
        in.rbar = site.chronologyReport->rbar;
    }
    in.depthYears = site.depthYears;
    in.depth = site.depth;
    in.w2 = st.P18_TB;  // as the run took them, tuned or from the file
    in.w3 = st.P19_TB;
    in.provenance = provenanceOf(site, how);
    return in;
}

}  // namespace arbolab
