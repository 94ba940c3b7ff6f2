// arbolab-cli: the calculation without windows, for scripts, batch work and
// checks; and the generator of the synthetic sample site.
#include <CLI/CLI.hpp>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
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
#include "platform/output_lock.hpp"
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
#include "platform/sample_statistics.hpp"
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
#include "calibrate/site_settings.hpp"
#include "scenario/ensemble_file.hpp"
#include "scenario/future_climate.hpp"
#include "scenario/scenario_figures.hpp"
#include "scenario/scenario_run.hpp"
#include "scenario/scenario_table.hpp"
#include "scenario/sensitivity.hpp"

namespace {

using namespace arbolab;

// The name of a setting on the command line: --end-year for end_year.
std::string optionName(const std::string& field) {
    std::string name = "--" + field;
    for (char& c : name)
        if (c == '_') c = '-';
    return name;
}

// The table of the 21 parameters after a command's options, for --tuned
// and --free; made only when the help is shown.
void addParameterFooter(CLI::App* cmd) {
    cmd->footer([] {
        return "\nParameters (KEY of --tuned and --free; span and step of the trackbar; 1: dimensionless, "
               "v/vs: relative to saturated soil):\n" + parameterTableText();
    });
}

// The front door's settings of `groups` as options of `cmd`, each setting
// kept as typed: the front door reads them all at once (requestOf).
void addSettings(CLI::App* cmd, SiteSettings& settings, std::initializer_list<SettingGroup> groups) {
    for (const SettingField& f : settingFields()) {
        if (std::find(groups.begin(), groups.end(), f.group) == groups.end()) continue;
        const std::string name = optionName(f.name);
        std::string& text = settings.*f.text;
        CLI::Option* option = nullptr;
        if (f.kind == SettingKind::Flag)
            option = cmd->add_flag_callback(name, [&text] { text = "yes"; }, f.help);
        else if (f.kind == SettingKind::Paths)
            option = cmd->add_option_function<std::vector<std::string>>(
                name, [&text](const std::vector<std::string>& paths) { text = pathsText(paths); }, f.help)->allow_extra_args(false);
        else if (f.kind == SettingKind::List)
            option = cmd->add_option_function<std::vector<std::string>>(
                name, [&text](const std::vector<std::string>& items) { text = listText(items); }, f.help);
        else
            option = cmd->add_option(name, text, f.help);
        if (f.required) option->required();
    }
    for (const SettingGroup g : groups)
        if (g == SettingGroup::Run || g == SettingGroup::Calibration) {
            addParameterFooter(cmd);
            break;
        }
}

// The request of a command's settings; a setting refused is a usage error
// naming its option.
// A setting refused, named by its option. An option's text not of its
// form is a usage error (exit 2, with the help); a value out of its range,
// or a site's input wrong (a latitude, a year), is an input error, as a
// file that cannot be read is (exit 1, one sentence).
[[noreturn]] void refuse(const SettingError& e) {
    const SettingField* f = findSettingField(e.field());
    const std::string said = e.sentence(optionName(e.field()));
    if (e.usage() && !(f && f->group == SettingGroup::Inputs)) throw CLI::ValidationError(said);
    throw InputError(said);
}

SiteRunRequest requestOfOptions(const SiteSettings& settings) {
    try {
        return requestOf(settings);
    } catch (const SettingError& e) {
        refuse(e);
    }
}

SiteOptions readingOfOptions(const SiteSettings& settings) {
    try {
        return readingOf(settings);
    } catch (const SettingError& e) {
        refuse(e);
    }
}

struct RunArgs {
    SiteSettings site;
    std::string saveParameters, plots;
};

// The run's agreement figures as every command prints them, to the last digit.
std::string agreementLines(const RunState& st, const std::string& label = "correlation") {
    return label + ": " + (std::isnan(st.C_COEF) ? std::string("undefined") : shortestRoundTrip(st.C_COEF)) +
           "\nsynchronicity: " + shortestRoundTrip(st.SYNCH) + "\n";
}

// With several chronologies: each one's r and synchronicity, a line each.
std::string chronologyLines(const std::vector<ChronologyAgreement>& chronologies) {
    std::string out;
    for (const ChronologyAgreement& c : chronologies)
        out += "chronology " + c.path + ": correlation " +
               (std::isnan(c.r) ? std::string("undefined") : shortestRoundTrip(c.r)) + ", synchronicity " +
               shortestRoundTrip(c.synch) + "\n";
    return out;
}

// The same figures to read, last: r to 3 decimals with its n and two-sided
// p (Student's t, the years taken as independent). The lines above keep
// every digit for scripts that compare runs.
std::string readableAgreement(const RunState& st) {
    const double p = correlationP(st.C_COEF, st.NUM);
    const std::string pText = std::isnan(p) ? "p undefined" : p < 0.001 ? "p < 0.001" : "p = " + fixed(p, 0, 3);
    return (std::isnan(st.C_COEF) ? std::string("r undefined") : "r = " + fixed(st.C_COEF, 0, 3)) + " (n = " +
           std::to_string(st.NUM) + " years, " + pText + "), synchronicity " + fixed(st.SYNCH, 0, 1) + " %\n";
}

void printLines(const std::string& heading, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += "arbolab-cli: " + heading + l + "\n";
    std::fputs(text.c_str(), stderr);
}

// What looks wrong in the site read: said before the work starts.
void warnOf(const PreparedSite& site) { printLines("warning: ", site.warnings); }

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

int runCommand(const RunArgs& a, RunState& st) {
    SiteRunRequest request = requestOfOptions(a.site);
    if (!a.plots.empty()) request.outputFolders.push_back(a.plots);
    if (!a.saveParameters.empty()) request.outputFiles.push_back(a.saveParameters);
    request.prepared = warnOf;
    const SiteRun done = runSite(request, st);
    reportSite(done.site);  // after the run: a failed run says one sentence
    const RunOutcome& run = done.run;
    const GrowthFiles& files = run.files;
    const std::string& warning = run.unwrittenTable;
    const std::vector<std::string> figures = a.plots.empty() ? std::vector<std::string>{} : loadFigures()(st, a.plots);
    std::string out = agreementLines(st) + chronologyLines(done.chronologies);
    if (warning.empty()) out += files.resultFile + "\n";
    out += files.protocolFile + "\n";
    for (const std::string& f : figures) out += f + "\n";
    if (!a.saveParameters.empty()) {
        saveParameterFile(st, a.site.parameters, a.saveParameters);
        out += a.saveParameters + "\n";
    }
    out += readableAgreement(st);
    std::fputs(out.c_str(), stdout);
    if (!warning.empty()) {
        std::fprintf(stderr, "arbolab-cli: %s\n", warning.c_str());
        return 1;
    }
    return 0;
}

std::atomic<bool> interrupted{false};

// The command line of this program, for the provenance of what it writes;
// made into an Invocation (with the version and the time) only when written.
int commandArgc = 0;
const char* const* commandArgv = nullptr;
Invocation invocation() { return invocationNow(commandArgc, commandArgv); }

struct CalibrateArgs {
    RunArgs run;
    std::string report;        // the JSON of the findings
    std::string reportFolder;  // the report command's figures and page
    CalibrationSettings settings;  // as used, for the JSON report
};

// The site calibrated where asked, then run as `run` runs it; what reading
// it found goes to standard error.
SiteRun calibratedSite(CalibrateArgs& a, RunState& st, bool calibrate, bool keepTexts = false) {
    SiteRunRequest r = requestOfOptions(a.run.site);
    r.keepTexts = keepTexts;
    a.settings = r.settings;  // as used, for the JSON report
    for (const std::string* file : {&a.run.saveParameters, &a.report})
        if (!file->empty()) r.outputFiles.push_back(*file);
    if (!a.reportFolder.empty()) r.outputFolders.push_back(a.reportFolder);
    r.prepared = warnOf;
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
    const SiteRunRequest r = requestOfOptions(a.run.site);
    const CalibrationSettings& s = r.settings;
    study.threads = s.threads;
    const PreparedSite site = prepareSite(r.inputs, r.options, r.given);
    warnOf(site);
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
    out += agreementLines(st, "correlation (all years)") + chronologyLines(done.chronologies);
    out += "tuned:";
    for (const auto& [key, value] : result.bestTuned) out += " " + key + "=" + tunedValueText(key, value);
    for (const auto& [key, value] : result.bestClimate) out += " " + key + "=" + shortestRoundTrip(value);
    out += "\n";
    if (run.unwrittenTable.empty()) out += run.files.resultFile + "\n";
    out += run.files.protocolFile + "\n";
    // The fit is not lost to a save that fails: the table and the tuned
    // line first, then each file on its own.
    std::fputs(out.c_str(), stdout);
    std::fflush(stdout);
    std::vector<std::string> unsaved;
    const auto save = [&](const std::string& path, const std::function<void()>& write) {
        if (path.empty()) return;
        try {
            write();
            std::printf("%s\n", path.c_str());
        } catch (const ArbolabError& e) {
            unsaved.push_back(e.what());
        }
    };
    save(a.run.saveParameters, [&] { saveParameterFile(st, a.run.site.parameters, a.run.saveParameters); });
    save(a.report, [&] { writeFileAtomically(a.report, calibrationJson(result, done.site, a.settings, invocation())); });
    // The posterior's index year by year, beside the report.
    if (!a.report.empty() && !result.predictive.years.empty()) {
        const std::string table = posteriorIndexPath(a.report);
        save(table, [&] { writeFileAtomically(table, posteriorIndexCsv(result.predictive)); });
    }
    std::fflush(stdout);
    for (const std::string& e : unsaved) std::fprintf(stderr, "arbolab-cli: %s\n", e.c_str());
    if (!unsaved.empty())
        std::fprintf(stderr, "arbolab-cli: the best set is the \"tuned:\" line above: run and calibrate take it as --tuned\n");
    if (!run.unwrittenTable.empty()) {
        std::fprintf(stderr, "arbolab-cli: %s\n", run.unwrittenTable.c_str());
        return 1;
    }
    if (!unsaved.empty()) return 1;
    return result.stopped ? 130 : 0;
}

// The settings of a site for the commands that run it many times over
// (scenarios, sensitivity): the inputs, how they are read, and the run.
void addSiteSettings(CLI::App* c, SiteSettings& site) {
    addSettings(c, site, {SettingGroup::Inputs, SettingGroup::ClimateReading, SettingGroup::ChronologyReading, SettingGroup::Run});
}

struct ScenarioArgs {
    SiteSettings site;
    std::vector<std::string> deltaT{"0"}, precipFactor{"1"};
    std::string months, ensemble, shift, future, adjust = "delta", futureYears, out;
    int threads = 0, ensembleSets = 200;
    std::uint64_t seed = 1;
};

// The settings of a scenario grid, checked before the site is read, and
// the site's request.
ScenarioSettings scenarioSettings(const ScenarioArgs& a, const SiteRunRequest& request) {
    ScenarioSettings s;
    s.deltaT = parseDeltaList(a.deltaT, "--delta-t");
    s.precipFactor = parseDeltaList(a.precipFactor, "--precip-factor");
    checkPrecipitationFactors(s.precipFactor);
    if (!a.months.empty()) s.months = parseMonths(a.months);
    if (!a.ensemble.empty()) s.ensemble = readEnsemble(a.ensemble, a.ensembleSets, a.seed);
    s.tuned = request.settings.tuned;
    s.soilMelting = request.settings.soilMelting;
    s.meanRates = request.settings.meanRates;
    s.threads = a.threads;
    return s;
}

// The grid's options, for the scenario command and the report's section.
void addScenarioOptions(CLI::App* c, ScenarioArgs& sc) {
    c->add_option("--delta-t", sc.deltaT, "Temperature shifts in °C, separated by commas")->delimiter(',')->capture_default_str();
    c->add_option("--precip-factor", sc.precipFactor, "Precipitation factors above 0, separated by commas")->delimiter(',')->capture_default_str();
    c->add_option("--months", sc.months, "The months the deltas apply to: 6-8, 12-2 or 7 (default: the whole year)");
    c->add_option("--shift", sc.shift, "DT:FACTOR: the scenario the month-by-month figure sets beside the baseline "
                  "(default: the one whose growth departs most)");
}

// The scenario of --shift DT:FACTOR among the grid's; InputError where it is none of them.
std::size_t shiftScenario(const ScenarioOutcome& o, const std::string& text) {
    if (text.empty()) return farthestScenario(o);
    const std::size_t colon = text.find(':');
    const std::optional<double> t = colon == std::string::npos ? std::nullopt : parseRealToken(text.substr(0, colon));
    const std::optional<double> f = colon == std::string::npos ? std::nullopt : parseRealToken(text.substr(colon + 1));
    for (std::size_t i = 0; t && f && i < o.scenarios.size(); ++i)
        if (o.scenarios[i].deltaT == *t && o.scenarios[i].precipFactor == *f) return i;
    throw InputError("--shift takes DT:FACTOR of a scenario of the grid, such as 2:0.8, not \"" + text + "\"");
}

// Figures as SVG and PDF into `dir`; their paths. A build without the
// figures library (no Qt) still gives the tables a command's figures are
// drawn from: it says so and draws none.
std::vector<std::string> writeCommandFigures(const std::string& dir, const std::vector<Figure>& figures) {
    FigureRenderer render = nullptr;
    try {
        render = loadFigureRenderer();
    } catch (const InputOutputError& e) {
        std::fprintf(stderr, "arbolab-cli: no figures drawn: %s\n", e.what());
        return {};
    }
    std::vector<std::string> paths;
    for (const Figure& f : figures)
        for (const auto& [ext, format] : {std::pair{".svg", FigureFormat::Svg}, {".pdf", FigureFormat::Pdf}}) {
            writeFileAtomically(dir + "/" + f.name + ext, render(f, format));
            paths.push_back(dir + "/" + f.name + ext);
        }
    return paths;
}

// The scenario grid, and a future series where one is given.
int scenarioCommand(const ScenarioArgs& a) {
    const SiteRunRequest request = requestOfOptions(a.site);
    const ScenarioSettings s = scenarioSettings(a, request);
    const FutureAdjustment adjustment = parseAdjustment(a.adjust);
    std::optional<YearRange> futureYears;
    try {
        futureYears = periodOf("future_years", a.futureYears);
    } catch (const SettingError& e) {
        throw CLI::ValidationError(e.sentence("--future-years"));
    }
    checkWritableFolder(a.out);  // its cause before any run, as every command that writes
    const PreparedSite site = prepareSite(request.inputs, request.options, request.given);
    reportSite(site);
    // The future first: its shared years are checked before any run.
    std::optional<FutureOutcome> future;
    if (!a.future.empty()) future = runFuture(site, s, a.future, adjustment, futureYears);
    const ScenarioOutcome o = runScenarios(site, s);
    const std::size_t shift = shiftScenario(o, a.shift);
    const OutputLock lock(a.out);
    const std::string table = a.out + "/scenarios.csv";
    writeFileAtomically(table, scenarioTable(o));
    std::string out = scenarioSummary(o) + table + "\n";
    for (const std::string& p : writeCommandFigures(a.out, {responseSurfaceFigure(o), limitationShiftFigure(o, shift)}))
        out += p + "\n";
    if (future) {
        writeFileAtomically(a.out + "/future.csv", futureTable(*future));
        out += futureSummary(*future) + a.out + "/future.csv\n";
    }
    std::fputs(out.c_str(), stdout);
    return 0;
}

struct SensitivityArgs {
    SiteSettings site;
    std::vector<std::string> keys;
    std::string out;
    SensitivitySettings settings;
};

int sensitivityCommand(SensitivityArgs& a) {
    const SiteRunRequest request = requestOfOptions(a.site);
    SensitivitySettings& s = a.settings;
    s.tuned = request.settings.tuned;
    s.soilMelting = request.settings.soilMelting;
    s.meanRates = request.settings.meanRates;
    s.keys = a.keys;
    checkWritableFolder(a.out);
    const PreparedSite site = prepareSite(request.inputs, request.options, request.given);
    reportSite(site);
    const SensitivityResult result = siteSensitivity(site, s);
    const OutputLock lock(a.out);
    const std::string table = a.out + "/sensitivity.csv";
    writeFileAtomically(table, sensitivityTable(result));
    std::string out = sensitivitySummary(result) + std::to_string(result.runs) + " runs\n" + table + "\n";
    for (const std::string& p : writeCommandFigures(a.out, {sensitivityFigure(result)})) out += p + "\n";
    std::fputs(out.c_str(), stdout);
    return 0;
}

// The report's grid by default: -2 … +4 °C by one degree, factors 0.6 … 1.4 by 0.2.
ScenarioArgs reportGrid() {
    ScenarioArgs g;
    g.deltaT = {"-2", "-1", "0", "1", "2", "3", "4"};
    g.precipFactor = {"0.6", "0.8", "1", "1.2", "1.4"};
    return g;
}

struct ReportArgs {
    CalibrateArgs cal;
    std::string out;
    int year = 0;
    bool calibrate = false;
    bool scenarios = false, sensitivity = false;
    ScenarioArgs grid = reportGrid();
};

int reportCommand(ReportArgs& a, RunState& st) {
    a.cal.reportFolder = a.out;
    std::optional<ScenarioSettings> grid;
    if (a.scenarios) grid = scenarioSettings(a.grid, requestOfOptions(a.cal.run.site));  // its errors before any run
    const SiteRun done = calibratedSite(a.cal, st, a.calibrate, true);
    if (!done.run.unwrittenTable.empty()) throw ResultFileError(done.run.unwrittenTable);
    ReportInputs in = reportInputsOf(done.site, done.run.files, st, done.calibration ? &*done.calibration : nullptr, invocation());
    if (a.year != 0) in.year = a.year;
    if (grid) {
        // The set reported: the calibrated one where there was a calibration.
        if (done.calibration) grid->tuned = done.calibration->bestTuned;
        const ScenarioOutcome o = runScenarios(done.site, *grid);
        in.moreFigures = {responseSurfaceFigure(o), limitationShiftFigure(o, shiftScenario(o, a.grid.shift))};
        std::vector<std::string> lines;
        const std::string summary = scenarioSummary(o);
        for (std::size_t at = 0, end; (end = summary.find('\n', at)) != std::string::npos; at = end + 1) lines.push_back(summary.substr(at, end - at));
        in.moreSections.push_back({"Scenarios", lines});
    }
    if (a.sensitivity) {
        const SiteRunRequest request = requestOfOptions(a.cal.run.site);
        SensitivitySettings s;
        s.tuned = done.calibration ? done.calibration->bestTuned : request.settings.tuned;
        s.soilMelting = request.settings.soilMelting;
        s.meanRates = request.settings.meanRates;
        const SensitivityResult result = siteSensitivity(done.site, s);
        in.moreFigures.push_back(sensitivityFigure(result));
        std::vector<std::string> lines;
        const std::string summary = sensitivitySummary(result);
        for (std::size_t at = 0, end; (end = summary.find('\n', at)) != std::string::npos; at = end + 1) lines.push_back(summary.substr(at, end - at));
        in.moreSections.push_back({"Sensitivity to the parameters", lines});
    }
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
    s.common = a.cal.run.site;
    try {  // refused before any work
        checkSettings(s.common, {SettingGroup::Calibration});
    } catch (const SettingError& e) {
        refuse(e);
    }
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
    const std::vector<BatchSite> sites = readSiteList(a.sites);  // its errors before any work

    if (!a.emitSlurm.empty()) {
        const std::string dir = absolute(a.out);
        if (dir.find_first_of(" \t\n'\"") != std::string::npos)
            throw InputError("The output folder \"" + dir + "\" holds a blank or a quote, which #SBATCH lines cannot carry");
        std::vector<std::string> command{std::filesystem::read_symlink("/proc/self/exe").string(), "batch", absolute(a.sites),
                                         "--out", dir, "--mode", a.mode};
        // The command's settings as given; each task's --threads is Slurm's.
        if (s.calibrate)
            for (const SettingField& f : settingFields())
                if (f.group == SettingGroup::Calibration && f.text != &SiteSettings::threads && !(s.common.*f.text).empty())
                    command.insert(command.end(), {optionName(f.name), s.common.*f.text});
        if (a.report) command.push_back("--report");
        if (!createDirectories(dir)) throw InputOutputError("Cannot create folder \"" + dir + "\"");
        writeFileAtomically(a.emitSlurm, slurmScript(command, command[0], dir, {a.shards, a.cpusPerTask, a.time, a.partition}));
        std::printf("%s\n", a.emitSlurm.c_str());
        return 0;
    }

    if (s.common.threads.empty())  // the cores shared among the sites run at once
        s.common.threads = std::to_string(std::max(1, static_cast<int>(std::thread::hardware_concurrency()) / std::max(1, a.jobs)));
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
    for (const SiteSummary& r : rows) {
        for (const std::string& w : r.warnings) std::fprintf(stderr, "arbolab-cli: site %s: warning: %s\n", r.site.c_str(), w.c_str());
        if (r.status != "ok") {
            ++failed;
            std::fprintf(stderr, "arbolab-cli: site %s failed: %s\n", r.site.c_str(), r.error.c_str());
        }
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
    SiteSettings site;
};

int importClimateCommand(const ImportArgs& a) {
    const SiteOptions reading = readingOfOptions(a.site);
    const ClimateRecord record = readClimateRecord(a.file, {reading.climateUnits, reading.climateColumns});
    if (a.area.empty() || a.area.find('/') != std::string::npos)
        throw InputError("The area name \"" + a.area + "\" cannot name files: it must be non-empty and hold no '/'");
    const OutputLock lock(a.out);
    StagedFolder staged(a.out);  // every year or none: a full disk leaves no part of the record
    std::string out;
    for (int y = record.firstYear(); y <= record.lastYear(); ++y) {
        if (!record.hasYear(y)) continue;
        const std::string name = a.area + std::to_string(y) + ".cli";
        writeFileAtomically(staged.path() + "/" + name, yearFileText(record, y));
        out += a.out + "/" + name + "\n";
    }
    staged.commit();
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
    const LoadedChronology loaded = loadChronology(a.file, readingOfOptions(a.site));
    if (loaded.yearIndex) throw InputError("The chronology file \"" + a.file + "\" is already year-index lines");
    refuseOutputOverInput(a.out, {a.file});
    const OutputLock lock(std::filesystem::path(a.out).parent_path().string());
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

    // A start registers only the options of the command it runs: every
    // command's forty-odd settings cost CLI11 some 3.6 M instructions, a
    // fifth of a whole run. Without a command named first, all of them.
    const std::string asked = argc > 1 ? argv[1] : "";
    auto command = [&](const char* name, const char* about, auto&& options) {
        CLI::App* cmd = app.add_subcommand(name, about);
        if (asked.empty() || asked.front() == '-' || asked == name) options(cmd);
        return cmd;
    };

    RunArgs r;
    CLI::App* run = command("run", "Run the calculation over all years and print the agreement figures", [&](CLI::App* c) {
        addSettings(c, r.site, {SettingGroup::Inputs, SettingGroup::ClimateReading, SettingGroup::ChronologyReading,
                                SettingGroup::Run, SettingGroup::Output});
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
        addSettings(c, cal.run.site, {SettingGroup::Inputs, SettingGroup::ClimateReading, SettingGroup::ChronologyReading,
                                      SettingGroup::Run, SettingGroup::Output, SettingGroup::Calibration});
        c->add_option("--save-parameters", cal.run.saveParameters, "Write the best set as SAVE RESULT does");
        c->add_option("--report", cal.report, "Write everything the calibration found as JSON");
    });

    CalibrateArgs pseudoCal;
    PseudoProxySettings pseudo;
    CLI::App* pseudoCmd = command("pseudo-proxy", "What this site's climate and years let a calibration pin down: hidden truth sets, "
                                  "their indices plus red noise calibrated as calibrate would, verified on the held-out years", [&](CLI::App* c) {
        addSettings(c, pseudoCal.run.site, {SettingGroup::Inputs, SettingGroup::ClimateReading, SettingGroup::ChronologyReading,
                                            SettingGroup::Run, SettingGroup::Calibration});
        c->add_option("--cases", pseudo.cases, "Hidden truths")->capture_default_str()->check(CLI::Range(1, 100000));
        c->add_option("--moved", pseudo.moved, "Parameters each truth moves, chosen at random among the free ones")->capture_default_str();
        c->add_option("--move", pseudo.movedKeys, "KEY,...: the parameters every truth moves (instead of --moved)")->delimiter(',');
        c->add_option("--noise-r", pseudo.noiseR, "r of a truth with its pseudo-chronology over all years (default: the starting "
                      "set's r with this site's chronology, or 0.55 where that is below 0.2)");
        c->add_option("--persistence", pseudo.persistence, "AR(1) coefficient of the noise")->capture_default_str();
        c->add_flag("--both-halves", pseudo.bothHalves, "Fit each truth on the calibration years and again with the halves swapped");
        c->add_flag("--free-moved", pseudo.freeMoved, "Each case fits exactly the parameters its truth moved: what a fit could recover if it knew them");
        c->add_flag("--start-at-truth", pseudo.startAtTruth, "Each case's calibration starts from its truth instead of the starting set: "
                    "what a fit keeps of the gain from the best place there is (the start's r stays the starting set's)");
        c->add_option("--truth-offset", pseudo.truthOffset,
                      "°C: every truth also moves the temperature offset P27 by this much (a stand whose climate the "
                      "station misses), whether or not the calibration frees P27")
            ->check(CLI::Range(-3.0, 3.0));
        c->add_option("--study-seed", pseudo.seed, "Seed of the truths and their noise")->capture_default_str();
    });

    ReportArgs rep;
    CLI::App* reportCmd = command("report", "Run (or calibrate and run) and write publication figures (SVG and PDF) and report.html", [&](CLI::App* c) {
        addSettings(c, rep.cal.run.site, {SettingGroup::Inputs, SettingGroup::ClimateReading, SettingGroup::ChronologyReading,
                                          SettingGroup::Run, SettingGroup::Calibration});
        c->add_option("--out", rep.out, "Folder for the figures and report.html")->required();
        c->add_option("--year", rep.year, "The year of the seasons figure's second panel (default: the year of largest misfit)");
        c->add_flag("--calibrate", rep.calibrate, "Calibrate first (the options of calibrate), then report the best set");
        c->add_flag("--scenarios", rep.scenarios, "Add the climate scenarios of the reported set: the response surface, "
                    "the month-by-month limitation shift and a line per scenario (the grid of the options below)");
        addScenarioOptions(c, rep.grid);
        c->add_flag("--sensitivity", rep.sensitivity, "Add the elementary effects of the reported set's parameters over "
                    "their trackbar spans (20 rows), ranked, as a figure and a table");
    });

    ScenarioArgs sc;
    CLI::App* scenarioCmd = command("scenario", "Run the site under climate scenarios (delta change of its own record) and write their figures as a tidy table", [&](CLI::App* c) {
        addSiteSettings(c, sc.site);
        addScenarioOptions(c, sc);
        c->add_option("--ensemble", sc.ensemble, "CSV of parameter sets (a header of parameter keys, one set per line), "
                      "or a calibration's JSON report (calibrate --report), whose ranges the sets are drawn within: "
                      "a band of 5 %, 50 % and 95 % over them for every figure");
        c->add_option("--ensemble-sets", sc.ensembleSets, "The sets drawn within a calibration report's ranges")
            ->capture_default_str()->check(CLI::Range(1, 100000));
        c->add_option("--seed", sc.seed, "Seed of the sets drawn within a calibration report's ranges")->capture_default_str();
        c->add_option("--future", sc.future, "A climate model's daily series (any form --climate reads, its units and columns): "
                      "adjusted against the station over the years both have (at least 10) and run over the years after them");
        c->add_option("--adjust", sc.adjust, "How the future series is adjusted: delta (monthly means) or quantile (monthly "
                      "empirical quantile mapping)")->capture_default_str();
        c->add_option("--future-years", sc.futureYears, "Y1-Y2: the future years run (default: those after the station's "
                      "period, at most 100)");
        c->add_option("--threads", sc.threads, "Threads (default: every core)")->check(CLI::Range(1, 1024));
        c->add_option("--out", sc.out, "Folder for scenarios.csv, future.csv and the figures (SVG and PDF)")->required();
    });

    SensitivityArgs se;
    CLI::App* sensitivityCmd = command("sensitivity", "Elementary effects (and Sobol' indices) of r, growth and season length to each parameter over its trackbar span", [&](CLI::App* c) {
        addSiteSettings(c, se.site);
        c->add_option("--free", se.keys, "KEY,...: the parameters varied (default all 21)")->delimiter(',');
        c->add_option("--range", se.settings.range, "Each parameter within this share of its trackbar span on either side of "
                      "its value (1, the default: the whole trackbar)")->capture_default_str();
        c->add_option("--trajectories", se.settings.trajectories, "Radial rows of the elementary effects, each of one run more than the parameters")->capture_default_str()->check(CLI::Range(2, 100000));
        c->add_option("--sobol", se.settings.sobol, "Base rows of the Sobol' indices (runs: rows x (parameters + 2)); 0: none")->capture_default_str()->check(CLI::Range(0, 1000000));
        c->add_option("--seed", se.settings.seed, "Seed of the design")->capture_default_str();
        c->add_option("--threads", se.settings.threads, "Threads (default: every core)")->check(CLI::Range(1, 1024));
        c->add_option("--out", se.out, "Folder for sensitivity.csv and the figure (SVG and PDF)")->required();
    });

    BatchArgs batch;
    CLI::App* batchCmd = command("batch", "Run or calibrate every site of a site list, each into a folder of its own, with a summary; resumable, shardable for job arrays", [&](CLI::App* c) {
        c->add_option("SITES", batch.sites, "Site list CSV: site,parameters,climate,chronology,latitude,end_year (+ first_year, soil_melting, mean_rates, calibration, verification, chronology_series, climate_units); paths relative to its folder")->required();
        c->add_option("--out", batch.out, "Output folder: DIR/<site>/ per site and DIR/summary.csv")->required();
        c->add_option("--mode", batch.mode, "run or calibrate")->capture_default_str()->check(CLI::IsMember({"run", "calibrate"}));
        addSettings(c, batch.cal.run.site, {SettingGroup::Calibration});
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
        addSettings(c, im.site, {SettingGroup::ClimateReading});
    });
    CLI::App* importChronology = command("import-chronology", "Write a chronology in any form, or one built from ring widths, as year-index lines", [&](CLI::App* c) {
        c->add_option("FILE", im.file, "Tucson .crn or .rwl file, or a CSV chronology")->required();
        c->add_option("--out", im.out, "The year-index file to write (.crn): year, index and, where the file "
                      "gives it, the sample depth")->required();
        addSettings(c, im.site, {SettingGroup::ChronologyReading});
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
        if (run->parsed()) return runCommand(r, state);
        if (calibrateCmd->parsed()) return calibrateCommand(cal, state);
        if (reportCmd->parsed()) return reportCommand(rep, state);
        if (pseudoCmd->parsed()) return pseudoProxyCommand(pseudoCal, pseudo);
        if (scenarioCmd->parsed()) return scenarioCommand(sc);
        if (sensitivityCmd->parsed()) return sensitivityCommand(se);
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
