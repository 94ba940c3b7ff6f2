// The R package's entry points: the facade's functions with their inputs
// and results as R lists, vectors and data frames. The R functions in R/
// check and shape the arguments; errors come back as R errors carrying the
// text arbolab-cli prints.
#include <Rcpp.h>
#include <R_ext/Rdynload.h>

#include <climits>
#include <cmath>

#include "api/arbolab.hpp"
#include "api/linked_calibration.hpp"

using namespace arbolab;

namespace {

// A table as a data frame: numeric and integer (NA where the facade has no
// value), logical, character and Date columns.
Rcpp::List frameOf(const api::Table& t, SEXP rowNames = R_NilValue) {
    // An R data frame is a list of equally long columns with the attributes names, class and
    // row.names. It is put together by hand here, so all three must be set below.
    Rcpp::List columns(t.columns.size());
    Rcpp::CharacterVector names(t.columns.size());
    for (std::size_t i = 0; i < t.columns.size(); ++i) {
        const api::Column& c = t.columns[i];
        names[i] = c.name;
        switch (c.kind) {
            case api::ColumnKind::Real: {
                Rcpp::NumericVector v(c.reals.begin(), c.reals.end());
                for (double& x : v)
                    if (std::isnan(x)) x = NA_REAL;  // R's missing value
                columns[i] = v;
                break;
            }
            // No translation is needed: R stores NA_integer_ as INT_MIN, the same value the facade
            // uses for a missing integer, so {1990, INT_MIN} reads as 1990, NA.
            case api::ColumnKind::Integer: columns[i] = Rcpp::IntegerVector(c.integers.begin(), c.integers.end()); break;
            case api::ColumnKind::Logical: {
                Rcpp::LogicalVector v(c.integers.size());
                for (std::size_t k = 0; k < c.integers.size(); ++k) v[k] = c.integers[k] != 0;
                columns[i] = v;
                break;
            }
            case api::ColumnKind::Text: columns[i] = Rcpp::CharacterVector(c.texts.begin(), c.texts.end()); break;
            case api::ColumnKind::Date: {
                // R keeps a Date as a number of days since 1970-01-01 with the class "Date", so
                // the class is all that has to be added; 31 prints as 1970-02-01.
                Rcpp::NumericVector v(c.integers.begin(), c.integers.end());
                v.attr("class") = "Date";
                columns[i] = v;
                break;
            }
        }
    }
    columns.attr("names") = names;
    columns.attr("class") = "data.frame";
    // The pair c(NA, -n) is R's compact form for automatic row names 1 to n: 365 rows store NA and
    // -365 instead of 365 labels.
    if (Rf_isNull(rowNames)) columns.attr("row.names") = Rcpp::IntegerVector::create(NA_INTEGER, -static_cast<int>(t.rows()));
    else columns.attr("row.names") = rowNames;
    return columns;
}

// A one-row table as a named list of its values.
Rcpp::List listOf(const api::Table& t) {
    // Only names and columns are taken from the frame. Its class and row names stay behind, which
    // leaves an ordinary list.
    const Rcpp::List frame = frameOf(t);
    Rcpp::List out(frame.size());
    out.attr("names") = frame.attr("names");
    for (R_xlen_t i = 0; i < frame.size(); ++i) out[i] = frame[i];
    return out;
}

// Reads a named numeric vector; NULL gives no values. Every value needs a name, since names[i] is
// read alongside v[i].
api::NamedValues namedValuesOf(SEXP x) {
    api::NamedValues out;
    if (Rf_isNull(x)) return out;
    const Rcpp::NumericVector v(x);
    const Rcpp::CharacterVector names = v.names();
    for (R_xlen_t i = 0; i < v.size(); ++i) out.emplace_back(Rcpp::as<std::string>(names[i]), v[i]);
    return out;
}

// NULL stands for a column left out. R's NA_real_ is itself a NaN, so missing values need no
// translation on the way in.
std::vector<double> reals(SEXP x) {
    if (Rf_isNull(x)) return {};
    return Rcpp::as<std::vector<double>>(x);
}

// The site as R/ hands it over: paths as strings, data as lists of vectors.
// Further settings as a named character vector: name = text.
api::SettingTexts settingTextsOf(SEXP more) {
    api::SettingTexts out;
    if (Rf_isNull(more)) return out;
    const Rcpp::CharacterVector v(more);
    const Rcpp::CharacterVector names = v.names();
    for (R_xlen_t i = 0; i < v.size(); ++i)
        out.emplace_back(Rcpp::as<std::string>(names[i]), Rcpp::as<std::string>(v[i]));
    return out;
}

api::Site siteOf(const Rcpp::List& s) {
    api::Site site;
    if (Rf_isString(s["parameters"])) site.parameters = Rcpp::as<std::string>(s["parameters"]);
    else site.parameters = namedValuesOf(s["parameters"]);
    if (Rf_isString(s["climate"])) {
        site.climate = Rcpp::as<std::string>(s["climate"]);
    } else {
        const Rcpp::List c = s["climate"];
        api::DailyClimate d;
        d.date = Rcpp::as<std::vector<int>>(c["date"]);
        d.tmean = reals(c["tmean"]);
        d.tmax = reals(c["tmax"]);
        d.tmin = reals(c["tmin"]);
        d.prcp = reals(c["prcp"]);
        if (!Rf_isNull(c["latitude"])) d.latitude = Rcpp::as<double>(c["latitude"]);
        site.climate = std::move(d);
    }
    if (Rf_isString(s["chronology"])) {
        site.chronology = Rcpp::as<std::string>(s["chronology"]);
    } else {
        const Rcpp::List c = s["chronology"];
        site.chronology = api::YearlyIndex{Rcpp::as<std::vector<int>>(c["year"]), reals(c["index"])};
    }
    site.endYear = Rcpp::as<std::string>(s["end_year"]);
    site.latitude = Rcpp::as<std::string>(s["latitude"]);
    if (!Rf_isNull(s["first_year"])) site.firstYear = Rcpp::as<int>(s["first_year"]);
    site.tuned = namedValuesOf(s["tuned"]);
    site.soilMelting = Rcpp::as<bool>(s["soil_melting"]);
    site.meanRates = Rcpp::as<bool>(s["mean_rates"]);
    site.climateUnits = Rcpp::as<std::string>(s["climate_units"]);
    site.climateColumns = Rcpp::as<std::string>(s["climate_columns"]);
    site.chronologySeries = Rcpp::as<std::string>(s["chronology_series"]);
    site.detrend = Rcpp::as<std::string>(s["detrend"]);
    site.minDepth = Rcpp::as<int>(s["min_depth"]);
    site.more = settingTextsOf(s["more"]);
    return site;
}

// Several chronologies (paths separated by ';'): the run against each.
Rcpp::DataFrame chronologiesOf(const api::RunResult& r) {
    std::vector<std::string> path;
    std::vector<double> cor, synch;
    for (const api::RunResult::ChronologyR& c : r.chronologies) {
        path.push_back(c.chronology);
        cor.push_back(std::isnan(c.r) ? NA_REAL : c.r);
        synch.push_back(c.synchronicity);
    }
    return Rcpp::DataFrame::create(Rcpp::Named("chronology") = path, Rcpp::Named("r") = cor,
                                   Rcpp::Named("synchronicity") = synch, Rcpp::Named("stringsAsFactors") = false);
}

// What reading the site found: a run's and a pseudo-proxy study's.
Rcpp::List siteReportOf(const api::SiteReport& s) {
    return Rcpp::List::create(
        Rcpp::Named("climate_kind") = s.climateKind, Rcpp::Named("chronology_kind") = s.chronologyKind,
        Rcpp::Named("station") = s.station, Rcpp::Named("latitude") = s.latitude,
        Rcpp::Named("latitude_from_station") = s.latitudeFromStation, Rcpp::Named("first_year") = s.firstYear,
        Rcpp::Named("last_year") = s.lastYear, Rcpp::Named("chronology_report") = s.chronology,
        Rcpp::Named("gaps") = s.gaps, Rcpp::Named("warnings") = s.warnings,
        Rcpp::Named("climate_adjustment") = s.climateAdjustment);
}

Rcpp::List runOf(const api::RunResult& r) {
    return Rcpp::List::create(
        Rcpp::Named("yearly") = frameOf(r.yearly), Rcpp::Named("daily") = frameOf(r.daily), Rcpp::Named("r") = r.r,
        Rcpp::Named("synchronicity") = r.synchronicity, Rcpp::Named("n") = r.years,
        Rcpp::Named("p") = std::isnan(r.p) ? NA_REAL : r.p, Rcpp::Named("site") = siteReportOf(r.site),
        Rcpp::Named("chronologies") = chronologiesOf(r));
}

// Whether the user asked R to stop (Esc, Ctrl-C): looked at inside
// R_ToplevelExec, so that R's jump out of an interrupt ends there instead
// of passing over this program's frames.
void checkInterrupt(void*) { R_CheckUserInterrupt(); }
// R_ToplevelExec returns FALSE when the function it called was left by a jump, which here means
// that an interrupt was pending.
bool userInterrupted() { return R_ToplevelExec(checkInterrupt, nullptr) == FALSE; }

// The search's settings as R/ hands them over, checked there.
api::CalibrationOptions calibrationOptionsOf(const Rcpp::List& o) {
    api::CalibrationOptions c;
    c.free = Rcpp::as<std::vector<std::string>>(o["free"]);
    if (!Rf_isNull(o["calibration"])) {
        const Rcpp::IntegerVector y = o["calibration"];
        c.calibration = std::pair{y[0], y[1]};
    }
    if (!Rf_isNull(o["verification"])) {
        const Rcpp::IntegerVector y = o["verification"];
        c.verification = std::pair{y[0], y[1]};
    }
    c.noVerification = Rcpp::as<bool>(o["no_verification"]);
    c.budget = static_cast<long>(Rcpp::as<double>(o["budget"]));
    c.seed = static_cast<unsigned long long>(Rcpp::as<double>(o["seed"]));
    c.threads = Rcpp::as<int>(o["threads"]);
    c.algorithm = Rcpp::as<std::string>(o["algorithm"]);
    c.method = Rcpp::as<std::string>(o["method"]);
    c.folds = Rcpp::as<int>(o["folds"]);
    return c;
}

}  // namespace

