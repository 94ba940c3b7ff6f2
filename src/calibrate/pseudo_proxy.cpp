#include "calibrate/pseudo_proxy.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <mutex>
#include <thread>

#include "calibrate/climate_bars.hpp"
#include "calibrate/objective.hpp"
#include "calibrate/pseudo_noise.hpp"
#include "calibrate/skill.hpp"
#include "platform/errors.hpp"
#include "platform/number_text.hpp"
#include "run/tunables.hpp"
#include "platform/split_mix64.hpp"

namespace arbolab {
namespace {

using Clock = std::chrono::steady_clock;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
// Where the start correlates with the chronology too weakly (or too
// strongly) to say how noisy real trees are here: as real sites do.
constexpr double TYPICAL_R = 0.55;
// A parameter is moved, and a fit found it, within this share of its span.
constexpr double CLOSE = 0.1;

struct Random {
    SplitMix64 bits;
    double uniform() { return bits.uniform(); }
    int below(int n) { return static_cast<int>(uniform() * n); }
};

bool thawOnly(std::string_view key) { return key == "P7" || key == "P8" || key == "P9"; }

// The free keys as the calibration takes them: those named or all, never the
// soil-thaw ones without soil thaw.
std::vector<std::string> freeKeysOf(const CalibrationSettings& s) {
    std::vector<std::string> out;
    for (const TrackBarRule& rule : TRACKBAR_RULES) {
        const std::string key(rule.key);
        if (!s.freeKeys.empty() && std::find(s.freeKeys.begin(), s.freeKeys.end(), key) == s.freeKeys.end()) continue;
        if (!s.soilMelting && thawOnly(key)) continue;
        out.push_back(key);
    }
    for (const std::string_view key : {TEMPERATURE_OFFSET_KEY, PRECIPITATION_FACTOR_KEY})
        if (std::find(s.freeKeys.begin(), s.freeKeys.end(), std::string(key)) != s.freeKeys.end()) out.emplace_back(key);
    return out;
}

// Every free parameter's value in a set given as free positions, as the run takes it.
std::vector<double> valuesOf(const Objective& o, const std::vector<int>& positions) {
    const auto tuned = o.tunedValues(positions);
    std::vector<double> out;
    for (std::size_t f = 0; f < o.free().size(); ++f) {
        double v = o.valueOf(f, positions[f]);
        for (const auto& [key, value] : tuned)
            if (key == o.free()[f]->key) v = value;
        out.push_back(v);
    }
    return out;
}

struct Truth {
    std::vector<std::string> moved;
    std::vector<double> values;
    ParameterSet parameters;         // the site's set with the truth's values in place, to start a calibration from
    std::vector<double> index;       // 1..years: the truth's simulated index
    std::vector<double> chronology;  // 1..years: it plus the noise
};

}  // namespace

void summarisePseudoProxyCases(PseudoProxyStudy& s) {
    // A case whose truth or start has no r over the verification years
    // (an index constant there) says nothing of what was attainable.
    std::vector<const PseudoProxyCase*> use;
    for (const PseudoProxyCase& c : s.cases)
        if (std::isfinite(c.truthR) && std::isfinite(c.startR)) use.push_back(&c);
    s.withoutR = static_cast<int>(s.cases.size() - use.size());
    const double n = static_cast<double>(use.size());
    s.meanStartR = s.meanTruthR = s.meanFittedR = s.meanEstimateError = s.estimateFloor = 0;
    s.belowStart = s.truthBelowStart = s.keptStart = s.notConverged = 0;
    int estimated = 0, floored = 0;
    for (const PseudoProxyCase* c : use) {
        s.meanStartR += c->startR / n, s.meanTruthR += c->truthR / n, s.meanFittedR += c->fittedR / n;
        if (c->fittedR < c->startR - 0.05) ++s.belowStart;
        if (c->truthR < c->startR - 0.05) ++s.truthBelowStart;
        if (c->keptStart) ++s.keptStart;
        if (c->rHat >= 1.1) ++s.notConverged;
        if (std::isfinite(c->verificationRFloor)) s.estimateFloor += c->verificationRFloor, ++floored;
        if (std::isfinite(c->expectedR)) s.meanEstimateError += std::fabs(c->expectedR - c->fittedR), ++estimated;
    }
    if (use.empty()) s.meanStartR = s.meanTruthR = s.meanFittedR = s.estimateFloor = NaN;
    s.meanEstimateError = estimated ? s.meanEstimateError / estimated : NaN;
    s.estimateFloor = floored ? s.estimateFloor / floored : NaN;
    // Where the truths do not verify better than the start there is no gain to share.
    s.shareOfGain = s.meanTruthR > s.meanStartR ? (s.meanFittedR - s.meanStartR) / (s.meanTruthR - s.meanStartR) : NaN;
}

PseudoProxyStudy pseudoProxyStudy(const PreparedSite& site, const CalibrationSettings& given, const PseudoProxySettings& study,
                                  const std::atomic<bool>* stop, const std::function<void(const PseudoProxyProgress&)>& progress) {
    const auto started = Clock::now();
    if (study.cases < 1) throw InputError("A pseudo-proxy study needs at least 1 case, not " + std::to_string(study.cases));
    if (!(study.persistence > -1 && study.persistence < 1))
        throw InputError("The noise's persistence must lie between -1 and 1, not " + shortestRoundTrip(study.persistence));
    if (study.noiseR != 0 && !(study.noiseR > 0 && study.noiseR < 1))
        throw InputError("The truth's r with its pseudo-chronology must lie between 0 and 1, not " + shortestRoundTrip(study.noiseR));
    if (given.noVerification) throw InputError("A pseudo-proxy study verifies on held-out years: --verification none leaves none");
    for (const std::string& key : given.freeKeys)
        if (!findTunable(key) && !isClimateKey(key))
            throw InputError("Unknown parameter key \"" + key + "\" in --free; the keys are " + tunableKeys() + " and the climate's P27 P28");
    if (!(std::fabs(study.truthOffset) <= OFFSET_REACH / 10.0))
        throw InputError("The truths' temperature offset must lie within 3 °C, not " + shortestRoundTrip(study.truthOffset));
    CalibrationSettings settings = given;
    settings.freeKeys = freeKeysOf(given);
    if (settings.freeKeys.empty()) throw InputError("No parameter is left free to move");
    for (const std::string& key : study.movedKeys)
        if (std::find(settings.freeKeys.begin(), settings.freeKeys.end(), key) == settings.freeKeys.end())
            throw InputError("The truths cannot move \"" + key + "\": it is not a free parameter of the calibration");
    const int moved = study.movedKeys.empty() ? study.moved : static_cast<int>(study.movedKeys.size());
    if (moved < (study.truthOffset != 0 ? 0 : 1) || moved > static_cast<int>(settings.freeKeys.size()))
        throw InputError("A truth moves from 1 to " + std::to_string(settings.freeKeys.size()) + " of the free parameters, not " +
                         std::to_string(moved));

    PseudoProxyStudy out;
    out.freeKeys = settings.freeKeys;
    // The truths' objective frees the offset where they move it, whether or not the calibration does.
    CalibrationSettings truthSettings = settings;
    const bool offsetMoved = study.truthOffset != 0;
    if (offsetMoved && std::find(settings.freeKeys.begin(), settings.freeKeys.end(), std::string(TEMPERATURE_OFFSET_KEY)) ==
                           settings.freeKeys.end())
        truthSettings.freeKeys.emplace_back(TEMPERATURE_OFFSET_KEY);
    const Objective objective(site, truthSettings);
    out.freeKeys.clear();
    for (const TrackBarRule* bar : objective.free()) out.freeKeys.emplace_back(bar->key);
    const int years = objective.years();
    const YearRange period{objective.year(1), objective.year(years)};
    YearRange calibration = settings.calibration ? *settings.calibration
                                                 : YearRange{period.first, period.first + period.years() / 2 - 1};
    YearRange verification = settings.verification ? *settings.verification : YearRange{calibration.last + 1, period.last};

    // The noise: as the start correlates with the site's own chronology.
    RunState startState;
    const bool startDefined = objective.runPlain(objective.startPositions(), startState);
    const double siteR = startDefined ? agreementOver(startState, period).r : NaN;
    if (study.noiseR != 0) {
        out.noiseR = study.noiseR, out.noiseRFrom = "as asked";
    } else if (siteR >= 0.2 && siteR <= 0.9) {
        out.noiseR = siteR, out.noiseRFrom = "the starting set's r with this site's chronology";
    } else {
        out.noiseR = TYPICAL_R;
        out.noiseRFrom = "typical of real sites (the starting set's r with this site's chronology, " +
                         (std::isfinite(siteR) ? fixed(siteR, 0, 2) : std::string("undefined")) + ", says too little)";
    }

    // The truths, one after another: each from its own stream of the seed.
    const auto& bars = objective.free();
    std::vector<Truth> truths;
    for (int t = 0; t < study.cases; ++t) {
        Random random{SplitMix64(study.seed * 0x100000001B3ull + static_cast<unsigned long long>(t))};
        for (int attempt = 0;; ++attempt) {
            std::vector<std::size_t> chosen;
            if (!study.movedKeys.empty()) {
                for (std::size_t f = 0; f < bars.size(); ++f)
                    if (std::find(study.movedKeys.begin(), study.movedKeys.end(), bars[f]->key) != study.movedKeys.end())
                        chosen.push_back(f);
            } else {
                std::vector<std::size_t> all;
                for (std::size_t f = 0; f < bars.size(); ++f)
                    if (!(offsetMoved && bars[f]->key == TEMPERATURE_OFFSET_KEY)) all.push_back(f);
                for (int k = 0; k < moved; ++k) {  // a partial Fisher-Yates shuffle
                    const std::size_t j = static_cast<std::size_t>(k) + static_cast<std::size_t>(random.below(static_cast<int>(all.size()) - k));
                    std::swap(all[static_cast<std::size_t>(k)], all[j]);
                    chosen.push_back(all[static_cast<std::size_t>(k)]);
                }
                std::sort(chosen.begin(), chosen.end());
            }
            std::vector<int> positions = objective.startPositions();
            for (std::size_t f : chosen) {
                // Anywhere on the bar at least a tenth of its span from the start, so the move is one a fit can miss.
                const TrackBarRule& rule = *bars[f];
                const int span = rule.max - rule.min, least = std::max(1, static_cast<int>(std::ceil(CLOSE * span)));
                std::vector<int> allowed;
                for (int p = rule.min; p <= rule.max; ++p)
                    if (std::abs(p - positions[f]) >= least) allowed.push_back(p);
                if (!allowed.empty()) positions[f] = allowed[static_cast<std::size_t>(random.below(static_cast<int>(allowed.size())))];
            }
            if (offsetMoved)
                for (std::size_t f = 0; f < bars.size(); ++f)
                    if (bars[f]->key == TEMPERATURE_OFFSET_KEY) {
                        positions[f] = static_cast<int>(std::lround(study.truthOffset * 10));
                        if (std::find(chosen.begin(), chosen.end(), f) == chosen.end()) chosen.push_back(f);
                    }
            objective.keepSoilWaterOrder(positions);
            RunState st;
            if (!objective.runPlain(positions, st)) {
                if (attempt < 100) continue;  // a truth without growth makes no chronology: draw again
                throw InputError("No truth with growth was found in 100 draws: the starting set or the free parameters "
                                 "leave the model without growth");
            }
            Truth truth;
            for (std::size_t f : chosen) truth.moved.emplace_back(bars[f]->key);
            truth.values = valuesOf(objective, positions);
            if (study.startAtTruth) {
                truth.parameters = site.parameterSet();
                for (std::size_t f = 0; f < bars.size(); ++f) {
                    if (objective.isClimate(f)) {  // the offset and the factor, as the run takes them
                        truth.parameters.P[bars[f]->key == TEMPERATURE_OFFSET_KEY ? 27 : 28] = truth.values[f];
                        continue;
                    }
                    const Tunable& tunable = tunableOf(*bars[f]);
                    (tunable.inPC ? truth.parameters.PC[tunable.index] : truth.parameters.P[tunable.index]) = truth.values[f];
                }
            }
            truth.index.assign(static_cast<std::size_t>(years) + 1, 0);
            for (int i = 1; i <= years; ++i) truth.index[static_cast<std::size_t>(i)] = st.GR_MIDDLE[i];
            truth.chronology = pseudoChronology(truth.index, out.noiseR, study.persistence, random.bits);
            truths.push_back(std::move(truth));
            break;
        }
    }

    // The cases: each truth on the calibration years, and with the halves swapped where asked.
    struct Job {
        int truth;
        bool swapped;
    };
    std::vector<Job> jobs;
    for (int t = 0; t < study.cases; ++t) {
        jobs.push_back({t, false});
        if (study.bothHalves) jobs.push_back({t, true});
    }
    std::vector<PseudoProxyCase> cases(jobs.size());
    std::vector<char> done(jobs.size(), 0);
    std::atomic<std::size_t> next{0};
    std::atomic<int> finished{0};
    std::mutex progressMutex;
    std::exception_ptr failure;
    const std::vector<double> startValues = valuesOf(objective, objective.startPositions());
    std::vector<double> startIndex(static_cast<std::size_t>(years) + 1, NaN);
    if (startDefined)
        for (int i = 1; i <= years; ++i) startIndex[static_cast<std::size_t>(i)] = startState.GR_MIDDLE[i];
    auto work = [&] {
        for (std::size_t j; (j = next.fetch_add(1)) < jobs.size();) {
            if (stop && stop->load()) return;
            try {
                const Truth& truth = truths[static_cast<std::size_t>(jobs[j].truth)];
                PreparedSite pseudo = site;
                pseudo.chronologyText.clear();
                for (int i = 1; i <= years; ++i)
                    pseudo.chronologyText += std::to_string(objective.year(i)) + " " +
                                             shortestRoundTrip(truth.chronology[static_cast<std::size_t>(i)]) + "\n";
                pseudo.depthYears.clear(), pseudo.depth.clear();
                CalibrationSettings s = settings;
                s.threads = 1;
                s.ranges = false;  // the answer does not depend on them
                if (study.freeMoved) s.freeKeys = truth.moved;
                if (study.startAtTruth) {
                    pseudo.givenParameters = truth.parameters;
                    // A tuned value of a free parameter would move the start off the truth.
                    std::erase_if(s.tuned, [&](const auto& kv) {
                        return std::find(s.freeKeys.begin(), s.freeKeys.end(), kv.first) != s.freeKeys.end();
                    });
                }
                s.calibration = jobs[j].swapped ? verification : calibration;
                s.verification = jobs[j].swapped ? calibration : verification;
                const CalibrationResult r = calibrate(pseudo, s, stop);
                if (r.stopped) return;
                PseudoProxyCase& c = cases[j];
                c.truth = jobs[j].truth;
                c.swapped = jobs[j].swapped;
                c.calibration = *s.calibration;
                c.verification = *s.verification;
                c.movedKeys = truth.moved;
                c.truthValues = truth.values;
                // Every free parameter of the study, in its order: a case that
                // freed only what its truth moved left the others at the start.
                c.fittedValues = startValues;
                std::vector<int> at = objective.startPositions();  // the answer's positions, for its re-run below
                for (const ParameterResult& p : r.parameters)
                    for (std::size_t f = 0; f < bars.size(); ++f)
                        if (bars[f]->key == p.key) c.fittedValues[f] = p.best, at[f] = p.bestPosition;
                c.startR = study.startAtTruth ? correlationOver(startIndex, truth.chronology, objective.mask(c.verification.first, c.verification.last))
                                              : r.start.verification.r;
                c.fittedR = std::isnan(r.best.verification.r) ? -1 : r.best.verification.r;
                c.truthR = correlationOver(truth.index, truth.chronology, objective.mask(c.verification.first, c.verification.last));
                c.truthCalibrationR = correlationOver(truth.index, truth.chronology, objective.mask(c.calibration.first, c.calibration.last));
                c.truthPeriodR = correlationOver(truth.index, truth.chronology, objective.mask(period.first, period.last));
                c.expectedR = r.expectedVerificationR;
                c.calibrationSeconds = r.seconds;
                c.keptStart = r.keptStart;
                c.rHat = r.rHat;
                c.predictiveR = r.predictive.years.empty() ? std::nan("") : r.predictive.verificationR;
                c.verificationRFloor = NaN;
                RunState reported;
                objective.keepSoilWaterOrder(at);
                if (c.fittedR != -1 && objective.runPlain(at, reported)) {
                    std::vector<double> index(static_cast<std::size_t>(years) + 1, 0);
                    for (int i = 1; i <= years; ++i) index[static_cast<std::size_t>(i)] = reported.GR_MIDDLE[i];
                    const YearMask held = objective.mask(c.verification.first, c.verification.last);
                    // Only where the re-run is the set the calibration reported.
                    if (std::fabs(correlationOver(index, truth.chronology, held) - c.fittedR) < 1e-6)
                        c.verificationRFloor = verificationRFloor(index, truth.index, truth.chronology, held, out.noiseR,
                                                                  study.persistence, study.seed * 0x9E3779B97F4A7C15ull + j);
                }
                done[j] = 1;
                const int n = ++finished;
                if (progress) {
                    std::lock_guard lock(progressMutex);
                    progress({n, static_cast<int>(jobs.size()), std::chrono::duration<double>(Clock::now() - started).count()});
                }
            } catch (...) {
                // A case cut short by the stop (before its first set with
                // growth) is not one of the cases finished, and no failure.
                if (stop && stop->load()) return;
                std::lock_guard lock(progressMutex);
                if (!failure) failure = std::current_exception();
                next = jobs.size();
            }
        }
    };
    const int threads = std::min<int>(static_cast<int>(jobs.size()),
                                      study.threads > 0 ? study.threads : static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
    std::vector<std::thread> workers;
    for (int w = 1; w < threads; ++w) workers.emplace_back(work);
    work();
    for (std::thread& w : workers) w.join();
    if (failure) std::rethrow_exception(failure);

    for (std::size_t j = 0; j < jobs.size(); ++j)
        if (done[j]) out.cases.push_back(std::move(cases[j]));
    out.stopped = out.cases.size() < jobs.size();
    for (std::size_t f = 0; f < bars.size(); ++f) {
        PseudoProxyParameter p;
        p.key = std::string(bars[f]->key);
        p.spanLow = objective.valueOf(f, bars[f]->min), p.spanHigh = objective.valueOf(f, bars[f]->max);
        const double close = CLOSE * std::fabs(p.spanHigh - p.spanLow);
        for (const PseudoProxyCase& c : out.cases) {
            const bool truthMoved = std::find(c.movedKeys.begin(), c.movedKeys.end(), p.key) != c.movedKeys.end();
            const double miss = std::fabs(c.fittedValues[f] - c.truthValues[f]);
            if (truthMoved) {
                ++p.movedInTruth;
                if (miss <= close + 1e-12 && miss < std::fabs(startValues[f] - c.truthValues[f])) ++p.recovered;
            } else if (miss > close + 1e-12) {
                ++p.movedWrongly;
            }
        }
        out.parameters.push_back(p);
    }
    summarisePseudoProxyCases(out);
    out.seconds = std::chrono::duration<double>(Clock::now() - started).count();
    return out;
}

}  // namespace arbolab
