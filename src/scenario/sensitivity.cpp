#include "scenario/sensitivity.hpp"

#include <algorithm>
#include <cmath>
#include <atomic>
#include <numeric>
#include <thread>

#include "platform/errors.hpp"
#include "platform/number_text.hpp"
#include "run/parameter_table.hpp"
#include "run/tunables.hpp"
#include "run/tuning_rules.hpp"

namespace arbolab {

namespace {

// A point of the unit cube as the tuned values a run takes: each varied
// bar at its position, the temperature bars and the soil-water bars
// (W1 <= W2 <= W3 <= W4) put in order as the panel and the calibration put
// them, so that every point is a setting the panel can make.
class BarPoints {
public:
    // Each varied bar over the positions within `range` × its span of where
    // it stands (1: the whole trackbar).
    BarPoints(const ParameterSet& file, const TunedValues& tuned, const std::vector<std::size_t>& varied, double range)
        : varied_(varied) {
        for (std::size_t k = 0; k < TRACKBAR_RULES.size(); ++k) {
            const Tunable& t = tunableOf(TRACKBAR_RULES[k]);
            double v = t.inPC ? file.PC[t.index] : file.P[t.index];
            for (const auto& [key, value] : tuned)
                if (key == t.key) v = value;
            start_.push_back(std::clamp(TRACKBAR_RULES[k].position(v), TRACKBAR_RULES[k].min, TRACKBAR_RULES[k].max));
        }
        movable_.assign(TRACKBAR_RULES.size(), false);
        for (std::size_t k : varied) {
            movable_[k] = true;
            const TrackBarRule& rule = TRACKBAR_RULES[k];
            const int reach = std::max(1, static_cast<int>(std::lround(range * (rule.max - rule.min))));
            int lo = std::max(rule.min, start_[k] - reach), hi = std::min(rule.max, start_[k] + reach);
            if (hi == lo) hi < rule.max ? ++hi : --lo;  // at least two positions
            low_.push_back(lo);
            high_.push_back(hi);
        }
    }

    // Positions varied per position of the whole trackbar.
    double share(std::size_t j) const {
        const TrackBarRule& rule = TRACKBAR_RULES[varied_[j]];
        return static_cast<double>(high_[j] - low_[j]) / (rule.max - rule.min);
    }
    int steps(std::size_t j) const { return high_[j] - low_[j]; }

