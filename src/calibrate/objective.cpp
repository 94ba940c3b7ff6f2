#include "calibrate/objective.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/errors.hpp"
#include "platform/number_text.hpp"
#include "plots/statistics.hpp"
#include "run/climate_years.hpp"
#include "run/growth.hpp"
#include "run/tunables.hpp"

namespace arbolab {

bool better(const Evaluated& a, const Evaluated& b) {
    const bool da = !std::isnan(a.r), db = !std::isnan(b.r);
    if (da != db) return da;
    if (da && a.r != b.r) return a.r > b.r;
    return a.positions < b.positions;
}

Agreement agreementOver(const RunState& st, YearRange range) {
    REAL100 x, y;
    int n = 0;
    for (int i = 1; i <= st.NUM; ++i)
        if (st.YEARS_ARRAY[i] >= range.first && st.YEARS_ARRAY[i] <= range.last) {
            ++n;
            x[n] = st.GR_MIDDLE[i];
            y[n] = st.GR_INI[i];
        }
    Agreement a;
    a.years = n;
    a.r = n >= 2 ? pearson(n, x, y) : std::numeric_limits<double>::quiet_NaN();
    a.synch = n >= 2 ? synchronicityPercent(n, x, y) : std::numeric_limits<double>::quiet_NaN();
    return a;
}

Objective::Objective(const PreparedSite& site, const CalibrationSettings& s, const std::atomic<bool>* stop)
    : site_(site), stop_(stop), bestR_(-std::numeric_limits<double>::infinity()) {
    parameters_ = site.parameterSet();
    parameters_.PC[16] = parameters_.KC[8];
    GrowthOptions read = site.options(false);
    climate_ = std::make_unique<PreparedClimate>(read, site.inputs.climate, textToInt(site.inputs.endYear), parameters_.P);
    base_.K1 = s.soilMelting ? 1 : 0;
    base_.MEAN_RATES = s.meanRates ? 1 : 0;
    base_.DECIMAL_SEPARATOR = '.';
    applyTunedValues(base_, s.tuned);
    for (const TrackBarRule& rule : TRACKBAR_RULES) {
        const bool isFree = s.freeKeys.empty() ||
                            std::find(s.freeKeys.begin(), s.freeKeys.end(), std::string(rule.key)) != s.freeKeys.end();
        if (isFree) free_.push_back(&rule);
    }
}

Objective::~Objective() = default;

double Objective::bestR() const {
    std::lock_guard lock(mutex_);
    return bestR_;
}

bool Objective::run(const std::vector<int>& freePositions, RunState& st) const {
    st = base_;
    std::vector<int> all(TRACKBAR_RULES.size());
    std::vector<bool> set(TRACKBAR_RULES.size(), false);
    for (std::size_t k = 0; k < TRACKBAR_RULES.size(); ++k) {
        const TrackBarRule& rule = TRACKBAR_RULES[k];
        const Tunable& t = tunableOf(rule);
        all[k] = rule.position(st.*t.mark ? st.*t.value : valueInFile(t));
    }
    for (std::size_t f = 0; f < free_.size(); ++f) {
        const std::size_t k = static_cast<std::size_t>(free_[f] - TRACKBAR_RULES.data());
        all[k] = std::clamp(freePositions[f], free_[f]->min, free_[f]->max);
        set[k] = true;
    }
    const std::vector<int> before = all;
    orderTemperaturePositions(all);
    for (std::size_t k = 0; k < all.size(); ++k) {
        if (!set[k] && all[k] == before[k]) continue;
        const Tunable& t = tunableOf(TRACKBAR_RULES[k]);
        st.*t.value = TRACKBAR_RULES[k].value(all[k]);
        st.*t.mark = true;
    }
    GrowthOptions o = site_.options(false);
    o.parameters = &parameters_;
    o.years = climate_.get();
    try {
        GROWTH(st, site_.inputs.parameters, site_.inputs.climate, site_.inputs.chronology, site_.inputs.latitude,
               site_.inputs.endYear, o);
    } catch (const UndefinedIndexError&) {
        return false;
    }
    return true;
}

double Objective::evaluate(const std::vector<int>& freePositions) {
    RunState st;
    double r = std::numeric_limits<double>::quiet_NaN();
    if (run(freePositions, st)) r = agreementOver(st, calibration_).r;
    runs_.fetch_add(1, std::memory_order_relaxed);
    std::lock_guard lock(mutex_);
    log_.push_back({freePositions, r});
    if (!std::isnan(r) && r > bestR_) bestR_ = r;
    return std::isnan(r) ? WORST : -r;
}

void Objective::putBack(std::vector<Evaluated> earlier) {
    std::lock_guard lock(mutex_);
    for (Evaluated& e : log_) earlier.push_back(std::move(e));
    log_ = std::move(earlier);
}

std::vector<Evaluated> Objective::takeLog() {
    std::lock_guard lock(mutex_);
    return std::move(log_);
}

double Objective::valueInFile(const Tunable& t) const { return t.inPC ? parameters_.PC[t.index] : parameters_.P[t.index]; }

}  // namespace arbolab
