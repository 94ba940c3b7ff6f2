// The pseudo-proxy study of a site in memory, as `arbolab-cli pseudo-proxy`
// runs it: the study on a worker thread while the caller's thread watches
// for a stop, its figures as tables.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>

#include "api/site_request.hpp"
#include "api/watched_work.hpp"
#include "calibrate/calibration_module.hpp"
#include "platform/number_text.hpp"
#include "run/tunables.hpp"
#include "run/tuning_rules.hpp"

namespace arbolab::api {
namespace {

// The study's own settings checked before any work, each named as the
// packages' argument (the calibration's are the front door's).
void checkStudy(const PseudoProxyOptions& o, const CalibrationSettings& s) {
    if (o.cases < 1 || o.cases > 100000)
        throw arbolab::InputError("cases must be a number of truths from 1 to 100000, not " + std::to_string(o.cases));
    if (!(o.persistence > -1 && o.persistence < 1))
        throw arbolab::InputError("persistence must lie between -1 and 1, not " + shortestRoundTrip(o.persistence));
    if (o.noiseR != 0 && !(o.noiseR > 0 && o.noiseR < 1))
        throw arbolab::InputError("noise_r must lie between 0 and 1 (or be left out for the default), not " +
                                  shortestRoundTrip(o.noiseR));
    for (const std::string& key : s.freeKeys)
        if (!findTunable(key))
            throw arbolab::InputError("free names \"" + key + "\", which is not a parameter key (" + tunableKeys() + ")");
    // The free parameters as the calibration takes them: those named or all,
    // never the soil-thaw ones (P7-P9) without soil thaw.
    std::vector<std::string> free;
    for (const TrackBarRule& rule : TRACKBAR_RULES) {
        const std::string key(rule.key);
        const bool thaw = key == "P7" || key == "P8" || key == "P9";
        if ((s.freeKeys.empty() || std::find(s.freeKeys.begin(), s.freeKeys.end(), key) != s.freeKeys.end()) &&
            (s.soilMelting || !thaw))
            free.push_back(key);
    }
    for (const std::string& key : o.move) {
        if (!findTunable(key))
            throw arbolab::InputError("move names \"" + key + "\", which is not a parameter key (" + tunableKeys() + ")");
        if (std::find(free.begin(), free.end(), key) == free.end())
            throw arbolab::InputError("move names \"" + key + "\", which the calibration does not free (free)");
    }
    if (o.move.empty() && (o.moved < 1 || o.moved > static_cast<int>(free.size())))
        throw arbolab::InputError("moved must be from 1 to " + std::to_string(free.size()) + " (the free parameters), not " +
                                  std::to_string(o.moved));
}

// The study under `poll`, as calibrate() watches its search.
PseudoProxyStudy studyWatched(PseudoProxyFunction study, const PreparedSite& site, const CalibrationSettings& s,
                              const PseudoProxySettings& settings, const std::function<bool(const PseudoProxyProgress&)>& poll) {
    return watchedWork<PseudoProxyStudy, PseudoProxyProgress>(
        [&](const std::atomic<bool>* stop, const std::function<void(const PseudoProxyProgress&)>& progress) {
            if (!progress) return study(site, s, settings, stop, {});
            return study(site, s, settings, stop,
                         [&](const arbolab::PseudoProxyProgress& p) { progress({p.done, p.cases, p.seconds}); });
        },
        poll);
}

PseudoProxyOutcome outcomeOf(const PseudoProxyStudy& s) {
    PseudoProxyOutcome out;
    out.text = pseudoProxySummary(s);
    out.stopped = s.stopped;
    out.summary.integer("cases", {static_cast<int>(s.cases.size())})
        .real("noise_r", {s.noiseR})
        .text("noise_r_from", {s.noiseRFrom})
        .real("mean_start_r", {s.meanStartR})
        .real("mean_truth_r", {s.meanTruthR})
        .real("mean_fitted_r", {s.meanFittedR})
        .real("share_of_gain", {s.shareOfGain})
        .integer("below_start", {s.belowStart})
        .integer("truth_below_start", {s.truthBelowStart})
        .integer("kept_start", {s.keptStart})
        .integer("without_r", {s.withoutR})
        .real("estimate_error", {s.meanEstimateError})
        .real("estimate_floor", {s.estimateFloor})
        .integer("not_converged", {s.notConverged})
        .real("seconds", {s.seconds})
        .logical("stopped", {s.stopped});

    std::vector<std::string> key;
    std::vector<double> low, high;
    std::vector<int> moved, recovered, wrongly;
    for (const PseudoProxyParameter& p : s.parameters) {
        key.push_back(p.key);
        low.push_back(p.spanLow);
        high.push_back(p.spanHigh);
        moved.push_back(p.movedInTruth);
        recovered.push_back(p.recovered);
        wrongly.push_back(p.movedWrongly);
    }
    out.parameters.text("key", key).real("span_low", low).real("span_high", high).integer("moved", moved)
        .integer("recovered", recovered).integer("moved_wrongly", wrongly);

    std::vector<int> truth, calFirst, calLast, verFirst, verLast;
    std::vector<bool> swapped, kept;
    std::vector<std::string> movedKeys;
    std::vector<double> startR, truthR, fittedR, expectedR, periodR, calibrationR, rHat, predictiveR, floors, seconds;
    std::vector<std::vector<double>> truthValues(s.freeKeys.size()), fittedValues(s.freeKeys.size());
    for (const PseudoProxyCase& c : s.cases) {
        truth.push_back(c.truth + 1);
        swapped.push_back(c.swapped);
        calFirst.push_back(c.calibration.first), calLast.push_back(c.calibration.last);
        verFirst.push_back(c.verification.first), verLast.push_back(c.verification.last);
        std::string keys;  // joined as the command prints them
        for (const std::string& k : c.movedKeys) keys += (keys.empty() ? "" : ",") + k;
        movedKeys.push_back(keys);
        startR.push_back(c.startR), truthR.push_back(c.truthR), fittedR.push_back(c.fittedR);
        expectedR.push_back(c.expectedR), periodR.push_back(c.truthPeriodR), calibrationR.push_back(c.truthCalibrationR);
        kept.push_back(c.keptStart);
        rHat.push_back(c.rHat);
        predictiveR.push_back(c.predictiveR);
        floors.push_back(c.verificationRFloor);
        seconds.push_back(c.calibrationSeconds);
        for (std::size_t f = 0; f < s.freeKeys.size(); ++f) {
            truthValues[f].push_back(f < c.truthValues.size() ? c.truthValues[f] : std::nan(""));
            fittedValues[f].push_back(f < c.fittedValues.size() ? c.fittedValues[f] : std::nan(""));
        }
    }
    out.cases.integer("truth", truth).logical("swapped", swapped).integer("calibration_first", calFirst)
        .integer("calibration_last", calLast).integer("verification_first", verFirst).integer("verification_last", verLast)
        .text("moved", movedKeys).real("start_r", startR).real("truth_r", truthR).real("fitted_r", fittedR)
        .real("expected_r", expectedR).real("truth_period_r", periodR).real("truth_calibration_r", calibrationR)
        .logical("kept_start", kept).real("r_hat", rHat).real("predictive_r", predictiveR)
        .real("verification_r_floor", floors)
        .real("seconds", seconds);
    for (std::size_t f = 0; f < s.freeKeys.size(); ++f) out.cases.real("truth_" + s.freeKeys[f], truthValues[f]);
    for (std::size_t f = 0; f < s.freeKeys.size(); ++f) out.cases.real("fitted_" + s.freeKeys[f], fittedValues[f]);
    return out;
}

}  // namespace

PseudoProxyOutcome pseudoProxy(const Site& site, const CalibrationOptions& calibration, const PseudoProxyOptions& o) {
    return translatingErrors(site, [&] {
        const SiteRunRequest request = requestOf(site, RunOutputs{}, &calibration);
        const CalibrationSettings& s = request.settings;
        checkStudy(o, s);
        PseudoProxySettings study;
        study.cases = o.cases;
        study.moved = o.moved;
        study.movedKeys = o.move;
        study.noiseR = o.noiseR;
        study.persistence = o.persistence;
        study.bothHalves = o.bothHalves;
        study.freeMoved = o.freeMoved;
        study.startAtTruth = o.startAtTruth;
        study.seed = o.studySeed;
        study.threads = s.threads;  // the cases calibrated at once, as the command takes --threads
        const PreparedSite prepared = prepareSite(request.inputs, request.options, request.given);
        const PseudoProxyFunction run = linkedPseudoProxy ? linkedPseudoProxy : loadPseudoProxy();
        const PseudoProxyStudy done = studyWatched(run, prepared, s, study, o.poll);
        PseudoProxyOutcome out = outcomeOf(done);
        out.site = siteReportOf(prepared);
        for (const PseudoProxyCase& c : done.cases) {
            const int first = std::min(c.calibration.first, c.verification.first);
            out.site.firstYear = out.site.firstYear ? std::min(out.site.firstYear, first) : first;
            out.site.lastYear = std::max({out.site.lastYear, c.calibration.last, c.verification.last});
        }
        return out;
    });
}

}  // namespace arbolab::api