extern "C" {

// BEGIN_RCPP and END_RCPP catch C++ exceptions and raise them as R errors after the C++ objects
// are destroyed. Each entry point needs the pair, since no exception may pass into R's C code.
SEXP arbolab_run_(SEXP site, SEXP daily) {
    BEGIN_RCPP
    api::RunOutputs outputs;
    outputs.daily = Rcpp::as<bool>(daily);
    return runOf(api::run(siteOf(Rcpp::List(site)), outputs));
    END_RCPP
}

SEXP arbolab_calibrate_(SEXP site, SEXP options) {
    BEGIN_RCPP
    api::CalibrationOptions c = calibrationOptionsOf(Rcpp::List(options));
    bool interrupted = false;
    c.poll = [&interrupted](const api::CalibrationProgress&) {
        if (!interrupted) interrupted = userInterrupted();
        return interrupted;
    };
    const api::CalibrationOutcome r = api::calibrate(siteOf(Rcpp::List(site)), c);
    Rcpp::NumericVector tuned(r.tuned.size());
    Rcpp::CharacterVector keys(r.tuned.size());
    for (std::size_t i = 0; i < r.tuned.size(); ++i) {
        keys[i] = r.tuned[i].first;
        tuned[i] = r.tuned[i].second;
    }
    tuned.attr("names") = keys;
    return Rcpp::List::create(Rcpp::Named("parameters") = frameOf(r.parameters),
                              Rcpp::Named("statistics") = frameOf(r.statistics), Rcpp::Named("summary") = listOf(r.summary),
                              Rcpp::Named("tuned") = tuned, Rcpp::Named("run") = runOf(r.run), Rcpp::Named("text") = r.text,
                              Rcpp::Named("expected_verification_r") = r.expectedVerificationR, Rcpp::Named("notes") = r.notes,
                              Rcpp::Named("stopped") = r.stopped, Rcpp::Named("interrupted") = interrupted);
    END_RCPP
}

SEXP arbolab_read_climate_(SEXP file, SEXP units, SEXP columns) {
    BEGIN_RCPP
    const api::ClimateData c =
        api::readClimate(Rcpp::as<std::string>(file), Rcpp::as<std::string>(units), Rcpp::as<std::string>(columns));
    // What describes the file as a whole goes into attributes, so that the frame's columns hold
    // daily values only.
    Rcpp::List frame = frameOf(c.days);
    frame.attr("kind") = c.kind;
    frame.attr("station") = c.station;
    // Setting an attribute to NULL leaves it out, and attr(x, "latitude") then gives NULL in R.
    frame.attr("latitude") = c.latitude ? Rcpp::wrap(*c.latitude) : R_NilValue;
    return frame;
    END_RCPP
}

SEXP arbolab_build_chronology_(SEXP source, SEXP detrend, SEXP minDepth, SEXP more) {
    BEGIN_RCPP
    std::variant<std::string, api::RingWidths> from;
    if (Rf_isString(source)) {
        from = Rcpp::as<std::string>(source);
    } else {
        const Rcpp::List s(source);
        api::RingWidths w;
        w.years = Rcpp::as<std::vector<int>>(s["year"]);
        const Rcpp::List widths = s["widths"];
        w.names = Rcpp::as<std::vector<std::string>>(widths.names());
        for (R_xlen_t i = 0; i < widths.size(); ++i) w.widths.push_back(Rcpp::as<std::vector<double>>(widths[i]));
        from = std::move(w);
    }
    const api::ChronologyData c = api::buildChronology(from, Rcpp::as<std::string>(detrend), Rcpp::as<int>(minDepth), "",
                                                       settingTextsOf(more));
    const api::Column* years = c.years.find("year");
    Rcpp::CharacterVector rowNames(years->integers.size());
    for (std::size_t i = 0; i < years->integers.size(); ++i) rowNames[i] = std::to_string(years->integers[i]);
    Rcpp::List frame = frameOf(c.years, rowNames);
    frame.attr("rbar") = c.rbar;
    frame.attr("eps") = c.eps;
    frame.attr("series") = c.series;
    frame.attr("rbar_pairs") = c.rbarPairs;
    frame.attr("mean_depth") = c.meanDepth;
    frame.attr("kind") = c.kind;
    frame.attr("report") = Rcpp::wrap(c.report);
    return frame;
    END_RCPP
}

SEXP arbolab_read_rwl_(SEXP file) {
    BEGIN_RCPP
    const api::RingWidths w = api::readRingWidths(Rcpp::as<std::string>(file));
    Rcpp::List columns(w.names.size());
    for (std::size_t i = 0; i < w.names.size(); ++i) {
        // The widths are copied, so changing NaN to NA below leaves w as it was read.
        Rcpp::NumericVector v(w.widths[i].begin(), w.widths[i].end());
        for (double& x : v)
            if (std::isnan(x)) x = NA_REAL;
        columns[i] = v;
    }
    columns.attr("names") = Rcpp::CharacterVector(w.names.begin(), w.names.end());
    // The years appear only as row names, with no column of their own, which leaves one column per
    // series as in a dplR rwl data frame.
    Rcpp::CharacterVector rowNames(w.years.size());
    for (std::size_t i = 0; i < w.years.size(); ++i) rowNames[i] = std::to_string(w.years[i]);
    columns.attr("row.names") = rowNames;
    columns.attr("class") = "data.frame";
    columns.attr("notes") = Rcpp::wrap(w.notes);
    return columns;
    END_RCPP
}

// Returns a named list with one number per element, not the numeric vector that namedValuesOf
// reads, so it has to be flattened before it can serve as a site's parameters.
SEXP arbolab_read_parameters_(SEXP file) {
    BEGIN_RCPP
    const api::NamedValues values = api::readParameters(Rcpp::as<std::string>(file));
    Rcpp::List out(values.size());
    Rcpp::CharacterVector names(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        names[i] = values[i].first;
        out[i] = values[i].second;
    }
    out.attr("names") = names;
    return out;
    END_RCPP
}

SEXP arbolab_number_text_(SEXP value) {
    BEGIN_RCPP
    return Rcpp::wrap(api::numberText(Rcpp::as<double>(value)));
    END_RCPP
}

SEXP arbolab_correlation_p_(SEXP r, SEXP n) {
    BEGIN_RCPP
    const double p = api::correlationP(Rcpp::as<double>(r), Rcpp::as<int>(n));
    return Rcpp::wrap(std::isnan(p) ? NA_REAL : p);
    END_RCPP
}

SEXP arbolab_scenario_(SEXP site, SEXP options) {
    BEGIN_RCPP
    const Rcpp::List o(options);
    api::ScenarioOptions so;
    so.deltaT = Rcpp::as<std::vector<double>>(o["delta_t"]);
    so.precipFactor = Rcpp::as<std::vector<double>>(o["precip_factor"]);
    so.months = Rcpp::as<std::string>(o["months"]);
    const Rcpp::List ensemble = o["ensemble"];
    for (R_xlen_t k = 0; k < ensemble.size(); ++k) so.ensemble.push_back(namedValuesOf(ensemble[k]));
    so.ensembleFile = Rcpp::as<std::string>(o["ensemble_file"]);
    so.ensembleSets = Rcpp::as<int>(o["ensemble_sets"]);
    so.seed = static_cast<std::uint64_t>(Rcpp::as<double>(o["seed"]));  // whole, 0 to 2^53: checked in R
    so.threads = Rcpp::as<int>(o["threads"]);
    return frameOf(api::scenario(siteOf(Rcpp::List(site)), so));
    END_RCPP
}

SEXP arbolab_sensitivity_(SEXP site, SEXP options) {
    BEGIN_RCPP
    const Rcpp::List o(options);
    api::SensitivityOptions so;
    so.free = Rcpp::as<std::vector<std::string>>(o["free"]);
    so.range = Rcpp::as<double>(o["range"]);
    so.trajectories = Rcpp::as<int>(o["trajectories"]);
    so.sobol = Rcpp::as<int>(o["sobol"]);
    so.seed = static_cast<std::uint64_t>(Rcpp::as<double>(o["seed"]));
    so.threads = Rcpp::as<int>(o["threads"]);
    return frameOf(api::sensitivity(siteOf(Rcpp::List(site)), so));
    END_RCPP
}

// The pseudo-proxy study: its summary as a list, its tables as data frames.
SEXP arbolab_pseudo_proxy_(SEXP site, SEXP calibration, SEXP options) {
    BEGIN_RCPP
    const Rcpp::List o(options);
    api::PseudoProxyOptions study;
    study.cases = Rcpp::as<int>(o["cases"]);
    study.moved = Rcpp::as<int>(o["moved"]);
    study.move = Rcpp::as<std::vector<std::string>>(o["move"]);
    study.noiseR = Rcpp::as<double>(o["noise_r"]);
    study.persistence = Rcpp::as<double>(o["persistence"]);
    study.bothHalves = Rcpp::as<bool>(o["both_halves"]);
    study.freeMoved = Rcpp::as<bool>(o["free_moved"]);
    study.startAtTruth = Rcpp::as<bool>(o["start_at_truth"]);
    study.studySeed = static_cast<std::uint64_t>(Rcpp::as<double>(o["study_seed"]));  // whole, 0 to 2^53: checked in R
    bool interrupted = false;
    study.poll = [&interrupted](const api::PseudoProxyProgress&) {
        if (!interrupted) interrupted = userInterrupted();
        return interrupted;
    };
    const api::PseudoProxyOutcome p =
        api::pseudoProxy(siteOf(Rcpp::List(site)), calibrationOptionsOf(Rcpp::List(calibration)), study);
    return Rcpp::List::create(Rcpp::Named("summary") = listOf(p.summary), Rcpp::Named("parameters") = frameOf(p.parameters),
                              Rcpp::Named("cases") = frameOf(p.cases), Rcpp::Named("text") = p.text,
                              Rcpp::Named("stopped") = p.stopped, Rcpp::Named("interrupted") = interrupted,
                              Rcpp::Named("site") = siteReportOf(p.site));
    END_RCPP
}

static const R_CallMethodDef CALLS[] = {
    {"arbolab_run_", (DL_FUNC)&arbolab_run_, 2},
    {"arbolab_calibrate_", (DL_FUNC)&arbolab_calibrate_, 2},
    {"arbolab_scenario_", (DL_FUNC)&arbolab_scenario_, 2},
    {"arbolab_sensitivity_", (DL_FUNC)&arbolab_sensitivity_, 2},
    {"arbolab_pseudo_proxy_", (DL_FUNC)&arbolab_pseudo_proxy_, 3},
    {"arbolab_read_climate_", (DL_FUNC)&arbolab_read_climate_, 3},
    {"arbolab_build_chronology_", (DL_FUNC)&arbolab_build_chronology_, 4},
    {"arbolab_read_rwl_", (DL_FUNC)&arbolab_read_rwl_, 1},
    {"arbolab_read_parameters_", (DL_FUNC)&arbolab_read_parameters_, 1},
    {"arbolab_number_text_", (DL_FUNC)&arbolab_number_text_, 1},
    {"arbolab_correlation_p_", (DL_FUNC)&arbolab_correlation_p_, 2},
    {nullptr, nullptr, 0},
};

// R calls this by its name, R_init_ and the library's name, when it loads the library, and so
// before any entry point can run.
void R_init_arbolab(DllInfo* dll) {
    R_registerRoutines(dll, nullptr, CALLS, nullptr, nullptr);
    // Turns off the lookup of symbols that are not registered: a new entry point is found only
    // once it is listed in CALLS.
    R_useDynamicSymbols(dll, FALSE);
    api::useLinkedCalibration();
}

}  // extern "C"
