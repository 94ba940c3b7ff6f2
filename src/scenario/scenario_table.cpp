#include "scenario/scenario_table.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/number_text.hpp"
#include "platform/sample_statistics.hpp"

namespace arbolab {

namespace {

std::string number(double v) { return std::isfinite(v) ? shortestRoundTrip(v) : "NA"; }

std::string twoDigits(int m) { return (m < 10 ? "0" : "") + std::to_string(m); }

}  // namespace

std::vector<std::pair<std::string, double>> figureValues(const SeasonFigures& f, double base) {
    std::vector<std::pair<std::string, double>> v{
        {"r", f.r},
        {"mean_growth", f.meanGrowth},
        {"relative_growth", base != 0 ? f.meanGrowth / base : std::numeric_limits<double>::quiet_NaN()},
        {"season_start", f.seasonStart},
        {"season_end", f.seasonEnd},
        {"season_length", f.seasonLength},
        {"share_temperature_limited", f.shareTemperature},
        {"share_too_dry", f.shareDry},
        {"share_too_wet", f.shareWet},
        {"index_sd", f.indexSd},
        {"mean_sensitivity", f.meanSensitivity},
    };
    for (int m = 1; m <= 12; ++m)
        for (int c = 0; c < LIMITATIONS; ++c)
            v.emplace_back("month_" + twoDigits(m) + "_" + std::string(LIMITATION_NAMES[static_cast<std::size_t>(c)]),
                           f.monthly[static_cast<std::size_t>(m)][static_cast<std::size_t>(c)]);
    return v;
}

std::string scenarioTable(const ScenarioOutcome& o) {
    const std::size_t sets = o.figures.empty() ? 0 : o.figures.front().size();
    const bool ensemble = sets > 1;
    std::string out = "delta_t,precip_factor,months,figure,value";
    if (ensemble) out += ",sets,low,median,high";
    out += "\n";
    for (std::size_t i = 0; i < o.scenarios.size(); ++i) {
        const DeltaChange& d = o.scenarios[i];
        const std::string head = number(d.deltaT) + "," + number(d.precipFactor) + "," + d.months.text() + ",";
        const auto main = figureValues(o.figures[i][0], o.figures[o.baseline][0].meanGrowth);
        std::vector<std::vector<std::pair<std::string, double>>> members;
        for (std::size_t k = 1; k < sets; ++k) members.push_back(figureValues(o.figures[i][k], o.figures[o.baseline][k].meanGrowth));
        for (std::size_t j = 0; j < main.size(); ++j) {
            out += head + main[j].first + "," + number(main[j].second);
            if (ensemble) {
                std::vector<double> v;
                for (const auto& m : members) v.push_back(m[j].second);
                out += "," + std::to_string(members.size()) + "," + number(quantile(v, 0.05)) + "," + number(quantile(v, 0.5)) +
                       "," + number(quantile(v, 0.95));
            }
            out += "\n";
        }
    }
    return out;
}

}  // namespace arbolab

namespace arbolab {

std::string scenarioSummary(const ScenarioOutcome& o) {
    std::string out;
    const auto percent = [](double v) { return std::isfinite(v) ? fixed(100 * v, 0, 0) + " %" : std::string("-"); };
    const auto days = [](double v) { return std::isfinite(v) ? fixed(v, 0, 0) : std::string("-"); };
    for (std::size_t i = 0; i < o.scenarios.size(); ++i) {
        const DeltaChange& d = o.scenarios[i];
        const SeasonFigures& f = o.figures[i][0];
        const double base = o.figures[o.baseline][0].meanGrowth;
        out += "dT " + std::string(d.deltaT > 0 ? "+" : "") + shortestRoundTrip(d.deltaT) + " °C, precipitation x " +
               shortestRoundTrip(d.precipFactor) + (d.months.wholeYear() ? "" : " (months " + d.months.text() + ")") +
               ": growth " + (base != 0 ? fixed(f.meanGrowth / base, 0, 3) : std::string("-")) + " of the baseline, season " +
               days(f.seasonStart) + "-" + days(f.seasonEnd) + " (" + days(f.seasonLength) + " days), limited by temperature " +
               percent(f.shareTemperature) + ", too dry " + percent(f.shareDry) + ", too wet " + percent(f.shareWet) + "\n";
    }
    return out;
}

}  // namespace arbolab
