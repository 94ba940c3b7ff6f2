// A site run in memory, and the files and figures of `arbolab-cli run`
// where they are asked for.
#include "api/site_request.hpp"
#include "platform/number_text.hpp"
#include "platform/run_state.hpp"
#include "platform/sample_statistics.hpp"
#include "plots/figures_module.hpp"

namespace arbolab::api {

RunResult run(const Site& site, const RunOutputs& outputs) {
    return translatingErrors(site, [&] {
        const SiteRunRequest request = requestOf(site, outputs);
        checkSaveable(site, outputs);
        RunState st;
        st.DECIMAL_SEPARATOR = outputs.decimalSeparator;
        const SiteRun done = runSite(request, st);
        RunResult out = runResultOf(done, st);
        if (!outputs.plots.empty()) out.written = loadFigures()(st, outputs.plots);
        saveIfAsked(site, outputs, st, out.written);
        return out;
    });
}

std::string numberText(double value) { return shortestRoundTrip(value); }

double correlationP(double r, int n) { return arbolab::correlationP(r, n); }

}  // namespace arbolab::api
