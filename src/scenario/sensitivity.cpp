#include "scenario/sensitivity.hpp"

#include <algorithm>
#include <cmath>
#include <atomic>
#include <memory>
#include <numeric>
#include <optional>
#include <thread>

#include "model/lockstep.hpp"
#include "platform/errors.hpp"
#include "plots/statistics.hpp"
#include "run/growth.hpp"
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

// The runs of a sensitivity: the site read once, each point of the unit
// cube a set of trackbar positions, run eight at a time by the lockstep
// model (its yearly growth and season to the last bit of the plain run's),
// or one at a time the plain way.
class SensitivityRuns {
public:
    SensitivityRuns(const PreparedSite& prepared, const SensitivitySettings& s)
        : s_(s), site_(prepared, scenarioSettings(s)), climate_(site_.climate(DeltaChange{})),
          lockstep_(site_.file().P[6], site_.file().P[23], site_.file().P[25], s.soilMelting ? 1 : 0, site_.file().K[4]) {
        for (const std::string& key : s.keys)
            if (!findTunable(key)) throw InputError("The parameter \"" + key + "\" is not one of the 21 (" + tunableKeys() + ")");
        if (!(s.range > 0 && s.range <= 1)) throw InputError("The range of the parameters must be above 0 and at most 1 (the whole trackbar)");
        for (std::size_t k = 0; k < TRACKBAR_RULES.size(); ++k)
            if (s.keys.empty() || std::find(s.keys.begin(), s.keys.end(), std::string(TRACKBAR_RULES[k].key)) != s.keys.end())
                varied_.push_back(k);
        bars_.emplace(site_.file(), s.tuned, varied_, s.range);
        threads_ = s.threads > 0 ? s.threads : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
        scratch_.resize(static_cast<std::size_t>(threads_));
        models_.resize(static_cast<std::size_t>(threads_));
        // The site's set, the plain way: the baseline of the growth, the
        // chronology of r, and the years the lockstep model steps through.
        const SeasonFigures base = site_.run(*climate_, {}, scratch_[0], &lockstep_);
        baseGrowth_ = base.meanGrowth;
        years_ = scratch_[0].state.NUM;
        chronology_ = scratch_[0].state.GR_INI;
    }

    const std::vector<std::size_t>& varied() const noexcept { return varied_; }
    const BarPoints& bars() const noexcept { return *bars_; }

    // r, growth relative to the site's set, season length at each point.
    std::vector<std::vector<double>> evaluate(const std::vector<std::vector<double>>& points, std::atomic<long>& withoutGrowth) {
        std::vector<std::vector<double>> values(points.size());
        if (!s_.lockstep) {
            parallelFor(points.size(), threads_, [&](std::size_t i, int worker) {
                const SeasonFigures f = site_.run(*climate_, bars_->tuned(points[i]), scratch_[static_cast<std::size_t>(worker)]);
                if (!(f.meanGrowth > 0)) ++withoutGrowth;
                values[i] = {f.r, baseGrowth_ != 0 ? f.meanGrowth / baseGrowth_ : NAN, f.seasonLength};
            });
            return values;
        }
        const std::size_t batches = (points.size() + LOCKSTEP_LANES - 1) / LOCKSTEP_LANES;
        parallelFor(batches, threads_, [&](std::size_t b, int worker) {
            std::unique_ptr<LockstepModel>& model = models_[static_cast<std::size_t>(worker)];
            if (!model) model = std::make_unique<LockstepModel>(lockstep_);
            const std::size_t first = b * LOCKSTEP_LANES;
            const int lanes = static_cast<int>(std::min<std::size_t>(LOCKSTEP_LANES, points.size() - first));
            ParameterSet sets[LOCKSTEP_LANES];
            const ARRAY30* P[LOCKSTEP_LANES];
            double VCR[LOCKSTEP_LANES];
            for (int l = 0; l < lanes; ++l) {
                sets[l] = setOf(bars_->tuned(points[first + static_cast<std::size_t>(l)]));
                P[l] = &sets[l].P;
                VCR[l] = sets[l].PC[1];
            }
            std::vector<double> growth(static_cast<std::size_t>(years_) * LOCKSTEP_LANES);
            std::vector<int> seasons(2 * growth.size());
            model->run(P, VCR, lanes, growth.data(), nullptr, seasons.data());
            for (int l = 0; l < lanes; ++l) {
                const std::vector<double> v = figuresOf(sets[l], growth, seasons, static_cast<std::size_t>(l));
                if (!(v[1] > 0)) ++withoutGrowth;
                values[first + static_cast<std::size_t>(l)] = v;
            }
        });
        return values;
    }

private:
    static ScenarioSettings scenarioSettings(const SensitivitySettings& s) {
        ScenarioSettings out;
        out.tuned = s.tuned;
        out.soilMelting = s.soilMelting;
        out.meanRates = s.meanRates;
        return out;
    }

