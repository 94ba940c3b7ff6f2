#include "report/report_inputs.hpp"

#include "chronology/chronology_builder.hpp"
#include "platform/file_io.hpp"
#include "platform/run_state.hpp"

namespace arbolab {

ReportInputs reportInputsOf(const PreparedSite& site, const GrowthFiles& files, const RunState& st,
                            const CalibrationResult* calibration) {
    ReportInputs in;
    in.inputs = site.inputs;
    in.climateKind = site.climateKind;
    in.chronologyKind = site.chronologyKind;
    in.soilMelting = st.K1 == 1;
    in.meanRates = st.MEAN_RATES == 1;
    in.r = st.C_COEF;
    in.synch = st.SYNCH;
    in.tablePath = files.resultFile;
    in.protocolPath = files.protocolFile;
    in.tableText = readWholeFile(files.resultFile);
    in.protocolText = readWholeFile(files.protocolFile);
    in.calibration = calibration;
    in.gaps = site.gaps;
    if (site.chronologyReport) in.chronologyReport = reportLines(*site.chronologyReport);
    return in;
}

}  // namespace arbolab
