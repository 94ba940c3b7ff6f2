// arbolab-cli: the calculation without windows, for scripts, batch work and
// checks; and the generator of the synthetic sample site.
#include <CLI/CLI.hpp>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "io/parameter_file.hpp"
#include "platform/errors.hpp"
#include "platform/file_io.hpp"
#include "platform/number_text.hpp"
#include "platform/system_locale.hpp"
#include "plots/figures_module.hpp"
#include "calibrate/calibration_module.hpp"
#include "run/commands.hpp"
#include "run/growth.hpp"
#include "batch/batch.hpp"
#include "batch/slurm_script.hpp"
#include "report/report.hpp"
#include "calibrate/site_run.hpp"
#include "platform/run_state.hpp"
#include "platform/seconds_left.hpp"
#include "run/sample_generator.hpp"
#include "run/site_inputs.hpp"
#include "io/chronology_sources.hpp"
#include "io/climate_record.hpp"
#include "io/station/climate_gaps.hpp"
#include "io/station/station_forms.hpp"
#include "run/parameter_table.hpp"
#include "run/provenance.hpp"
#include "run/tunables.hpp"
#include "run/tuning_rules.hpp"

namespace {

using namespace arbolab;

ClimateUnits unitsOf(const std::string& text) {
    return text == "metric" ? ClimateUnits::Metric : text == "standard" ? ClimateUnits::Standard : ClimateUnits::Unstated;
}

// The table of the 21 parameters after a command's options, for --tuned
// and --free; made only when the help is shown.
void addParameterFooter(CLI::App* cmd) {
    cmd->footer([] {
        return "\nParameters (KEY of --tuned and --free; span and step of the trackbar; 1: dimensionless, "
               "v/vs: relative to saturated soil):\n" + parameterTableText();
    });
}

// How a foreign climate file is read.
void addClimateReadingOptions(CLI::App* cmd, SiteOptions& o) {
    cmd->add_option_function<std::string>("--climate-units", [&o](const std::string& v) { o.climateUnits = unitsOf(v); },
                                           "Units of a CSV climate record: metric (°C, mm; the default, but a NOAA Climate "
                                           "Data Online CSV needs it said) or standard (°F, inches)")
        ->check(CLI::IsMember({"metric", "standard"}));
    cmd->add_option_function<std::string>("--climate-columns", [&o](const std::string& v) {
        try {
            o.climateColumns = parseClimateColumns(v);
        } catch (const InputError& e) {
            throw CLI::ValidationError("--climate-columns", e.what());
        }
    }, "The columns of a CSV climate record, by their header names: date=NAME,tmax=NAME,tmin=NAME,tmean=NAME,prcp=NAME "
       "(year=NAME,month=NAME,day=NAME instead of date; any of them; the others are found by these names)");
}

// How a chronology file, or ring widths, are read.
void addChronologyReadingOptions(CLI::App* cmd, SiteOptions& o) {
    cmd->add_option("--chronology-series", o.chronologySeries,
                    "Which chronology of a file that holds several: its number from 1 or its name (default: the first)");
    cmd->add_option_function<std::string>("--detrend", [&o](const std::string& v) {
        o.detrending = v == "negexp" ? Detrending::NegativeExponential : Detrending::Spline;
    }, "Detrending of ring widths: spline (cubic smoothing spline, 50 % response at 2/3 of each series' length; "
       "the default) or negexp (modified negative exponential)")->check(CLI::IsMember({"spline", "negexp"}));
    cmd->add_option("--min-depth", o.minDepth, "Years of a ring-width chronology with fewer series are left out")
        ->capture_default_str()->check(CLI::Range(1, 100000));
}

struct RunArgs {
    std::string parameters, climate, chronology, latitude, endYear, saveParameters, plots, out;
    bool soilMelting = false, meanRates = false;
    std::vector<std::string> tuned;
    SiteOptions site;
};

// The options that name a site's input files and how to read them, shared
// by every command that runs a site.
void addSiteOptions(CLI::App* cmd, RunArgs& r) {
    cmd->add_option("--parameters", r.parameters, "Model parameter file (.par)")->required();
    cmd->add_option("--climate", r.climate,
                    "Climate: the per-year file of the first year (site1990.cli; later years are found by name), "
                    "or one station record for all years (GHCN-Daily .dly or station CSV, NOAA CDO daily CSV, "
                    "or a CSV of date, prcp and tmean or tmax and tmin, or of the columns --climate-columns names)")->required();
    cmd->add_option("--chronology", r.chronology,
                    "Chronology: year-index lines, a Tucson .crn chronology, a CSV of year and index columns, "
                    "or Tucson .rwl ring widths (a chronology is built from them)")->required();
    cmd->add_option("--latitude", r.latitude, "Site latitude in degrees, north positive, as typed in the window; "
                    "default: the station file's latitude, where it carries one");
    cmd->add_option("--end-year", r.endYear, "Last year to calculate")->required();
    cmd->add_option("--stand-elevation", r.site.standElevation, "The stand's elevation in metres: the station's temperatures "
                    "moved by the lapse rate over the height between them (into the temperature offset P27)");
    cmd->add_option("--station-elevation", r.site.stationElevation, "The station's elevation in metres (default: its "
                    "record's ELEVATION, where it carries one)");
    cmd->add_option("--lapse-rate", r.site.lapseRate, "°C per km of height, with --stand-elevation")->capture_default_str();
    cmd->add_flag("--soil-melting", r.soilMelting, "Simulate soil thawing (the \"Soil Melting\" box)");
    cmd->add_flag("--mean-rates", r.meanRates, "Normalise by the stored mean growth P24 (the \"Mean of total integral growth rates\" box)");
    cmd->add_option("--tuned", r.tuned, "KEY=VALUE: a tuned parameter value, as a trackbar sets it (KEY: see the "
                    "parameters below); repeatable");
    addParameterFooter(cmd);
    addClimateReadingOptions(cmd, r.site);
    addChronologyReadingOptions(cmd, r.site);
    cmd->add_option("--first-year", r.site.firstYear,
                    "First year of the period; default: the climate file's year, or for a station record its "
                    "first whole year (not before the chronology, at most 100 years before --end-year)");
}

// The run's agreement figures as every command prints them, to the last digit.
std::string agreementLines(const RunState& st, const std::string& label = "correlation") {
    return label + ": " + (std::isnan(st.C_COEF) ? std::string("undefined") : shortestRoundTrip(st.C_COEF)) +
           "\nsynchronicity: " + shortestRoundTrip(st.SYNCH) + "\n";
}

// Where run and calibrate write the yearly table and the daily protocol.
void addOutOption(CLI::App* cmd, RunArgs& r) {
    cmd->add_option("--out", r.out, "Folder for the yearly result table and the daily protocol (default: "
                    "\"<parameter file without .par> result\" beside the parameter file)");
}

// KEY=VALUE: a tuned value, as a trackbar sets it; a usage error otherwise.
std::pair<std::string, double> parseTuned(const std::string& item) {
    std::size_t eq = item.find('=');
    const Tunable* t = eq == std::string::npos ? nullptr : findTunable(item.substr(0, eq));
    if (!t) throw CLI::ValidationError("--tuned", "expected KEY=VALUE with KEY one of " + tunableKeys() + ", got \"" + item + "\"");
    std::optional<double> v = parseRealToken(item.substr(eq + 1));
    if (!v) throw CLI::ValidationError("--tuned", "\"" + item.substr(eq + 1) + "\" is not a number");
    return {item.substr(0, eq), tunedValueOf(item.substr(0, eq), *v)};
}

std::vector<std::pair<std::string, double>> parseTuned(const std::vector<std::string>& items) {
    std::vector<std::pair<std::string, double>> out;
    for (const std::string& item : items) out.push_back(parseTuned(item));
    return out;
}

void printLines(const std::string& heading, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += "arbolab-cli: " + heading + l + "\n";
    std::fputs(text.c_str(), stderr);
}

// What reading the inputs found that the user should know: where the
// latitude came from, the chronology built from ring widths, the gaps.
void reportSite(const PreparedSite& site) {
    if (site.record && !site.record->reading.empty())
        printLines("", {"climate: " + site.record->kind + ", " + site.record->reading});
    if (!site.climateAdjustment.empty()) printLines("", {site.climateAdjustment});
    if (site.latitudeFromStation)
        printLines("", {"latitude " + site.inputs.latitude + " from the station file (--latitude overrides it)"});
    if (site.chronologyReport) printLines("chronology ", reportLines(*site.chronologyReport));
    printLines("gap: ", site.gaps);
}

// The request of a run or calibration command, from its options.
SiteRunRequest requestOf(const RunArgs& run) {
    SiteRunRequest r;
    r.inputs = {run.parameters, run.climate, run.chronology, run.latitude, run.endYear};
    r.options = run.site;
    r.settings.tuned = parseTuned(run.tuned);
    r.settings.soilMelting = run.soilMelting;
    r.settings.meanRates = run.meanRates;
    r.resultDirectory = run.out;
    return r;
}

int runCommand(const RunArgs& a, RunState& st) {
    const SiteRun done = runSite(requestOf(a), st);
    reportSite(done.site);  // after the run: a failed run says one sentence
    const RunOutcome& run = done.run;
    const GrowthFiles& files = run.files;
    const std::string& warning = run.unwrittenTable;
    const std::vector<std::string> figures = a.plots.empty() ? std::vector<std::string>{} : loadFigures()(st, a.plots);
    std::string out = agreementLines(st);
    if (warning.empty()) out += files.resultFile + "\n";
    out += files.protocolFile + "\n";
    for (const std::string& f : figures) out += f + "\n";
    if (!a.saveParameters.empty()) {
        saveParameterFile(st, a.parameters, a.saveParameters);
        out += a.saveParameters + "\n";
    }
    std::fputs(out.c_str(), stdout);
    if (!warning.empty()) {
        std::fprintf(stderr, "arbolab-cli: %s\n", warning.c_str());
        return 1;
    }
    return 0;
}

std::optional<YearRange> yearRange(const std::string& text, const char* option) {
    if (text.empty()) return std::nullopt;
    const std::optional<YearRange> range = parseYearRange(text);
    if (!range) throw CLI::ValidationError(option, "expected Y1-Y2, got \"" + text + "\"");
    return range;
}

std::atomic<bool> interrupted{false};

// The command line of this program, for the provenance of what it writes;
// made into an Invocation (with the version and the time) only when written.
int commandArgc = 0;
const char* const* commandArgv = nullptr;
Invocation invocation() { return invocationNow(commandArgc, commandArgv); }

struct CalibrateArgs {
    RunArgs run;
    std::string calibration, verification, report;
    CalibrationSettings settings;
};

void addCalibrationOptions(CLI::App* cmd, CalibrateArgs& cal) {
    cmd->add_option("--calibration", cal.calibration, "Y1-Y2: the years fitted on (default: the earlier half of the period)");
    cmd->add_option("--verification", cal.verification, "Y3-Y4: the years that judge the fit, or none to fit on every year (default: the later half)");
    cmd->add_option("--free", cal.settings.freeKeys, "KEY,...: the parameters to fit (the keys of the parameters below; "
                    "default all 21 but the soil-thaw ones without --soil-melting); the others stay at the file's value or --tuned")->delimiter(',');
    addParameterFooter(cmd);
    cmd->add_option("--method", cal.settings.method, "How to fit: sparse (the default: moves only the parameters the data ask for), "
                    "shrunk (every parameter, each kept near its start), forward (one parameter at a time), full (every parameter, "
                    "no restraint), start (no fit: the starting set's figures), posterior (the median of a "
                    "posterior sampled by an ensemble sampler, its R-hat checked)");
    cmd->add_option("--folds", cal.settings.folds, "Contiguous folds of the cross-validation over the calibration years that "
                    "gives the expected verification r; 0: none")->capture_default_str();
    cmd->add_option("--decision", cal.settings.decision, "Between the starting set and the fit: cv (the fit only where its "
                    "cross-validated r beats the start's) or none (the fit)")->capture_default_str()->check(CLI::IsMember({"cv", "none"}));
    cmd->add_option("--prior-width", cal.settings.priorWidth, "With --method posterior: the prior's deviation about the start, "
                    "in spans of each trackbar (0: uniform over the trackbar)")->capture_default_str();
    cmd->add_option("--budget", cal.settings.budget, "Runs the search may spend on each fit (the calibration and each fold)")->capture_default_str();
    cmd->add_option("--seed", cal.settings.seed, "Seed of the search; the same seed gives the same result")->capture_default_str();
    cmd->add_option("--threads", cal.settings.threads, "Threads (default: every core)")->check(CLI::Range(1, 1024));
    cmd->add_option("--algorithm", cal.settings.algorithm, "Optimiser: gaco (extended ant colony), ihs (improved harmony search), sga (genetic), de (differential evolution)")
        ->capture_default_str()->check(CLI::IsMember({"gaco", "ihs", "sga", "de"}));
}

// The site calibrated where asked, then run as `run` runs it; what reading
// it found goes to standard error.
SiteRun calibratedSite(CalibrateArgs& a, RunState& st, bool calibrate) {
    SiteRunRequest r = requestOf(a.run);
    const std::vector<std::pair<std::string, double>> tuned = r.settings.tuned;
    r.settings = a.settings;
    r.settings.tuned = tuned;
    r.settings.soilMelting = a.run.soilMelting;
    r.settings.meanRates = a.run.meanRates;
    r.settings.calibration = yearRange(a.calibration, "--calibration");
    r.settings.noVerification = a.verification == "none";
    if (!r.settings.noVerification) r.settings.verification = yearRange(a.verification, "--verification");
    a.settings = r.settings;  // as used, for the JSON report
    r.calibrate = calibrate;
    if (!calibrate) {
        SiteRun out = runSite(r, st);
        reportSite(out.site);
        return out;
    }
    // Ctrl-C ends the search; the outputs are written for the best set so far.
    std::signal(SIGINT, [](int) { interrupted.store(true); });
    const bool terminal = isatty(STDERR_FILENO);
    std::string lastLine;
    SiteRun out = runSite(r, st, loadCalibration(), &interrupted, [&](const CalibrationProgress& p) {
        // A warning before the search goes out on its own line, terminal or not.
        if (!p.note.empty()) std::fprintf(stderr, "%sarbolab-cli: %s\n", lastLine.empty() ? "" : "\n", p.note.c_str());
        if (!p.note.empty()) lastLine.clear();
        if (!terminal) return;
        const double left = secondsLeft(p.seconds, static_cast<double>(p.runs), static_cast<double>(p.budget));
        std::string line = "\r" + (p.phase.empty() ? std::string() : p.phase + ": ") + std::to_string(p.runs) + "/" +
                           std::to_string(p.budget) + " runs, best r " +
                           (std::isfinite(p.bestR) ? fixed(p.bestR, 0, 4) : std::string("-")) + ", " + fixed(p.seconds, 0, 1) +
                           " s, about " + fixed(left, 0, 0) + " s left";
        // Blanks over what a longer line before left.
        const std::size_t length = line.size();
        if (length < lastLine.size()) line += std::string(lastLine.size() - length, ' ');
        std::fputs(line.c_str(), stderr);
        lastLine = line.substr(0, length);
    });
    std::signal(SIGINT, SIG_DFL);
    if (terminal && !lastLine.empty()) std::fputs("\n", stderr);
    reportSite(out.site);
    return out;
}

// The study's cases run one core each, as many at once as --threads says.
int pseudoProxyCommand(CalibrateArgs& a, PseudoProxySettings study) {
    SiteRunRequest r = requestOf(a.run);
    CalibrationSettings s = a.settings;
    s.tuned = r.settings.tuned;
    s.soilMelting = a.run.soilMelting;
    s.meanRates = a.run.meanRates;
    s.calibration = yearRange(a.calibration, "--calibration");
    s.noVerification = a.verification == "none";
    if (!s.noVerification) s.verification = yearRange(a.verification, "--verification");
    study.threads = s.threads;
    const PreparedSite site = prepareSite(r.inputs, r.options);
    reportSite(site);
    std::signal(SIGINT, [](int) { interrupted.store(true); });
    const bool terminal = isatty(STDERR_FILENO);
    const PseudoProxyStudy done = loadPseudoProxy()(site, s, study, &interrupted, [&](const PseudoProxyProgress& p) {
        if (terminal) std::fprintf(stderr, "\rcase %d of %d, %.0f s", p.done, p.cases, p.seconds);
    });
    std::signal(SIGINT, SIG_DFL);
    if (terminal) std::fputs("\n", stderr);
    std::fputs(pseudoProxySummary(done).c_str(), stdout);
    return done.stopped ? 130 : 0;
}

int calibrateCommand(CalibrateArgs& a, RunState& st) {
    const SiteRun done = calibratedSite(a, st, true);
    const CalibrationResult& result = *done.calibration;
    const RunOutcome& run = done.run;
    std::string out = calibrationSummary(result);
    out += agreementLines(st, "correlation (all years)");
    out += "tuned:";
    for (const auto& [key, value] : result.bestTuned) out += " " + key + "=" + tunedValueText(key, value);
    out += "\n";
    if (run.unwrittenTable.empty()) out += run.files.resultFile + "\n";
    out += run.files.protocolFile + "\n";
    if (!a.run.saveParameters.empty()) {
        saveParameterFile(st, a.run.parameters, a.run.saveParameters);
        out += a.run.saveParameters + "\n";
    }
    if (!a.report.empty()) {
        writeFileAtomically(a.report, calibrationJson(result, done.site, a.settings, invocation()));
        out += a.report + "\n";
    }
    std::fputs(out.c_str(), stdout);
    if (!run.unwrittenTable.empty()) {
        std::fprintf(stderr, "arbolab-cli: %s\n", run.unwrittenTable.c_str());
        return 1;
    }
    return result.stopped ? 130 : 0;
}

struct ReportArgs {
    CalibrateArgs cal;
    std::string out;
    int year = 0;
    bool calibrate = false;
};

int reportCommand(ReportArgs& a, RunState& st) {
    const SiteRun done = calibratedSite(a.cal, st, a.calibrate);
    if (!done.run.unwrittenTable.empty()) throw ResultFileError(done.run.unwrittenTable);
    ReportInputs in = reportInputsOf(done.site, done.run.files, st, done.calibration ? &*done.calibration : nullptr, invocation());
    if (a.year != 0) in.year = a.year;
    std::string out = agreementLines(st);
    if (done.calibration) out += calibrationStatistics(*done.calibration);
    for (const std::string& path : writeReport(a.out, in, loadFigureRenderer())) out += path + "\n";
    std::fputs(out.c_str(), stdout);
    return done.calibration && done.calibration->stopped ? 130 : 0;
}

struct BatchArgs {
    std::string sites, out, mode = "run", shard, emitSlurm, time, partition;
    CalibrateArgs cal;
    int jobs = 1, shards = 1, cpusPerTask = 1;
    bool report = false;
};

std::string absolute(const std::string& path) { return std::filesystem::absolute(path).lexically_normal().string(); }

int batchCommand(BatchArgs& a) {
    BatchSettings s;
    s.calibrate = a.mode == "calibrate";
    s.calibration = a.cal.settings;
    s.jobs = a.jobs;
    s.report = a.report;
    if (!a.shard.empty()) {
        const std::size_t slash = a.shard.find('/');
        const std::optional<std::int32_t> k = slash == std::string::npos ? std::nullopt : parseIntToken(a.shard.substr(0, slash));
        const std::optional<std::int32_t> n = slash == std::string::npos ? std::nullopt : parseIntToken(a.shard.substr(slash + 1));
        if (!k || !n) throw CLI::ValidationError("--shard", "expected K/N, got \"" + a.shard + "\"");
        s.shard = *k;
        s.shards = *n;
    }
    if (s.calibration.threads == 0)  // the cores shared among the sites run at once
        s.calibration.threads = std::max(1, static_cast<int>(std::thread::hardware_concurrency()) / std::max(1, a.jobs));
    const std::vector<BatchSite> sites = readSiteList(a.sites);  // its errors before any work

    if (!a.emitSlurm.empty()) {
        const std::string dir = absolute(a.out);
        if (dir.find_first_of(" \t\n'\"") != std::string::npos)
            throw InputError("The output folder \"" + dir + "\" holds a blank or a quote, which #SBATCH lines cannot carry");
        std::vector<std::string> command{std::filesystem::read_symlink("/proc/self/exe").string(), "batch", absolute(a.sites),
                                         "--out", dir, "--mode", a.mode};
        if (s.calibrate) {
            const CalibrationSettings& c = a.cal.settings;
            command.insert(command.end(), {"--budget", std::to_string(c.budget), "--seed", std::to_string(c.seed), "--algorithm", c.algorithm,
                                           "--folds", std::to_string(c.folds)});
            if (!c.method.empty()) command.insert(command.end(), {"--method", c.method});
            if (!c.freeKeys.empty()) {
                std::string keys;
                for (const std::string& k : c.freeKeys) keys += (keys.empty() ? "" : ",") + k;
                command.insert(command.end(), {"--free", keys});
            }
            if (!a.cal.calibration.empty()) command.insert(command.end(), {"--calibration", a.cal.calibration});
            if (!a.cal.verification.empty()) command.insert(command.end(), {"--verification", a.cal.verification});
        }
        if (a.report) command.push_back("--report");
        if (!createDirectories(dir)) throw InputOutputError("Cannot create folder \"" + dir + "\"");
        writeFileAtomically(a.emitSlurm, slurmScript(command, command[0], dir, {a.shards, a.cpusPerTask, a.time, a.partition}));
        std::printf("%s\n", a.emitSlurm.c_str());
        return 0;
    }

    const bool terminal = isatty(STDERR_FILENO);
    BatchHooks hooks;
    hooks.calibrate = [] { return loadCalibration(); };
    hooks.renderer = [] { return loadFigureRenderer(); };
    hooks.progress = [terminal](int done, int failed, int total, double seconds) {
        if (!terminal) return;
        const double left = secondsLeft(seconds, done, total);
        std::fprintf(stderr, "\r%d/%d sites done, %d failed, about %s s left   ", done, total, failed, fixed(left, 0, 0).c_str());
        if (done == total) std::fputs("\n", stderr);
    };
    const std::vector<SiteSummary> rows = runBatch(sites, a.out, s, hooks);
    int failed = 0;
    for (const SiteSummary& r : rows)
        if (r.status != "ok") {
            ++failed;
            std::fprintf(stderr, "arbolab-cli: site %s failed: %s\n", r.site.c_str(), r.error.c_str());
        }
    std::printf("%zu sites, %d failed: %s\n", rows.size(), failed,
                (a.out + (s.shards == 1 ? std::string("/summary.csv") : "/summary-" + std::to_string(s.shard) + "-of-" + std::to_string(s.shards) + ".csv")).c_str());
    return failed ? 1 : 0;
}

int batchMergeCommand(const std::string& dir) {
    std::vector<std::string> missing, failed;
    mergeSummaries(dir, missing, failed);
    for (const std::string& s : missing) std::fprintf(stderr, "arbolab-cli: site %s is missing: no shard reported it\n", s.c_str());
    for (const std::string& s : failed) std::fprintf(stderr, "arbolab-cli: site %s failed\n", s.c_str());
    std::printf("%s/summary.csv\n", dir.c_str());
    return missing.empty() && failed.empty() ? 0 : 1;
}

struct ImportArgs {
    std::string file, area, out;
    SiteOptions site;
};

int importClimateCommand(const ImportArgs& a) {
    const ClimateRecord record = readClimateRecord(a.file, {a.site.climateUnits, a.site.climateColumns});
    if (a.area.empty() || a.area.find('/') != std::string::npos)
        throw InputError("The area name \"" + a.area + "\" cannot name files: it must be non-empty and hold no '/'");
    if (!createDirectories(a.out)) throw InputOutputError("Cannot create the folder \"" + a.out + "\"");
    std::string out;
    for (int y = record.firstYear(); y <= record.lastYear(); ++y) {
        if (!record.hasYear(y)) continue;
        const std::string path = a.out + "/" + a.area + std::to_string(y) + ".cli";
        writeFileAtomically(path, yearFileText(record, y));
        out += path + "\n";
    }
    std::string summary = record.kind + (record.station.empty() ? "" : " of " + record.station) + ", " +
                          std::to_string(record.firstYear()) + "-" + std::to_string(record.lastYear());
    if (record.latitude) summary += ", latitude " + shortestRoundTrip(*record.latitude);
    if (!record.reading.empty()) summary += ", " + record.reading;
    printLines("", {summary});
    printLines("gap: ", climateGaps(record, record.firstYear(), record.lastYear()));
    std::fputs(out.c_str(), stdout);
    return 0;
}

int importChronologyCommand(const ImportArgs& a) {
    const LoadedChronology loaded = loadChronology(a.file, a.site);
    if (loaded.yearIndex) throw InputError("The chronology file \"" + a.file + "\" is already year-index lines");
    writeFileAtomically(a.out, yearIndexText(loaded.series, true));
    // The chronology's report is what this command is for: standard output,
    // as plain lines, then the file written.
    std::string out;
    if (loaded.report)
        for (const std::string& l : reportLines(*loaded.report)) out += l + "\n";
    out += a.out + "\n";
    std::fputs(out.c_str(), stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    RunState state;
    state.DECIMAL_SEPARATOR = systemDecimalSeparator();

    CLI::App app{"Arbolab: fit a daily tree-growth model to a tree-ring chronology, without windows."};
    app.require_subcommand(1);

    auto command = [&](const char* name, const char* about, auto&& options) {
        CLI::App* cmd = app.add_subcommand(name, about);
        options(cmd);
        return cmd;
    };

    RunArgs r;
    CLI::App* run = command("run", "Run the calculation over all years and print the agreement figures", [&](CLI::App* c) {
        addSiteOptions(c, r);
        addOutOption(c, r);
        c->add_option("--plots", r.plots, "Draw both plots of the run as DIR/indices.png and DIR/rates.png (1145 x 723), the figures where the window shows them");
        c->add_option("--save-parameters", r.saveParameters, "After the run, write the parameter set as SAVE RESULT does, with the comments of --parameters");
    });

    std::string synthDir;
    SampleOptions sample;
    command("synth", "Write the synthetic sample site: climate files, parameter files and chronology", [&](CLI::App* c) {
        c->add_option("DIR", synthDir, "Folder to write into")->required();
        c->add_option("--seed", sample.seed, "Seed of the weather and noise generator")->capture_default_str();
        c->add_option("--first-year", sample.firstYear, "First year")->capture_default_str();
        c->add_option("--years", sample.years, "Number of years (2 to 100)")->capture_default_str();
    });

    CalibrateArgs cal;
    CLI::App* calibrateCmd = command("calibrate", "Fit the trackbar parameters to the chronology over calibration years and judge the fit on verification years", [&](CLI::App* c) {
        addSiteOptions(c, cal.run);
        addOutOption(c, cal.run);
        addCalibrationOptions(c, cal);
        c->add_option("--save-parameters", cal.run.saveParameters, "Write the best set as SAVE RESULT does");
        c->add_option("--report", cal.report, "Write everything the calibration found as JSON");
    });

    CalibrateArgs pseudoCal;
    PseudoProxySettings pseudo;
    CLI::App* pseudoCmd = command("pseudo-proxy", "What this site's climate and years let a calibration pin down: hidden truth sets, "
                                  "their indices plus red noise calibrated as calibrate would, verified on the held-out years", [&](CLI::App* c) {
        addSiteOptions(c, pseudoCal.run);
        addCalibrationOptions(c, pseudoCal);
        c->add_option("--cases", pseudo.cases, "Hidden truths")->capture_default_str()->check(CLI::Range(1, 100000));
        c->add_option("--moved", pseudo.moved, "Parameters each truth moves, chosen at random among the free ones")->capture_default_str();
        c->add_option("--move", pseudo.movedKeys, "KEY,...: the parameters every truth moves (instead of --moved)")->delimiter(',');
        c->add_option("--noise-r", pseudo.noiseR, "r of a truth with its pseudo-chronology over all years (default: the starting "
                      "set's r with this site's chronology, or 0.55 where that is below 0.2)");
        c->add_option("--persistence", pseudo.persistence, "AR(1) coefficient of the noise")->capture_default_str();
        c->add_flag("--both-halves", pseudo.bothHalves, "Fit each truth on the calibration years and again with the halves swapped");
        c->add_flag("--free-moved", pseudo.freeMoved, "Each case fits exactly the parameters its truth moved: what a fit could recover if it knew them");
        c->add_option("--study-seed", pseudo.seed, "Seed of the truths and their noise")->capture_default_str();
    });

    ReportArgs rep;
    CLI::App* reportCmd = command("report", "Run (or calibrate and run) and write publication figures (SVG and PDF) and report.html", [&](CLI::App* c) {
        addSiteOptions(c, rep.cal.run);
        c->add_option("--out", rep.out, "Folder for the figures and report.html")->required();
        c->add_option("--year", rep.year, "The year of the seasons figure's second panel (default: the year of largest misfit)");
        c->add_flag("--calibrate", rep.calibrate, "Calibrate first (the options of calibrate), then report the best set");
        addCalibrationOptions(c, rep.cal);
    });

    BatchArgs batch;
    CLI::App* batchCmd = command("batch", "Run or calibrate every site of a site list, each into a folder of its own, with a summary; resumable, shardable for job arrays", [&](CLI::App* c) {
        c->add_option("SITES", batch.sites, "Site list CSV: site,parameters,climate,chronology,latitude,end_year (+ first_year, soil_melting, mean_rates, calibration, verification, chronology_series, climate_units); paths relative to its folder")->required();
        c->add_option("--out", batch.out, "Output folder: DIR/<site>/ per site and DIR/summary.csv")->required();
        c->add_option("--mode", batch.mode, "run or calibrate")->capture_default_str()->check(CLI::IsMember({"run", "calibrate"}));
        addCalibrationOptions(c, batch.cal);
        c->add_option("--jobs", batch.jobs, "Sites run at once on this machine")->capture_default_str()->check(CLI::Range(1, 1024));
        c->add_option("--shard", batch.shard, "K/N: take only the sites whose index modulo N is K (0-based)");
        c->add_flag("--report", batch.report, "Also write each site's figures and report.html");
        c->add_option("--emit-slurm", batch.emitSlurm, "Write an sbatch script for a job array over the shards instead of running");
        c->add_option("--shards", batch.shards, "With --emit-slurm: the number of array tasks")->capture_default_str()->check(CLI::Range(1, 100000));
        c->add_option("--time", batch.time, "With --emit-slurm: sbatch --time of each task");
        c->add_option("--cpus-per-task", batch.cpusPerTask, "With --emit-slurm: CPUs of each task, its --threads")->capture_default_str()->check(CLI::Range(1, 1024));
        c->add_option("--partition", batch.partition, "With --emit-slurm: the partition");
    });
    std::string mergeDir;
    CLI::App* mergeCmd = command("batch-merge", "Join the shards' summaries of a batch folder into summary.csv and say which sites are missing or failed", [&](CLI::App* c) {
        c->add_option("DIR", mergeDir, "The batch's output folder")->required();
    });

    ImportArgs im;
    CLI::App* importClimate = command("import-climate", "Write a one-file station record as per-year climate files (AREA1990.cli, ...)", [&](CLI::App* c) {
        c->add_option("FILE", im.file, "Station record: GHCN-Daily .dly or station CSV, NOAA CDO daily CSV, or a plain CSV")->required();
        c->add_option("--area", im.area, "Area name: the files are named AREA<year>.cli")->required();
        c->add_option("--out", im.out, "Folder to write into")->required();
        addClimateReadingOptions(c, im.site);
    });
    CLI::App* importChronology = command("import-chronology", "Write a chronology in any form, or one built from ring widths, as year-index lines", [&](CLI::App* c) {
        c->add_option("FILE", im.file, "Tucson .crn or .rwl file, or a CSV chronology")->required();
        c->add_option("--out", im.out, "The year-index file to write (.crn): year, index and, where the file "
                      "gives it, the sample depth")->required();
        addChronologyReadingOptions(c, im.site);
    });

    commandArgc = argc;
    commandArgv = argv;
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        int code = app.exit(e);
        return code == 0 ? 0 : 2;
    }

    try {
        if (run->parsed()) {
            (void)parseTuned(r.tuned);  // a usage error before any work
            return runCommand(r, state);
        }
        if (calibrateCmd->parsed()) return calibrateCommand(cal, state);
        if (reportCmd->parsed()) return reportCommand(rep, state);
        if (pseudoCmd->parsed()) return pseudoProxyCommand(pseudoCal, pseudo);
        if (batchCmd->parsed()) return batchCommand(batch);
        if (mergeCmd->parsed()) return batchMergeCommand(mergeDir);
        if (importClimate->parsed()) return importClimateCommand(im);
        if (importChronology->parsed()) return importChronologyCommand(im);
        for (const std::string& path : writeSampleData(synthDir, sample)) std::puts(path.c_str());
        return 0;
    } catch (const CLI::ValidationError& e) {
        const std::vector<CLI::App*> used = app.get_subcommands();  // the one given: its help
        std::fprintf(stderr, "arbolab-cli: %s\n%s", e.what(), (used.empty() ? app.help() : used.front()->help()).c_str());
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "arbolab-cli: %s\n", e.what());
        return 1;
    }
}
