// A site's climate scenarios in memory, as `arbolab-cli scenario` runs them.
#include <cmath>
#include <limits>

#include "api/site_request.hpp"
#include "scenario/scenario_run.hpp"
#include "scenario/scenario_table.hpp"

namespace arbolab::api {

Table scenario(const Site& site, const ScenarioOptions& options) {
    return translatingErrors(site, [&] {
        const SiteRunRequest request = requestOf(site, RunOutputs{});
        ScenarioSettings s;
        s.deltaT = options.deltaT;
        s.precipFactor = options.precipFactor;
        checkPrecipitationFactors(s.precipFactor);  // before the site is read
        if (!options.months.empty()) s.months = parseMonths(options.months);
        s.ensemble = options.ensemble;
        for (const NamedValues& set : s.ensemble)
            for (const auto& [key, value] : set)
                if (!findTunable(key)) throw arbolab::InputError("The ensemble names \"" + key + "\", which is not a parameter key (" + tunableKeys() + ")");
        s.tuned = request.settings.tuned;
        s.soilMelting = request.settings.soilMelting;
        s.meanRates = request.settings.meanRates;
        s.threads = options.threads;
        const PreparedSite prepared = prepareSite(request.inputs, request.options, request.given);
        const ScenarioOutcome o = runScenarios(prepared, s);
        const std::size_t sets = o.figures.front().size();
        std::vector<double> dt, pf, value, low, median, high;
        std::vector<std::string> months, figure;
        std::vector<int> count;
        for (std::size_t i = 0; i < o.scenarios.size(); ++i) {
            const auto main = figureValues(o.figures[i][0], o.figures[o.baseline][0].meanGrowth);
            std::vector<std::vector<std::pair<std::string, double>>> members;
            for (std::size_t k = 1; k < sets; ++k) members.push_back(figureValues(o.figures[i][k], o.figures[o.baseline][k].meanGrowth));
            for (std::size_t j = 0; j < main.size(); ++j) {
                dt.push_back(o.scenarios[i].deltaT);
                pf.push_back(o.scenarios[i].precipFactor);
                months.push_back(o.scenarios[i].months.text());
                figure.push_back(main[j].first);
                value.push_back(main[j].second);
                std::vector<double> v;
                for (const auto& m : members) v.push_back(m[j].second);
                count.push_back(static_cast<int>(members.size()));
                low.push_back(quantile(v, 0.05));
                median.push_back(quantile(v, 0.5));
                high.push_back(quantile(v, 0.95));
            }
        }
        Table t;
        t.real("delta_t", dt).real("precip_factor", pf).text("months", months).text("figure", figure).real("value", value);
        if (sets > 1) t.integer("sets", count).real("low", low).real("median", median).real("high", high);
        return t;
    });
}

}  // namespace arbolab::api