    // The parameters a run takes for these tuned values, as the run makes them.
    ParameterSet setOf(const TunedValues& tuned) const {
        ParameterSet set = site_.file();
        set.PC[16] = set.KC[8];
        for (const TunedValues* values : {&s_.tuned, &tuned})
            for (const auto& [key, value] : *values) {
                const Tunable& t = *findTunable(key);
                (t.inPC ? set.PC[t.index] : set.P[t.index]) = value;
            }
        set.K[1] = s_.soilMelting ? 1 : 0;
        orderTemperatureBreakpoints(set.P);
        return set;
    }

    // The figures of lane l as the plain run's figures make them.
    std::vector<double> figuresOf(const ParameterSet& set, const std::vector<double>& growth, const std::vector<int>& seasons,
                                  std::size_t l) const {
        REAL100 g;
        double sum = 0;
        for (int i = 1; i <= years_; ++i) {
            g[i] = growth[static_cast<std::size_t>(i - 1) * LOCKSTEP_LANES + l];
            sum += g[i];
        }
        // No growth at all: the index is undefined, as the run finds it.
        const bool defined = s_.meanRates ? set.P[24] != 0 : sum / years_ != 0;
        if (!defined) return {NAN, 0, NAN};
        double lengths = 0;
        int n = 0;
        for (int i = 0; i < years_; ++i) {
            const int* at = &seasons[2 * (static_cast<std::size_t>(i) * LOCKSTEP_LANES + l)];
            if (at[0] > 0 && at[1] >= at[0]) lengths += at[1] - at[0] + 1, ++n;
        }
        const double mean = sum / years_;
        return {pearson(years_, g, chronology_), baseGrowth_ != 0 ? mean / baseGrowth_ : NAN, n ? lengths / n : NAN};
    }

    const SensitivitySettings& s_;
    ScenarioSite site_;
    std::unique_ptr<ScenarioSite::Climate> climate_;
    LockstepClimate lockstep_;
    std::vector<std::size_t> varied_;
    std::optional<BarPoints> bars_;
    int threads_ = 1;
    std::vector<ScenarioSite::Scratch> scratch_;
    std::vector<std::unique_ptr<LockstepModel>> models_;
    double baseGrowth_ = 0;
    int years_ = 0;
    REAL100 chronology_;
};

}  // namespace

SensitivityResult siteSensitivity(const PreparedSite& prepared, const SensitivitySettings& s) {
    SensitivityRuns runs(prepared, s);
    SensitivityResult out;
    for (std::size_t k : runs.varied()) out.keys.emplace_back(TRACKBAR_RULES[k].key);
    UnitInputs inputs;
    for (std::size_t j = 0; j < runs.varied().size(); ++j) inputs.steps.push_back(runs.bars().steps(j));
    std::atomic<long> withoutGrowth{0};
    const auto evaluate = [&](const std::vector<std::vector<double>>& points) {
        out.runs += static_cast<long>(points.size());
        return runs.evaluate(points, withoutGrowth);
    };
    const std::vector<std::vector<double>> radial = radialDesign(inputs, s.trajectories, s.seed);
    out.morris = morrisEffects(radial, evaluate(radial), inputs.k());
    // Effects per whole trackbar span, whatever part of it was varied.
    for (auto* table : {&out.morris.muStar, &out.morris.mu, &out.morris.sigma})
        for (auto& row : *table)
            for (std::size_t j = 0; j < row.size(); ++j) row[j] /= runs.bars().share(j);
    if (s.sobol > 0) {
        const std::vector<std::vector<double>> design = sobolDesign(inputs, s.sobol, s.seed + 1);
        out.sobol = sobolIndices(evaluate(design), s.sobol, inputs.k());
    }
    out.withoutGrowth = withoutGrowth;
    return out;
}

std::vector<std::vector<double>> sensitivityValues(const PreparedSite& site, const SensitivitySettings& s,
                                                   const std::vector<std::vector<double>>& points) {
    SensitivityRuns runs(site, s);
    std::atomic<long> withoutGrowth{0};
    return runs.evaluate(points, withoutGrowth);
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
