#include "calibrate/objective.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

#include "calibrate/climate_bars.hpp"
#include "io/climate_file.hpp"
#include "platform/errors.hpp"
#include "plots/statistics.hpp"
#include "run/climate_years.hpp"
#include "run/growth.hpp"
#include "run/tunables.hpp"

namespace arbolab {

namespace {

std::atomic<long> runsInProcess_{0};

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
    bars_ = free_.size();
    // The climate's own, where named: each at the centre of its grid.
    auto named = [&](std::string_view key) { return std::find(s.freeKeys.begin(), s.freeKeys.end(), std::string(key)) != s.freeKeys.end(); };
    if (named(TEMPERATURE_OFFSET_KEY)) {
        climateRules_[0] = temperatureOffsetRule();
        climateCentre_[0] = file_.P[27];
        offsetAt_ = static_cast<int>(free_.size());
        free_.push_back(&climateRules_[0]);
        start_.push_back(0);
    }
    if (named(PRECIPITATION_FACTOR_KEY)) {
        climateRules_[1] = precipitationFactorRule(file_.P[28]);
        climateCentre_[1] = file_.P[28];
        factorAt_ = static_cast<int>(free_.size());
        free_.push_back(&climateRules_[1]);
        start_.push_back(0);
    }
    startKey_ = climateKey(start_);
    if (offsetAt_ >= 0 && file_.P[26] == 0)
        throw InputError("The temperature offset P27 cannot be fitted: the temperature factor P26 is 0, so every day's "
                         "temperature is the offset alone and the climate's temperatures play no part");
    if (factorAt_ >= 0) {
        // A factor moves nothing where no day has precipitation.
        bool rains = false;
        for (int y = climateFileYear(site.inputs.climate), last = textToInt(site.inputs.endYear); y <= last && !rains; ++y) {
            try {
                const ClimateYear& year = climate_->take(y);
                for (int i = 1; i <= year.M && year.found && !rains; ++i) rains = year.PRE[i] > 0;
            } catch (const InputError&) {
                break;  // the starting run says what is wrong with the year
            }
        }
        if (!rains)
            throw InputError("The precipitation factor P28 cannot be fitted: the climate has no precipitation on any day of "
                             "the run's years (none recorded, or every day 0), so a factor changes nothing");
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
    counted(1);
    years_ = st.NUM;
    yearList_ = st.YEARS_ARRAY;
    chronology_ = st.GR_INI;
    // The other chronologies over the same years; one that lacks a year of
    // the period ends the calibration here, before any search.
    for (const OtherChronology& c : site.otherChronologies) {
        const std::vector<double> aligned = alignedChronology(c, yearList_, years_);
        REAL100& y = others_.emplace_back();
        for (int i = 1; i <= years_; ++i) y[i] = aligned[static_cast<std::size_t>(i)];
    }
}

Objective::~Objective() = default;

long Objective::runsInProcess() noexcept { return runsInProcess_.load(std::memory_order_relaxed); }

void Objective::counted(long n) const noexcept {
    runs_.fetch_add(n, std::memory_order_relaxed);
    runsInProcess_.fetch_add(n, std::memory_order_relaxed);
}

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
    for (std::size_t f = 0; f < bars_; ++f) {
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
    for (std::size_t f = 0; f < bars_; ++f) movable[static_cast<std::size_t>(free_[f] - TRACKBAR_RULES.data())] = true;
    orderSoilWaterPositions(all, movable);
    for (std::size_t f = 0; f < bars_; ++f) freePositions[f] = all[static_cast<std::size_t>(free_[f] - TRACKBAR_RULES.data())];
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

double Objective::valueOf(std::size_t f, int position) const {
    const TrackBarRule& rule = *free_[f];
    if (!isClimate(f)) return rule.value(position);
    return climateCentre_[static_cast<int>(f) == offsetAt_ ? 0 : 1] + rule.value(position);
}

double Objective::priorDeviation(std::size_t f, double spans) const {
    if (static_cast<int>(f) == offsetAt_) return OFFSET_PRIOR_SD * 10;  // in tenths of a degree
    if (static_cast<int>(f) == factorAt_) return FACTOR_PRIOR_SD * 20;  // in twentieths
    return spans * std::max(1, free_[f]->max - free_[f]->min);
}

int Objective::climateKey(const std::vector<int>& p) const noexcept {
    // Positions clamped to their grids, as a run takes them.
    auto at = [&](int f) { return f < 0 ? 0 : std::clamp(p[static_cast<std::size_t>(f)], free_[static_cast<std::size_t>(f)]->min, free_[static_cast<std::size_t>(f)]->max); };
    return (at(offsetAt_) + 128) * 256 + (at(factorAt_) + 128);
}

ParameterSet Objective::fileOf(int key) const {
    ParameterSet file = file_;
    if (offsetAt_ >= 0) file.P[27] = climateCentre_[0] + climateRules_[0].value(key / 256 - 128);
    if (factorAt_ >= 0) file.P[28] = climateCentre_[1] + climateRules_[1].value(key % 256 - 128);
    return file;
}

// A climate moved by the offset or the factor is the site's climate read
// again with them (the run applies both as it reads each day) and run once
// the plain way, which lays it out for the lockstep model as for the start.
std::shared_ptr<const LockstepClimate> Objective::lockstepClimate(int key) const {
    {
        std::lock_guard lock(climatesMutex_);
        if (const auto it = climates_.find(key); it != climates_.end()) return it->second;
    }
    const ParameterSet file = fileOf(key);
    PreparedClimate climate(site_.options(false), site_.inputs.climate, textToInt(site_.inputs.endYear), file.P);
    auto lockstep = std::make_shared<LockstepClimate>(file.P[6], file.P[23], file.P[25], base_.K1, file.K[4]);
    RunState st = base_;
    applyTunedValues(st, tunedValues(start_));
    // Not counted as a run: it reads the site's climate once more, as the
    // start's did before any search, and scores nothing.
    (void)runGrowth(site_, file, climate, st, lockstep.get());
    std::lock_guard lock(climatesMutex_);
    const auto [it, added] = climates_.try_emplace(key, std::move(lockstep));
    if (added) {
        climateOrder_.push_back(key);
        // About 50 bytes a day each (its days, sums and lookups): at most an
        // eighth of a gigabyte of them, and at least 16.
        const std::size_t bytes = static_cast<std::size_t>(std::max(1, years_)) * 367 * 50;
        const std::size_t kept = std::max<std::size_t>(16, (std::size_t{128} << 20) / bytes);
        if (climateOrder_.size() > kept) {
            climates_.erase(climateOrder_.front());
            climateOrder_.pop_front();
        }
    }
    return it->second;
}

bool Objective::runPlain(const std::vector<int>& freePositions, RunState& st, ProtocolColumns* days, YearlyTable* table) const {
    st = base_;
    applyTunedValues(st, tunedValues(freePositions));
    counted(1);
    const int key = climateKey(freePositions);
    if (key == startKey_) return runGrowth(site_, file_, *climate_, st, nullptr, days, table);
    const ParameterSet file = fileOf(key);
    PreparedClimate climate(site_.options(false), site_.inputs.climate, textToInt(site_.inputs.endYear), file.P);
    return runGrowth(site_, file, climate, st, nullptr, days, table);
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

double Objective::rOf(const Simulated& s, const YearMask& years, int k) const {
    if (!s.defined) return std::numeric_limits<double>::quiet_NaN();
    const REAL100& chronology = k == 0 ? chronology_ : others_[static_cast<std::size_t>(k - 1)];
    REAL100 x, y;
    int n = 0;
    for (int i = 1; i <= years_; ++i)
        if (years[static_cast<std::size_t>(i)]) {
            ++n;
            x[n] = s.growth[i];
            y[n] = chronology[i];
        }
    return n >= 2 ? pearson(n, x, y) : std::numeric_limits<double>::quiet_NaN();
}

double Objective::r(const Simulated& s, const YearMask& years) const {
    if (others_.empty()) return rOf(s, years, 0);
    std::vector<double> rs;
    for (int k = 0; k < chronologies(); ++k) rs.push_back(rOf(s, years, k));
    return combinedR(rs);
}

// Several chronologies' r are averaged as Fisher's z (Fisher 1921): over the
// same years each z has the same variance, 1/(n - 3), so their plain mean is
// the equally weighted estimate of one common correlation, where a mean of
// r would be biased towards zero (Silver & Dunlap 1987). Its back-transform
// reads as an r, keeps the sign (a set that grows against a chronology is
// worse, unlike in a sum of the likelihoods' -n/2 log(1 - r^2)), rises with
// each chronology's r, and is the r itself where all agree: a chronology
// given twice scores as once.
double Objective::combinedR(const std::vector<double>& rs) {
    if (std::all_of(rs.begin(), rs.end(), [&](double r) { return r == rs.front(); })) return rs.front();
    constexpr double EDGE = 1 - 1e-12;  // |r| = 1 has no z
    double z = 0;
    for (const double r : rs) {
        if (std::isnan(r)) return std::numeric_limits<double>::quiet_NaN();
        z += std::atanh(std::clamp(r, -EDGE, EDGE));
    }
    return std::tanh(z / static_cast<double>(rs.size()));
}

std::vector<double> Objective::series(const Simulated& s) const {
    std::vector<double> x(static_cast<std::size_t>(years_) + 1, 0);
    for (int i = 1; i <= years_; ++i) x[static_cast<std::size_t>(i)] = s.growth[i];
    return x;
}

std::vector<double> Objective::chronologySeries(int k) const {
    const REAL100& chronology = k == 0 ? chronology_ : others_[static_cast<std::size_t>(k - 1)];
    std::vector<double> y(static_cast<std::size_t>(years_) + 1, 0);
    for (int i = 1; i <= years_; ++i) y[static_cast<std::size_t>(i)] = chronology[i];
    return y;
}

Objective::Evaluator::Evaluator(const Objective& objective)
    : o_(objective), model_(objective.lockstep_), growth_(static_cast<std::size_t>(objective.years_) * LOCKSTEP_LANES) {}

LockstepModel& Objective::Evaluator::modelOf(int key) {
    if (key == o_.startKey_) return model_;
    for (Other& other : others_)
        if (other.key == key) return *other.model;
    constexpr std::size_t KEPT = 4;  // each keeps its transpiration factors
    if (others_.size() >= KEPT) others_.erase(others_.begin());
    Other& other = others_.emplace_back(Other{key, o_.lockstepClimate(key), nullptr});
    other.model = std::make_unique<LockstepModel>(*other.climate);
    return *other.model;
}

void Objective::Evaluator::run(const std::vector<std::vector<int>>& candidates, std::vector<Simulated>& out) {
    out.resize(candidates.size());
    ParameterSet sets[LOCKSTEP_LANES];
    const ARRAY30* P[LOCKSTEP_LANES];
    double VCR[LOCKSTEP_LANES];
    // Candidates of one climate side by side, eight at a time: eight of one
    // climate run on it, eight of several each on its own.
    std::vector<std::size_t> order(candidates.size());
    std::vector<int> keys(candidates.size());
    for (std::size_t c = 0; c < candidates.size(); ++c) order[c] = c, keys[c] = o_.climateKey(candidates[c]);
    if (o_.climateFree()) std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    for (std::size_t first = 0; first < candidates.size();) {
        const int lanes = static_cast<int>(std::min<std::size_t>(LOCKSTEP_LANES, candidates.size() - first));
        const int key = keys[order[first]];
        bool one = true;
        for (int l = 0; l < lanes; ++l) {
            const std::size_t c = order[first + static_cast<std::size_t>(l)];
            o_.parametersOf(candidates[c], sets[l]);
            P[l] = &sets[l].P;
            VCR[l] = sets[l].PC[1];
            one = one && keys[c] == key;
        }
        if (one) {
            modelOf(key).run(P, VCR, lanes, growth_.data());
        } else {
            std::shared_ptr<const LockstepClimate> held[LOCKSTEP_LANES];  // while they run
            const LockstepClimate* climates[LOCKSTEP_LANES];
            for (int l = 0; l < lanes; ++l) {
                const int k = keys[order[first + static_cast<std::size_t>(l)]];
                if (k != o_.startKey_) held[l] = o_.lockstepClimate(k);
                climates[l] = k == o_.startKey_ ? &o_.lockstep_ : held[l].get();
            }
            model_.runEach(climates, P, VCR, lanes, growth_.data());
        }
        o_.counted(lanes);
        for (int l = 0; l < lanes; ++l) {
            Simulated& s = out[order[first + static_cast<std::size_t>(l)]];
            for (int i = 1; i <= o_.years_; ++i)
                s.growth[i] = growth_[static_cast<std::size_t>(i - 1) * LOCKSTEP_LANES + static_cast<std::size_t>(l)];
            s.defined = o_.defined(s.growth);
        }
        first += static_cast<std::size_t>(lanes);
    }
}

LockstepWater Objective::Evaluator::water(const std::vector<int>& freePositions) {
    ParameterSet set;
    o_.parametersOf(freePositions, set);
    const ARRAY30* P[1] = {&set.P};
    const double VCR[1] = {set.PC[1]};
    LockstepWater w;
    modelOf(o_.climateKey(freePositions)).run(P, VCR, 1, growth_.data(), &w);
    o_.counted(1);
    return w;
}

}  // namespace arbolab
