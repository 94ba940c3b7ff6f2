// A site's sensitivity to its parameters in memory, as `arbolab-cli
// sensitivity` measures it.
#include "api/site_request.hpp"
#include "run/tunables.hpp"
#include "scenario/sensitivity.hpp"

namespace arbolab::api {

Table sensitivity(const Site& site, const SensitivityOptions& options) {
    return translatingErrors(site, [&] {
        // The command's bounds, named as the function's arguments.
        const auto within = [](const char* name, long long v, long long low, long long high, const char* what) {
            if (v < low || v > high)
                throw arbolab::InputError(std::string(name) + " must be " + what + ", not " + std::to_string(v));
        };
        within("trajectories", options.trajectories, 2, 100000, "a number of rows from 2 to 100000");
        within("sobol", options.sobol, 0, 1000000, "a number of base rows from 0 (none) to 1000000");
        within("threads", options.threads, 0, 1024, "a number of threads from 1 to 1024 (0: every core)");
        if (!(options.range > 0 && options.range <= 1))
            throw arbolab::InputError("range must be above 0 and at most 1 (the whole trackbar)");
        for (const std::string& key : options.free)
            if (!findTunable(key))
                throw arbolab::InputError("free names \"" + key + "\", which is not a parameter key (" + tunableKeys() + ")");
        const SiteRunRequest request = requestOf(site, RunOutputs{});
        SensitivitySettings s;
        s.tuned = request.settings.tuned;
        s.soilMelting = request.settings.soilMelting;
        s.meanRates = request.settings.meanRates;
        s.keys = options.free;
        s.range = options.range;
        s.trajectories = options.trajectories;
        s.sobol = options.sobol;
        s.seed = options.seed;
        s.threads = options.threads;
        const PreparedSite prepared = prepareSite(request.inputs, request.options, request.given);
        std::vector<std::string> method, output, key, statistic;
        std::vector<double> value;
        for (const SensitivityRow& row : sensitivityRows(siteSensitivity(prepared, s))) {
            method.push_back(row.method);
            output.push_back(row.output);
            key.push_back(row.key);
            statistic.push_back(row.statistic);
            value.push_back(row.value);
        }
        Table t;
        t.text("method", method).text("output", output).text("key", key).text("statistic", statistic).real("value", value);
        return t;
    });
}

}  // namespace arbolab::api
