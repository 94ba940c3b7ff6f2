// A site calibrated, and its best set run, with the search on worker
// threads while the caller's thread watches for a stop.
#include <chrono>
#include <cmath>
#include <climits>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "api/site_request.hpp"
#include "calibrate/calibration_module.hpp"
#include "platform/file_io.hpp"
#include "platform/run_state.hpp"
#include "run/parameter_table.hpp"
#include "run/tuning_rules.hpp"

namespace arbolab::api {
namespace {

// The site run under `request`; with `poll`, on a thread of its own while
// this one calls poll about ten times a second and stops the search when
// it says so.
SiteRun runWatched(const SiteRunRequest& request, RunState& st, CalibrateFunction search,
                   const std::function<bool(const CalibrationProgress&)>& poll) {
    // Atomic because this thread sets it while the worker's search reads it. Without poll nothing
    // sets it, and the site runs on the caller's own thread.
    std::atomic<bool> stop{false};
    if (!poll) return runSite(request, st, search, &stop);
    // Guards done, latest, result and error, which both threads use. The worker holds references
    // to these locals, so every way out of this function has to join it first.
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    CalibrationProgress latest;
    std::optional<SiteRun> result;
    std::exception_ptr error;
    std::thread worker([&] {
        try {
            // The search reports its own progress type, arbolab::CalibrationProgress; it is copied
            // field by field into the facade's type of the same name.
            SiteRun r = runSite(request, st, search, &stop, [&](const arbolab::CalibrationProgress& p) {
                std::lock_guard lock(mutex);
                latest = {p.runs, p.budget, p.bestR, p.seconds, p.phase};
            });
            // Taken only after runSite has returned, because the progress callback locks the same
            // mutex. It is released at the end of the try block, before the lock below, as
            // std::mutex cannot be locked twice by one thread.
            std::lock_guard lock(mutex);
            result.emplace(std::move(r));
        } catch (...) {
            std::lock_guard lock(mutex);
            // An exception that left the thread's function would end the program, so it is stored
            // and thrown again on the caller's thread.
            error = std::current_exception();
        }
        std::lock_guard lock(mutex);
        // Reached after success and failure alike; otherwise the loop below would never end.
        done = true;
        changed.notify_all();
    });
    try {
        std::unique_lock lock(mutex);
        while (!done) {
            // Returns when the worker is done or after 100 ms, which gives the ten polls a second.
            // A spurious wake-up merely brings a poll earlier.
            changed.wait_for(lock, std::chrono::milliseconds(100));
            if (done) break;
            // Copied under the lock, which is then released, so that a slow poll does not hold up
            // the worker's next progress report.
            const CalibrationProgress now = latest;
            lock.unlock();
            // After the first yes poll is not called again, but the loop goes on until the worker
            // has finished with its best set.
            if (!stop.load() && poll(now)) stop.store(true);
            lock.lock();
        }
    } catch (...) {
        stop.store(true);  // the caller's poll failed: end the search before leaving
        // Unwinding has already released the lock, so the worker can still take it to set done and
        // the join comes to an end.
        worker.join();
        throw;
    }
    worker.join();
    // After the join no lock is needed. The error comes first because result is empty whenever one
    // was stored.
    if (error) std::rethrow_exception(error);
    return std::move(*result);
}

// The version and the present time, with the caller's words.
Invocation invocationOf(const std::string& commandLine) {
    Invocation how = invocationNow();
    how.commandLine = commandLine;
    return how;
}

CalibrationOutcome outcomeOf(const SiteRun& done, const RunState& st, const CalibrationSettings& settings) {
    const CalibrationResult& c = *done.calibration;
    CalibrationOutcome out;
    out.run = runResultOf(done, st);
    out.tuned = c.bestTuned;
    out.tuned.insert(out.tuned.end(), c.bestClimate.begin(), c.bestClimate.end());  // a run takes them as --tuned does
    out.text = calibrationSummary(c);
    out.stopped = c.stopped;
    out.expectedVerificationR = c.folds > 0 ? c.expectedVerificationR : std::nan("");
    for (const std::string& note : c.notes) out.notes.push_back(argumentsNamed(note));

    std::vector<std::string> key, name, unit, rangeOf;
    std::vector<double> start, best, low, high, spanLow, spanHigh, sensitivity;
    std::vector<bool> identifiable;
    for (const ParameterResult& p : c.parameters) {
        key.push_back(p.key);
        const ParameterDescription& d = describeParameter(p.key);
        name.push_back(d.name);
        unit.emplace_back(d.unit);
        start.push_back(p.start);
        best.push_back(p.best);
        low.push_back(p.low);
        high.push_back(p.high);
        identifiable.push_back(p.identifiable);
        rangeOf.push_back(p.rangeOf);
        spanLow.push_back(p.spanLow);
        spanHigh.push_back(p.spanHigh);
        sensitivity.push_back(p.sensitivity);
    }
    out.parameters.text("key", key).text("name", name).text("unit", unit).real("start", start).real("best", best)
        .real("low", low).real("high", high).text("range_of", rangeOf).logical("identifiable", identifiable).real("span_low", spanLow)
        .real("span_high", spanHigh).real("sensitivity", sensitivity);

    std::vector<double> values[11];
    std::vector<int> years[3];
    for (const SetStatistics* s : {&c.start, &c.best}) {
        int k = 0, n = 0;
        for (const Agreement* a : {&s->calibration, &s->verification, &s->whole}) {
            values[k++].push_back(a->r);
            values[k++].push_back(a->synch);
            years[n++].push_back(a->years);
        }
        values[k++].push_back(s->RE);
        values[k++].push_back(s->CE);
    }
    out.statistics.text("set", {"start", "best"});
    const char* periods[3] = {"calibration", "verification", "all"};
    for (int p = 0; p < 3; ++p)
        out.statistics.real(std::string(periods[p]) + "_r", values[2 * p]).real(std::string(periods[p]) + "_synchronicity", values[2 * p + 1])
            .integer(std::string(periods[p]) + "_years", years[p]);
    out.statistics.real("RE", values[6]).real("CE", values[7]);

    // The posterior's index beside the run's years, standardised over the
    // calibration years as its report gives it.
    if (!c.predictive.years.empty()) {
        const Column* year = out.run.yearly.find("year");
        std::vector<double> columns[6];
        for (std::size_t i = 0; year && i < year->integers.size(); ++i) {
            const PredictiveYear* p = nullptr;
            for (const PredictiveYear& y : c.predictive.years)
                if (y.year == year->integers[i]) p = &y;
            const double nan = std::nan("");
            const double row[6] = {p ? p->median : nan, p ? p->mean : nan, p ? p->meanLow : nan,
                                      p ? p->meanHigh : nan, p ? p->low : nan, p ? p->high : nan};
            for (int k = 0; k < 6; ++k) columns[k].push_back(row[k]);
        }
        if (year)
            out.run.yearly.real("posterior_median_set", columns[0]).real("posterior_mean", columns[1])
                .real("posterior_mean_low", columns[2]).real("posterior_mean_high", columns[3])
                .real("posterior_predictive_low", columns[4]).real("posterior_predictive_high", columns[5]);
    }

    const int none = INT_MIN;  // an integer without value (R's NA)
    out.summary.integer("calibration_first", {c.calibration.first}).integer("calibration_last", {c.calibration.last})
        .integer("verification_first", {c.verification ? c.verification->first : none})
        .integer("verification_last", {c.verification ? c.verification->last : none})
        .text("method", {c.method}).integer("folds", {c.folds}).real("expected_verification_r", {out.expectedVerificationR})
        .text("algorithm", {settings.algorithm}).real("budget", {double(settings.budget)}).real("seed", {double(settings.seed)})
        .real("runs", {double(c.runs)}).real("undefined_runs", {double(c.undefinedRuns)}).real("seconds", {c.seconds})
        .logical("stopped", {c.stopped}).logical("overfitted", {c.overfitted}).integer("sets_not_worse", {c.setsNotWorse})
        .real("posterior_predictive_verification_r", {c.predictive.years.empty() ? std::nan("") : c.predictive.verificationR});
    return out;
}

}  // namespace

CalibrationOutcome calibrate(const Site& site, const CalibrationOptions& o, const RunOutputs& outputs) {
    return translatingErrors(site, [&] {
        const SiteRunRequest request = requestOf(site, outputs, &o);
        const CalibrationSettings& s = request.settings;
        checkSaveable(site, outputs);
        checkOutputs(request);  // before the calibration library is loaded

        RunState st;
        st.DECIMAL_SEPARATOR = outputs.decimalSeparator;
        const SiteRun done = runWatched(request, st, linkedCalibration ? linkedCalibration : loadCalibration(), o.poll);
        CalibrationOutcome out = outcomeOf(done, st, s);
        // Each file written that can be; one that cannot says where the set is.
        std::string unsaved;
        const auto attempt = [&](auto&& write) {
            try {
                write();
            } catch (const ArbolabError& e) {
                unsaved += (unsaved.empty() ? "" : "; ") + std::string(e.what());
            }
        };
        attempt([&] { saveIfAsked(site, outputs, st, out.run.written); });
        if (!o.report.empty())
            attempt([&] {
                writeFileAtomically(o.report, calibrationJson(*done.calibration, done.site, s, invocationOf(o.commandLine)));
                out.run.written.push_back(o.report);
            });
        // The posterior's index year by year, beside the report.
        if (!o.report.empty() && !done.calibration->predictive.years.empty())
            attempt([&] {
                const std::string table = posteriorIndexPath(o.report);
                writeFileAtomically(table, posteriorIndexCsv(done.calibration->predictive));
                out.run.written.push_back(table);
            });
        if (!unsaved.empty()) {
            std::string set;
            for (const auto& [key, value] : out.tuned) set += " " + key + "=" + tunedValueText(key, value);
            throw InputOutputError(unsaved + "; the fit's best set, as tuned values:" + set);
        }
        return out;
    });
}

}  // namespace arbolab::api
