// The Python module arbolab._arbolab: the facade's functions with their
// inputs and results as Python objects and numpy arrays. The package
// arbolab wraps them in its documented functions and makes the tables
// pandas DataFrames where pandas is installed.
#include <pybind11/functional.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>

#include "api/arbolab.hpp"
#include "api/linked_calibration.hpp"

namespace py = pybind11;
using namespace arbolab;

namespace {

// Calibrations on Python threads and the interpreter's exit. A thread that
// takes the interpreter's lock while it shuts down is ended on the spot,
// its C++ frames unwound by force, and the process aborts ("terminate
// called without an active exception"). So a calibration off the main
// thread never takes the lock while it runs; at exit it is told to stop,
// the exit waits for it, and the thread, finished, stays off the lock
// until the process ends.
std::mutex calibrationsMutex;
std::condition_variable calibrationsDone;
int calibrationsRunning = 0;
bool exiting = false;

bool interpreterEnding() {
#if PY_VERSION_HEX >= 0x030D0000
    return Py_IsFinalizing();
#else
    return _Py_IsFinalizing();
#endif
}

// Py_AtExit: the calibrations still running stop, and the exit waits for
// them to end their work (their best set is dropped).
void stopCalibrationsAtExit() {
    std::unique_lock<std::mutex> lock(calibrationsMutex);
    exiting = true;
    calibrationsDone.wait_for(lock, std::chrono::seconds(60), [] { return calibrationsRunning == 0; });
}

bool stopForExit() {
    std::lock_guard<std::mutex> lock(calibrationsMutex);
    return exiting || interpreterEnding();
}

// The array is allocated at the vector's size and the values are copied in, so the result owns its
// memory and the vector may go out of scope afterwards. An empty vector gives an array of length
// 0.
template <class T>
py::array_t<T> arrayOf(const std::vector<T>& v) {
    py::array_t<T> a(static_cast<py::ssize_t>(v.size()));
    std::copy(v.begin(), v.end(), a.mutable_data());
    return a;
}

// A table as a dict of columns, in order: float64, int32 (float64 with NaN
// where an integer has no value), bool, str objects, datetime64[D].
py::dict tableOf(const api::Table& t) {
    // A Python dict keeps insertion order, which is what carries the column order over. Names have
    // to be distinct, as a repeated one would replace the earlier column.
    py::dict out;
    for (const api::Column& c : t.columns) {
        py::object values;
        switch (c.kind) {
            case api::ColumnKind::Real: values = arrayOf(c.reals); break;
            case api::ColumnKind::Integer:
                // INT_MIN marks an integer without a value. NumPy's int32 has no missing value, so
                // one such entry turns the whole column into float64: {1990, INT_MIN} becomes
                // [1990.0, nan], while {1990, 1991} stays int32. The dtype therefore depends on
                // the data.
                if (std::find(c.integers.begin(), c.integers.end(), INT_MIN) != c.integers.end()) {
                    std::vector<double> v;
                    // A double holds each 32-bit integer exactly, so the widening loses nothing.
                    for (int i : c.integers) v.push_back(i == INT_MIN ? std::numeric_limits<double>::quiet_NaN() : static_cast<double>(i));
                    values = arrayOf(v);
                } else {
                    values = arrayOf(c.integers);
                }
                break;
            case api::ColumnKind::Logical: {
                py::array_t<bool> a(static_cast<py::ssize_t>(c.integers.size()));
                // Truth values travel in c.integers, and whatever is not 0 counts as True.
                for (std::size_t i = 0; i < c.integers.size(); ++i) a.mutable_data()[i] = c.integers[i] != 0;
                values = a;
                break;
            }
            case api::ColumnKind::Text: {
                py::list l;
                for (const std::string& s : c.texts) l.append(py::str(s));
                // Without the explicit dtype numpy would choose a fixed-width string type; object
                // keeps the entries as Python str.
                values = py::module_::import("numpy").attr("array")(l, py::arg("dtype") = "object");
                break;
            }
            case api::ColumnKind::Date: {
                // The view below reinterprets bytes and converts nothing, so the items must
                // already be 8 bytes wide like datetime64; int32 days would be read in pairs. Day
                // 0 shows as 1970-01-01 and day 31 as 1970-02-01.
                std::vector<std::int64_t> days(c.integers.begin(), c.integers.end());
                values = arrayOf(days).attr("view")("datetime64[D]");
                break;
            }
        }
        out[py::str(c.name)] = values;
    }
    return out;
}

// None stands for a column left out and gives an empty vector. Anything else must convert to a
// one-dimensional numeric array, whose values are copied, so nothing refers to Python memory once
// the GIL is released.
template <class T>
std::vector<T> vectorOf(const py::handle& h) {
    if (h.is_none()) return {};
    // c_style makes the data contiguous, copying a strided slice if need be, which the pointer
    // range in the return relies on. forcecast accepts other numeric types, so with T = int a year
    // of 1990.7 becomes 1990. On failure ensure clears Python's error and returns an empty handle,
    // hence the test that follows.
    const py::array_t<T, py::array::c_style | py::array::forcecast> a = py::array_t<T, py::array::c_style | py::array::forcecast>::ensure(h);
    if (!a) throw api::InputError("a column is not numeric");
    // size() counts the elements of every dimension, so a 2 by 3 array would otherwise pass as a
    // column of six values.
    if (a.ndim() != 1) throw api::InputError("a column must be one-dimensional");
    return std::vector<T>(a.data(), a.data() + a.size());
}

// Takes any iterable of (name, value) tuples and keeps their order and any repeated names; None
// gives no values.
api::NamedValues namedValuesOf(const py::handle& h) {
    api::NamedValues out;
    if (h.is_none()) return out;
    for (const py::handle item : h) {
        // reinterpret_borrow neither checks nor converts, so each item has to be a tuple already.
        const py::tuple pair = py::reinterpret_borrow<py::tuple>(item);
        out.emplace_back(pair[0].cast<std::string>(), pair[1].cast<double>());
    }
    return out;
}

// The site as the package's Python layer hands it over: paths as str,
// columns as numpy arrays in dicts (dates as days since 1970-01-01).
api::Site siteOf(const py::dict& d) {
    api::Site s;
    const py::object parameters = d["parameters"], climate = d["climate"], chronology = d["chronology"];
    if (py::isinstance<py::str>(parameters)) s.parameters = parameters.cast<std::string>();
    else s.parameters = namedValuesOf(parameters);
    if (py::isinstance<py::str>(climate)) {
        s.climate = climate.cast<std::string>();
    } else {
        const py::dict c = climate.cast<py::dict>();
        api::DailyClimate days;
        days.date = vectorOf<int>(c["date"]);
        days.tmean = vectorOf<double>(c["tmean"]);
        days.tmax = vectorOf<double>(c["tmax"]);
        days.tmin = vectorOf<double>(c["tmin"]);
        days.prcp = vectorOf<double>(c["prcp"]);
        if (!c["latitude"].is_none()) days.latitude = c["latitude"].cast<double>();
        s.climate = std::move(days);
    }
    if (py::isinstance<py::str>(chronology)) {
        s.chronology = chronology.cast<std::string>();
    } else {
        const py::dict c = chronology.cast<py::dict>();
        s.chronology = api::YearlyIndex{vectorOf<int>(c["year"]), vectorOf<double>(c["index"])};
    }
    s.endYear = d["end_year"].cast<std::string>();
    s.latitude = d["latitude"].cast<std::string>();
    if (!d["first_year"].is_none()) s.firstYear = d["first_year"].cast<int>();
    s.tuned = namedValuesOf(d["tuned"]);
    s.soilMelting = d["soil_melting"].cast<bool>();
    s.meanRates = d["mean_rates"].cast<bool>();
    s.climateUnits = d["climate_units"].cast<std::string>();
    s.climateColumns = d["climate_columns"].cast<std::string>();
    s.chronologySeries = d["chronology_series"].cast<std::string>();
    s.detrend = d["detrend"].cast<std::string>();
    s.minDepth = d["min_depth"].cast<int>();
    s.more = d["more"].cast<api::SettingTexts>();
    return s;
}

py::dict siteReportOf(const api::SiteReport& r) {
    py::dict d;
    d["climate_kind"] = r.climateKind;
    d["chronology_kind"] = r.chronologyKind;
    d["station"] = r.station;
    d["latitude"] = r.latitude;
    d["latitude_from_station"] = r.latitudeFromStation;
    d["first_year"] = r.firstYear;
    d["last_year"] = r.lastYear;
    d["chronology_report"] = r.chronology;
    d["gaps"] = r.gaps;
    d["warnings"] = r.warnings;
    d["climate_adjustment"] = r.climateAdjustment;
    return d;
}

py::dict runOf(const api::RunResult& r) {
    py::dict d;
    d["yearly"] = tableOf(r.yearly);
    d["daily"] = tableOf(r.daily);
    d["r"] = r.r;
    d["synchronicity"] = r.synchronicity;
    d["n"] = r.years;
    d["p"] = r.p;
    d["site"] = siteReportOf(r.site);
    // Several chronologies (paths separated by ';'): the run against each.
    py::list chronologies;
    for (const api::RunResult::ChronologyR& c : r.chronologies) {
        py::dict one;
        one["chronology"] = c.chronology;
        one["r"] = c.r;
        one["synchronicity"] = c.synchronicity;
        chronologies.append(one);
    }
    d["chronologies"] = chronologies;
    return d;
}

// Python objects are read and built only before and after the unlocked block: siteOf copies
// everything into C++ values first, and runOf starts once the GIL is held again.
py::dict run(const py::dict& siteDict, bool daily) {
    const api::Site site = siteOf(siteDict);
    api::RunOutputs outputs;
    outputs.daily = daily;
    api::RunResult result;
    {
        // The lock is taken back when the block ends, also when api::run throws, so the exception
        // translator runs with the GIL held. result is declared outside the block to outlive it.
        py::gil_scoped_release unlocked;
        result = api::run(site, outputs);
    }
    return runOf(result);
}

// Ctrl-C reaches Python's handler, which only marks it: looked at in the
// poll, on the main thread, it ends the work with what it has so far.
// Another thread sees no signal; it looks only at the exit.
template <class Progress>
std::function<bool(const Progress&)> interruptPoll(bool& interrupted) {
    const py::module_ threading = py::module_::import("threading");
    const bool mainThread = threading.attr("current_thread")().is(threading.attr("main_thread")());
    return [&interrupted, mainThread](const Progress&) {
        if (stopForExit()) return true;
        if (!mainThread) return false;
        py::gil_scoped_acquire locked;
        if (PyErr_CheckSignals() != 0) {
            PyErr_Clear();
            interrupted = true;
        }
        return interrupted;
    };
}

// work() without the interpreter's lock, counted among the calibrations the
// exit waits for; off the main thread, when the interpreter is gone or going,
// this thread never takes its lock again and waits for the process to end.
template <class F>
void offTheLock(F&& work) {
    const py::module_ threading = py::module_::import("threading");
    const bool mainThread = threading.attr("current_thread")().is(threading.attr("main_thread")());
    py::gil_scoped_release unlocked;
    {
        std::lock_guard<std::mutex> lock(calibrationsMutex);
        ++calibrationsRunning;
    }
    struct Done {
        ~Done() {
            std::lock_guard<std::mutex> lock(calibrationsMutex);
            --calibrationsRunning;
            calibrationsDone.notify_all();
        }
    };
    {
        const Done done;
        work();
    }
    if (!mainThread && stopForExit())
        for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

py::dict calibrate(const py::dict& siteDict, const py::dict& o) {
    const api::Site site = siteOf(siteDict);
    api::CalibrationOptions options;
    for (const py::handle k : o["free"]) options.free.push_back(k.cast<std::string>());
    if (!o["calibration"].is_none()) options.calibration = o["calibration"].cast<std::pair<int, int>>();
    if (!o["verification"].is_none()) options.verification = o["verification"].cast<std::pair<int, int>>();
    options.noVerification = o["no_verification"].cast<bool>();
    options.budget = o["budget"].cast<long>();
    options.seed = o["seed"].cast<unsigned long long>();
    options.threads = o["threads"].cast<int>();
    options.algorithm = o["algorithm"].cast<std::string>();
    options.method = o["method"].cast<std::string>();
    options.folds = o["folds"].cast<int>();
    bool interrupted = false;
    options.poll = interruptPoll<api::CalibrationProgress>(interrupted);
    api::CalibrationOutcome c;
    offTheLock([&] { c = api::calibrate(site, options); });
    py::dict d;
    d["parameters"] = tableOf(c.parameters);
    d["statistics"] = tableOf(c.statistics);
    d["summary"] = tableOf(c.summary);
    d["tuned"] = c.tuned;
    d["run"] = runOf(c.run);
    d["text"] = c.text;
    d["expected_verification_r"] = c.expectedVerificationR;
    d["notes"] = c.notes;
    d["stopped"] = c.stopped;
    d["interrupted"] = interrupted;
    return d;
}

py::dict readClimate(const std::string& file, const std::string& units, const std::string& columns) {
    const api::ClimateData c = api::readClimate(file, units, columns);
    py::dict d;
    d["days"] = tableOf(c.days);
    d["kind"] = c.kind;
    d["station"] = c.station;
    // Both branches are made py::object because float_ and none share no common type for the
    // conditional.
    d["latitude"] = c.latitude ? py::object(py::float_(*c.latitude)) : py::object(py::none());
    return d;
}

py::dict buildChronology(const py::object& source, const std::string& detrend, int minDepth, const std::string& series,
                         const api::SettingTexts& more) {
    std::variant<std::string, api::RingWidths> from;
    if (py::isinstance<py::str>(source)) {
        from = source.cast<std::string>();
    } else {
        const py::dict r = source.cast<py::dict>();
        api::RingWidths w;
        w.years = vectorOf<int>(r["year"]);
        for (const auto& [name, column] : r) {
            if (name.cast<std::string>() == "year") continue;
            w.names.push_back(name.cast<std::string>());
            w.widths.push_back(vectorOf<double>(column));
        }
        from = std::move(w);
    }
    const api::ChronologyData c = api::buildChronology(from, detrend, minDepth, series, more);
    py::dict d;
    d["years"] = tableOf(c.years);
    d["kind"] = c.kind;
    d["name"] = c.name;
    d["rbar"] = c.rbar;
    d["eps"] = c.eps;
    d["series"] = c.series;
    d["rbar_pairs"] = c.rbarPairs;
    d["mean_depth"] = c.meanDepth;
    d["report"] = c.report;
    return d;
}

// The dict has the shape buildChronology accepts, "year" first and then one array per series, so
// it can be passed on as it is. The notes come separately to keep them from looking like a series.
py::tuple readRingWidths(const std::string& file) {
    const api::RingWidths w = api::readRingWidths(file);
    py::dict d;
    d["year"] = arrayOf(w.years);
    for (std::size_t i = 0; i < w.names.size(); ++i) d[py::str(w.names[i])] = arrayOf(w.widths[i]);
    return py::make_tuple(d, w.notes);
}

}  // namespace

// The scenarios of a site: its figures as a table.
py::dict scenario(const py::dict& siteDict, const py::dict& o) {
    const api::Site site = siteOf(siteDict);
    api::ScenarioOptions options;
    options.deltaT = o["delta_t"].cast<std::vector<double>>();
    options.precipFactor = o["precip_factor"].cast<std::vector<double>>();
    options.months = o["months"].cast<std::string>();
    for (const py::handle set : o["ensemble"]) options.ensemble.push_back(namedValuesOf(set));
    options.ensembleFile = o["ensemble_file"].cast<std::string>();
    options.ensembleSets = o["ensemble_sets"].cast<int>();
    options.seed = o["seed"].cast<std::uint64_t>();
    options.threads = o["threads"].cast<int>();
    api::Table table;
    {
        py::gil_scoped_release unlocked;
        table = api::scenario(site, options);
    }
    return tableOf(table);
}

// The sensitivity of a site to its parameters: its table.
py::dict sensitivity(const py::dict& siteDict, const py::dict& o) {
    const api::Site site = siteOf(siteDict);
    api::SensitivityOptions options;
    options.free = o["free"].cast<std::vector<std::string>>();
    options.range = o["range"].cast<double>();
    options.trajectories = o["trajectories"].cast<int>();
    options.sobol = o["sobol"].cast<int>();
    options.seed = o["seed"].cast<std::uint64_t>();
    options.threads = o["threads"].cast<int>();
    api::Table table;
    {
        py::gil_scoped_release unlocked;
        table = api::sensitivity(site, options);
    }
    return tableOf(table);
}

// The pseudo-proxy study of a site: its summary, its tables and its text.
py::dict pseudoProxy(const py::dict& siteDict, const py::dict& c, const py::dict& o) {
    const api::Site site = siteOf(siteDict);
    api::CalibrationOptions calibration;
    calibration.free = c["free"].cast<std::vector<std::string>>();
    if (!c["calibration"].is_none()) calibration.calibration = c["calibration"].cast<std::pair<int, int>>();
    if (!c["verification"].is_none()) calibration.verification = c["verification"].cast<std::pair<int, int>>();
    calibration.noVerification = c["no_verification"].cast<bool>();
    calibration.budget = c["budget"].cast<long>();
    calibration.seed = c["seed"].cast<unsigned long long>();
    calibration.threads = c["threads"].cast<int>();
    calibration.algorithm = c["algorithm"].cast<std::string>();
    calibration.method = c["method"].cast<std::string>();
    calibration.folds = c["folds"].cast<int>();
    api::PseudoProxyOptions study;
    study.cases = o["cases"].cast<int>();
    study.moved = o["moved"].cast<int>();
    study.move = o["move"].cast<std::vector<std::string>>();
    study.noiseR = o["noise_r"].cast<double>();
    study.persistence = o["persistence"].cast<double>();
    study.bothHalves = o["both_halves"].cast<bool>();
    study.freeMoved = o["free_moved"].cast<bool>();
    study.startAtTruth = o["start_at_truth"].cast<bool>();
    study.studySeed = o["study_seed"].cast<std::uint64_t>();
    bool interrupted = false;
    study.poll = interruptPoll<api::PseudoProxyProgress>(interrupted);
    api::PseudoProxyOutcome p;
    offTheLock([&] { p = api::pseudoProxy(site, calibration, study); });
    py::dict d;
    d["summary"] = tableOf(p.summary);
    d["parameters"] = tableOf(p.parameters);
    d["cases"] = tableOf(p.cases);
    d["site"] = siteReportOf(p.site);
    d["text"] = p.text;
    d["stopped"] = p.stopped;
    d["interrupted"] = interrupted;
    return d;
}

PYBIND11_MODULE(_arbolab, m) {
    api::useLinkedCalibration();
    Py_AtExit(stopCalibrationsAtExit);
    py::register_exception_translator([](std::exception_ptr p) {
        try {
            if (p) std::rethrow_exception(p);
        } catch (const api::FileError& e) {
            PyErr_SetString(PyExc_OSError, e.what());
        } catch (const api::InputError& e) {
            PyErr_SetString(PyExc_ValueError, e.what());
        }
    });
    m.def("run", &run);
    m.def("calibrate", &calibrate);
    m.def("scenario", &scenario);
    m.def("sensitivity", &sensitivity);
    m.def("pseudo_proxy", &pseudoProxy);
    m.def("read_climate", &readClimate);
    m.def("build_chronology", &buildChronology);
    m.def("read_rwl", &readRingWidths);
    m.def("read_parameters", &api::readParameters);
    m.def("number_text", &api::numberText);
    m.def("correlation_p", &api::correlationP);
}
