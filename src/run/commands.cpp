#include "run/commands.hpp"

#include "platform/errors.hpp"
#include "plots/run_drawing.hpp"
#include "platform/run_state.hpp"

namespace arbolab {
namespace {

RunOutcome runGrowth(RunState& st, const RunInputs& in, const GrowthOptions& options) {
    RunOutcome out;
    try {
        out.files = GROWTH(st, in.parameters, in.climate, in.chronology, in.latitude, in.endYear, options);
    } catch (const ResultFileError& e) {
        out.unwrittenTable = e.what();  // reported after drawing
    }
    return out;
}

}  // namespace

RunOutcome calculationRun(RunState& st, const RunInputs& inputs, const GrowthOptions& options) {
    st.OLD_COEF = 0;
    st.OLD_SYNCH = 0;
    return runGrowth(st, inputs, options);
}

RunOutcome MUP(GraphView& view, RunState& st, const GrowthOptions& options) {
    DELGRAF(view, st, st.NUM, st.ANOTHER_GR_MIDDLE);
    DELGRAF_RATE(view);
    const RunInputs stored{st.EDIT1TEXT, st.EDIT2TEXT, st.EDIT5TEXT, st.EDIT7TEXT, st.EDIT8TEXT};
    RunOutcome out = runGrowth(st, stored, options);
    GRAF2(view, st, st.NUM, st.YEARS_ARRAY, st.ANOTHER_GR_MIDDLE, st.GR_INI);
    GRAF_RATE(view, 366, st.GRW, st.GRT);
    showFigures(view, st);
    return out;
}

}  // namespace arbolab
