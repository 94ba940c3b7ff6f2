#include "plots/run_drawing.hpp"

#include "platform/run_state.hpp"
#include "plots/statistics.hpp"

namespace arbolab {

void showFigures(GraphView& view, RunState& st) {
    view.setLabel1(CORRELATION(st, st.NUM, st.GR_MIDDLE, st.GR_INI, st.C_COEF));
    view.setLabel2(SYNCHRONICITY(st, st.NUM, st.GR_MIDDLE, st.GR_INI, st.SYNCH));
}

void calculationDraw(GraphView& view, RunState& st) {
    GRAF(view, st, st.NUM, st.YEARS_ARRAY, st.ANOTHER_GR_MIDDLE, st.GR_INI);
    GRAF_RATE(view, 366, st.GRW, st.GRT);
    showFigures(view, st);
}

}  // namespace arbolab
