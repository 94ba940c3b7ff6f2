#include "calibrate/objective.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

#include "io/climate_file.hpp"
#include "platform/errors.hpp"
#include "plots/statistics.hpp"
#include "run/climate_years.hpp"
#include "run/growth.hpp"
#include "run/tunables.hpp"

namespace arbolab {

namespace {

double& parameterOf(const Tunable& t, ParameterSet& set) { return t.inPC ? set.PC[t.index] : set.P[t.index]; }

// The run's own code, in memory; false when the index is undefined.
bool runGrowth(const PreparedSite& site, const ParameterSet& file, PreparedClimate& climate, RunState& st,
               LockstepClimate* sink, ProtocolColumns* days = nullptr, YearlyTable* table = nullptr) {
    GrowthOptions o = site.options(false);
    o.parameters = &file;
    o.years = &climate;
    o.lockstep = sink;
    o.days = days;
    o.table = table;
    try {
        GROWTH(st, site.inputs.parameters, site.inputs.climate, site.inputs.chronology, site.inputs.latitude,
               site.inputs.endYear, o);
    } catch (const UndefinedIndexError&) {
        return false;
    }
    return true;
}

}  // namespace

Objective::Objective(const PreparedSite& site, const CalibrationSettings& s)
    : site_(site),
      file_(site.parameterSet()),
      lockstep_(file_.P[6], file_.P[23], file_.P[25], s.soilMelting ? 1 : 0, file_.K[4]) {
    file_.PC[16] = file_.KC[8];
    climate_ = std::make_unique<PreparedClimate>(site.options(false), site.inputs.climate, textToInt(site.inputs.endYear), file_.P);
    base_.K1 = s.soilMelting ? 1 : 0;
    base_.MEAN_RATES = s.meanRates ? 1 : 0;
    base_.DECIMAL_SEPARATOR = '.';
    applyTunedValues(base_, s.tuned);
    for (const TrackBarRule& rule : TRACKBAR_RULES) {
        const bool isFree = s.freeKeys.empty() ||
                            std::find(s.freeKeys.begin(), s.freeKeys.end(), std::string(rule.key)) != s.freeKeys.end();
        if (!isFree) continue;
        free_.push_back(&rule);
        const Tunable& t = tunableOf(rule);
        const double v = base_.*t.mark ? base_.*t.value : (t.inPC ? file_.PC[t.index] : file_.P[t.index]);
        start_.push_back(std::clamp(rule.position(v), rule.min, rule.max));
    }
    // The starting set, the plain way: its input errors end the calibration
    // here, and it leaves the years and the chronology as every run has them.
    RunState st = base_;
    std::vector<bool> moved;
    const std::vector<int> all = allPositions(start_, moved);
    for (std::size_t k = 0; k < all.size(); ++k)
        if (moved[k]) {
            const Tunable& t = tunableOf(TRACKBAR_RULES[k]);
            st.*t.value = TRACKBAR_RULES[k].value(all[k]);
            st.*t.mark = true;
        }
    (void)runGrowth(site_, file_, *climate_, st, &lockstep_);
    years_ = st.NUM;
    yearList_ = st.YEARS_ARRAY;
    chronology_ = st.GR_INI;
}

Objective::~Objective() = default;

YearMask Objective::mask(int firstYear, int lastYear) const {
    YearMask m(static_cast<std::size_t>(years_) + 1, 0);
    for (int i = 1; i <= years_; ++i) m[static_cast<std::size_t>(i)] = yearList_[i] >= firstYear && yearList_[i] <= lastYear;
    return m;
}

std::vector<int> Objective::allPositions(const std::vector<int>& freePositions, std::vector<bool>& moved) const {
    std::vector<int> all(TRACKBAR_RULES.size());
    std::vector<bool> set(TRACKBAR_RULES.size(), false);
    for (std::size_t k = 0; k < TRACKBAR_RULES.size(); ++k) {
        const Tunable& t = tunableOf(TRACKBAR_RULES[k]);
        all[k] = TRACKBAR_RULES[k].position(base_.*t.mark ? base_.*t.value : (t.inPC ? file_.PC[t.index] : file_.P[t.index]));
    }
    for (std::size_t f = 0; f < free_.size(); ++f) {
        const std::size_t k = static_cast<std::size_t>(free_[f] - TRACKBAR_RULES.data());
        all[k] = std::clamp(freePositions[f], free_[f]->min, free_[f]->max);
        set[k] = true;
    }
    const std::vector<int> before = all;
    orderTemperaturePositions(all);
    moved.assign(all.size(), false);
    for (std::size_t k = 0; k < all.size(); ++k) moved[k] = set[k] || all[k] != before[k];
    return all;
}

void Objective::keepSoilWaterOrder(std::vector<int>& freePositions) const {
    std::vector<bool> moved;
    std::vector<int> all = allPositions(freePositions, moved);
    std::vector<bool> movable(all.size(), false);
    for (const TrackBarRule* rule : free_) movable[static_cast<std::size_t>(rule - TRACKBAR_RULES.data())] = true;
    orderSoilWaterPositions(all, movable);
    for (std::size_t f = 0; f < free_.size(); ++f) freePositions[f] = all[static_cast<std::size_t>(free_[f] - TRACKBAR_RULES.data())];
}

std::vector<std::pair<std::string, double>> Objective::tunedValues(const std::vector<int>& freePositions) const {
    std::vector<bool> moved;
    const std::vector<int> all = allPositions(freePositions, moved);
    std::vector<std::pair<std::string, double>> out;
    for (const Tunable& t : TUNABLES) {
        const std::size_t k = static_cast<std::size_t>(
            std::find_if(TRACKBAR_RULES.begin(), TRACKBAR_RULES.end(), [&](const TrackBarRule& r) { return r.key == t.key; }) -
            TRACKBAR_RULES.begin());
        if (moved[k]) out.emplace_back(std::string(t.key), TRACKBAR_RULES[k].value(all[k]));
        else if (base_.*t.mark) out.emplace_back(std::string(t.key), base_.*t.value);
    }
    return out;
}

bool Objective::runPlain(const std::vector<int>& freePositions, RunState& st, ProtocolColumns* days, YearlyTable* table) const {
    st = base_;
    applyTunedValues(st, tunedValues(freePositions));
    return runGrowth(site_, file_, *climate_, st, nullptr, days, table);
}

void Objective::parametersOf(const std::vector<int>& freePositions, ParameterSet& set) const {
    set = file_;
    for (const auto& [key, value] : tunedValues(freePositions)) parameterOf(*findTunable(key), set) = value;
    set.K[1] = base_.K1;
    orderTemperatureBreakpoints(set.P);
}

bool Objective::defined(const REAL100& growth) const {
    // As MIDDLE decides it: the index divides by the mean growth, or by P[24].
    if (base_.MEAN_RATES != 0) return file_.P[24] != 0;
    double s = 0;
    for (int i = 1; i <= years_; ++i) s += growth[i];
    return s / years_ != 0;
}

double Objective::r(const Simulated& s, const YearMask& years) const {
    if (!s.defined) return std::numeric_limits<double>::quiet_NaN();
    REAL100 x, y;
    int n = 0;
    for (int i = 1; i <= years_; ++i)
        if (years[static_cast<std::size_t>(i)]) {
            ++n;
            x[n] = s.growth[i];
            y[n] = chronology_[i];
        }
    return n >= 2 ? pearson(n, x, y) : std::numeric_limits<double>::quiet_NaN();
}

std::vector<double> Objective::series(const Simulated& s) const {
    std::vector<double> x(static_cast<std::size_t>(years_) + 1, 0);
    for (int i = 1; i <= years_; ++i) x[static_cast<std::size_t>(i)] = s.growth[i];
    return x;
}

std::vector<double> Objective::chronologySeries() const {
    std::vector<double> y(static_cast<std::size_t>(years_) + 1, 0);
    for (int i = 1; i <= years_; ++i) y[static_cast<std::size_t>(i)] = chronology_[i];
    return y;
}

Objective::Evaluator::Evaluator(const Objective& objective)
    : o_(objective), model_(objective.lockstep_), growth_(static_cast<std::size_t>(objective.years_) * LOCKSTEP_LANES) {}

void Objective::Evaluator::run(const std::vector<std::vector<int>>& candidates, std::vector<Simulated>& out) {
    out.resize(candidates.size());
    ParameterSet sets[LOCKSTEP_LANES];
    const ARRAY30* P[LOCKSTEP_LANES];
    double VCR[LOCKSTEP_LANES];
    for (std::size_t first = 0; first < candidates.size(); first += LOCKSTEP_LANES) {
        const int lanes = static_cast<int>(std::min<std::size_t>(LOCKSTEP_LANES, candidates.size() - first));
        for (int l = 0; l < lanes; ++l) {
            o_.parametersOf(candidates[first + static_cast<std::size_t>(l)], sets[l]);
            P[l] = &sets[l].P;
            VCR[l] = sets[l].PC[1];
        }
        model_.run(P, VCR, lanes, growth_.data());
        for (int l = 0; l < lanes; ++l) {
            Simulated& s = out[first + static_cast<std::size_t>(l)];
            for (int i = 1; i <= o_.years_; ++i)
                s.growth[i] = growth_[static_cast<std::size_t>(i - 1) * LOCKSTEP_LANES + static_cast<std::size_t>(l)];
            s.defined = o_.defined(s.growth);
        }
    }
}

LockstepWater Objective::Evaluator::water(const std::vector<int>& freePositions) {
    ParameterSet set;
    o_.parametersOf(freePositions, set);
    const ARRAY30* P[1] = {&set.P};
    const double VCR[1] = {set.PC[1]};
    LockstepWater w;
    model_.run(P, VCR, 1, growth_.data(), &w);
    return w;
}

}  // namespace arbolab