    TunedValues tuned(const std::vector<double>& unit) const {
        std::vector<int> all = start_;
        for (std::size_t j = 0; j < varied_.size(); ++j) {
            all[varied_[j]] = low_[j] + static_cast<int>(std::lround(unit[j] * (high_[j] - low_[j])));
        }
        orderTemperaturePositions(all);
        orderSoilWaterPositions(all, movable_);
        TunedValues out;
        for (std::size_t k = 0; k < all.size(); ++k)
            if (movable_[k] || all[k] != start_[k]) out.emplace_back(std::string(TRACKBAR_RULES[k].key), TRACKBAR_RULES[k].value(all[k]));
        return out;
    }

private:
    std::vector<std::size_t> varied_;
    std::vector<int> start_, low_, high_;
    std::vector<bool> movable_;
};

}  // namespace

SensitivityResult siteSensitivity(const PreparedSite& prepared, const SensitivitySettings& s) {
    std::vector<std::size_t> varied;
    for (const std::string& key : s.keys)
        if (!findTunable(key)) throw InputError("The parameter \"" + key + "\" is not one of the 21 (" + tunableKeys() + ")");
    for (std::size_t k = 0; k < TRACKBAR_RULES.size(); ++k)
        if (s.keys.empty() || std::find(s.keys.begin(), s.keys.end(), std::string(TRACKBAR_RULES[k].key)) != s.keys.end())
            varied.push_back(k);
    SensitivityResult out;
    for (std::size_t k : varied) out.keys.emplace_back(TRACKBAR_RULES[k].key);
    if (!(s.range > 0 && s.range <= 1)) throw InputError("The range of the parameters must be above 0 and at most 1 (the whole trackbar)");

    ScenarioSettings settings;
    settings.tuned = s.tuned;
    settings.soilMelting = s.soilMelting;
    settings.meanRates = s.meanRates;
    const ScenarioSite site(prepared, settings);
    const std::unique_ptr<ScenarioSite::Climate> climate = site.climate(DeltaChange{});
    const BarPoints bars(site.file(), s.tuned, varied, s.range);
    UnitInputs inputs;
    for (std::size_t j = 0; j < varied.size(); ++j) inputs.steps.push_back(bars.steps(j));
    int threads = s.threads > 0 ? s.threads : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    std::vector<ScenarioSite::Scratch> scratch(static_cast<std::size_t>(threads));
    // The figures need the day-by-day rates (the season's start and end),
    // which the lockstep model does not return; a plain run of a 100-year
    // site takes about a millisecond, so the runs are plain.
    const double baseGrowth = site.run(*climate, {}, scratch[0]).meanGrowth;
    std::atomic<long> withoutGrowth{0};
    const auto evaluate = [&](const std::vector<std::vector<double>>& points) {
        std::vector<std::vector<double>> values(points.size());
        parallelFor(points.size(), threads, [&](std::size_t i, int worker) {
            const SeasonFigures f = site.run(*climate, bars.tuned(points[i]), scratch[static_cast<std::size_t>(worker)]);
            if (!(f.meanGrowth > 0)) ++withoutGrowth;
            values[i] = {f.r, baseGrowth != 0 ? f.meanGrowth / baseGrowth : NAN, f.seasonLength};
        });
        out.runs += static_cast<long>(points.size());
        return values;
    };
    const std::vector<std::vector<double>> radial = radialDesign(inputs, s.trajectories, s.seed);
    out.morris = morrisEffects(radial, evaluate(radial), inputs.k());
    // Effects per whole trackbar span, whatever part of it was varied.
    for (auto* table : {&out.morris.muStar, &out.morris.mu, &out.morris.sigma})
        for (auto& row : *table)
            for (std::size_t j = 0; j < row.size(); ++j) row[j] /= bars.share(j);
    if (s.sobol > 0) {
        const std::vector<std::vector<double>> design = sobolDesign(inputs, s.sobol, s.seed + 1);
        out.sobol = sobolIndices(evaluate(design), s.sobol, inputs.k());
    }
    out.withoutGrowth = withoutGrowth;
    return out;
}

namespace {

std::string number(double v) { return std::isfinite(v) ? shortestRoundTrip(v) : "NA"; }
std::string column(double v, int width, int decimals) {
    const std::string t = std::isfinite(v) ? fixed(v, 0, decimals) : "-";
    return std::string(t.size() < static_cast<std::size_t>(width) ? static_cast<std::size_t>(width) - t.size() : 1, ' ') + t;
}

}  // namespace

std::string sensitivityTable(const SensitivityResult& r) {
    std::string out = "method,output,key,statistic,value\n";
    for (std::size_t o = 0; o < SENSITIVITY_OUTPUTS.size(); ++o)
        for (std::size_t j = 0; j < r.keys.size(); ++j) {
            const std::string head = SENSITIVITY_OUTPUTS[o] + "," + r.keys[j] + ",";
            out += "morris," + head + "mu_star," + number(r.morris.muStar[o][j]) + "\n";
            out += "morris," + head + "mu," + number(r.morris.mu[o][j]) + "\n";
            out += "morris," + head + "sigma," + number(r.morris.sigma[o][j]) + "\n";
            if (r.sobol) {
                out += "sobol," + head + "first," + number(r.sobol->first[o][j]) + "\n";
                out += "sobol," + head + "total," + number(r.sobol->total[o][j]) + "\n";
            }
        }
    return out;
}

std::string sensitivitySummary(const SensitivityResult& r) {
    std::string out;
    if (r.withoutGrowth > 0)
        out += std::to_string(r.withoutGrowth) + " of " + std::to_string(r.runs) +
               " runs grew in no year (r undefined, growth 0): a narrower --range looks nearer the site's set\n";
    for (std::size_t o = 0; o < SENSITIVITY_OUTPUTS.size(); ++o) {
        std::vector<std::size_t> order(r.keys.size());
        std::iota(order.begin(), order.end(), 0);
        const auto key = [&](std::size_t j) { const double v = r.morris.muStar[o][j]; return std::isfinite(v) ? v : -1; };
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return key(a) > key(b); });
        out += SENSITIVITY_OUTPUTS[o] + " (mu*, mu, sigma per whole span" + (r.sobol ? std::string("; Sobol first, total") : "") + "):\n";
        for (std::size_t j : order) {
            out += "  " + r.keys[j] + std::string(r.keys[j].size() < 4 ? 4 - r.keys[j].size() : 0, ' ') + " " +
                   column(r.morris.muStar[o][j], 10, 4) + column(r.morris.mu[o][j], 10, 4) + column(r.morris.sigma[o][j], 10, 4);
            if (r.sobol) out += column(r.sobol->first[o][j], 9, 3) + column(r.sobol->total[o][j], 9, 3);
            out += "  " + describeParameter(r.keys[j]).name + "\n";
        }
    }
    return out;
}

}  // namespace arbolab
