#include "api/site_request.hpp"

#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "api/parameter_names.hpp"
#include "io/chronology_sources.hpp"
#include "platform/text_checks.hpp"
#include "io/parameter_file.hpp"
#include "io/station/day_columns.hpp"
#include "io/station/station_forms.hpp"
#include "platform/number_text.hpp"
#include "platform/run_state.hpp"
#include "platform/sample_statistics.hpp"
#include "run/tuning_rules.hpp"

namespace arbolab::api {

namespace {

// The names a site's inputs given in memory go by in messages.
constexpr const char* PARAMETERS_IN_MEMORY = "(parameters in memory)";
constexpr const char* CLIMATE_IN_MEMORY = "(climate in memory)";
constexpr const char* CHRONOLOGY_IN_MEMORY = "(chronology in memory)";

// Drops the years without a value, so the years kept may have gaps: 1900, 1901 and 1902 with 0.9,
// NaN and 1.1 become 1900 and 1902. The sample depth is not filled in, as a YearlyIndex brings
// none here.
ChronologySeries seriesOf(const YearlyIndex& in) {
    if (in.year.size() != in.index.size())
        throw InputError("The chronology " + std::string(CHRONOLOGY_IN_MEMORY) + " has " + std::to_string(in.year.size()) +
                         " years and " + std::to_string(in.index.size()) + " index values");
    ChronologySeries s;
    s.name = "index";
    for (std::size_t i = 0; i < in.year.size(); ++i) {
        // Must come before the test for finite values, which a NaN would fail too; only infinities
        // are left for that test to refuse.
        if (std::isnan(in.index[i])) continue;  // a year without value, as an empty CSV cell
        if (!std::isfinite(in.index[i]))
            throw InputError("The chronology " + std::string(CHRONOLOGY_IN_MEMORY) + ": the index of " +
                             std::to_string(in.year[i]) + " is not a finite number");
        s.years.push_back(in.year[i]);
        s.index.push_back(in.index[i]);
    }
    return s;
}

}  // namespace

CalibrateFunction linkedCalibration = nullptr;
PseudoProxyFunction linkedPseudoProxy = nullptr;

std::string argumentsNamed(const std::string& text) {
    // The packages' arguments are the front door's fields; the command line
    // spells each as --field with dashes.
    static const std::vector<std::pair<std::string, std::string>> OPTIONS = [] {
        std::vector<std::pair<std::string, std::string>> out;
        for (const SettingField& f : settingFields()) {
            std::string option = std::string("--") + f.name;
            for (char& c : option)
                if (c == '_') c = '-';
            if (option != "--out") out.emplace_back(option, f.name);  // no package argument
        }
        return out;
    }();
    const auto optionChar = [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; };
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::pair<std::string, std::string>* hit = nullptr;
        if (text.compare(i, 2, "--") == 0 && (i == 0 || !optionChar(text[i - 1])))
            for (const auto& o : OPTIONS)
                if (text.compare(i, o.first.size(), o.first) == 0 &&
                    (i + o.first.size() == text.size() || !optionChar(text[i + o.first.size()])))
                    hit = &o;
        if (!hit) {
            out += text[i++];
            continue;
        }
        i += hit->first.size();
        out += hit->second;
        // A value typed after the option: a number, a quoted text, or a word
        // of the units; a word is quoted as an argument's text is.
        if (i + 1 < text.size() && text[i] == ' ') {
            std::size_t end = i + 1;
            std::string value;
            if (text[end] == '"') {
                const std::size_t close = text.find('"', end + 1);
                if (close != std::string::npos) value = text.substr(end, close + 1 - end), end = close + 1;
            } else if (digit(text[end]) || (text[end] == '-' && end + 1 < text.size() && digit(text[end + 1]))) {
                std::size_t e = end + 1;
                while (e < text.size() && (digit(text[e]) || text[e] == '.')) ++e;
                if (text[e - 1] == '.') --e;  // a full stop ends the sentence
                value = text.substr(end, e - end), end = e;
            } else {
                for (const char* word : {"metric", "standard"}) {
                    const std::string w = word;
                    if (text.compare(end, w.size(), w) == 0 && (end + w.size() == text.size() || !optionChar(text[end + w.size()])))
                        value = "\"" + w + "\"", end += w.size();
                }
            }
            if (!value.empty()) {
                out += " = " + value;
                i = end;
            }
        }
    }
    return out;
}

// Asks the system about read permission without opening the file. translatingErrors uses the
// answer to choose between FileError and InputError.
bool readableFile(const std::string& path) noexcept { return ::access(path.c_str(), R_OK) == 0; }

void applySettings(SiteSettings& s, const SettingTexts& more, std::initializer_list<SettingGroup> only) {
    for (const auto& [name, text] : more) {
        const SettingField* f = findSettingField(name);
        // The result directory is RunOutputs' to say.
        if (!f || name == "out") throw InputError("There is no setting \"" + name + "\" to give");
        if (only.size() != 0 && std::find(only.begin(), only.end(), f->group) == only.end())
            throw InputError("The setting \"" + name + "\" does not apply here");
        s.*(f->text) = text;
    }
}

SiteSettings settingsOf(const Site& site, const RunOutputs& outputs, const CalibrationOptions* c) {
    SiteSettings s;
    const auto named = [](const auto& variant, const char* inMemory) {
        const std::string* path = std::get_if<std::string>(&variant);
        return path ? *path : std::string(inMemory);
    };
    s.parameters = named(site.parameters, PARAMETERS_IN_MEMORY);
    s.climate = named(site.climate, CLIMATE_IN_MEMORY);
    s.chronology = named(site.chronology, CHRONOLOGY_IN_MEMORY);
    s.latitude = site.latitude;
    s.end_year = site.endYear;
    if (site.firstYear) s.first_year = std::to_string(*site.firstYear);
    std::vector<std::string> tuned;
    for (const auto& [key, value] : site.tuned) tuned.push_back(key + "=" + shortestRoundTrip(value));
    s.tuned = listText(tuned);
    s.soil_melting = flagText(site.soilMelting);
    s.mean_rates = flagText(site.meanRates);
    s.climate_units = site.climateUnits;
    s.climate_columns = site.climateColumns;
    s.chronology_series = site.chronologySeries;
    s.detrend = site.detrend;
    s.min_depth = std::to_string(site.minDepth);
    s.out = outputs.resultDirectory;
    s.decimalSeparator = outputs.decimalSeparator;
    applySettings(s, site.more);
    if (!c) return s;
    const auto period = [](const std::optional<std::pair<int, int>>& r) {
        return r ? std::to_string(r->first) + "-" + std::to_string(r->second) : std::string();
    };
    s.calibration = period(c->calibration);
    s.verification = c->noVerification ? std::string("none") : period(c->verification);
    s.free = listText(c->free);
    s.method = c->method;
    s.folds = std::to_string(c->folds);
    s.budget = std::to_string(c->budget);
    s.seed = std::to_string(c->seed);
    s.threads = c->threads == 0 ? std::string() : std::to_string(c->threads);  // 0: every core
    s.algorithm = c->algorithm;
    applySettings(s, c->more);
    return s;
}

SiteRunRequest requestOf(const Site& site, const RunOutputs& outputs, const CalibrationOptions* calibration) {
    SiteRunRequest r = arbolab::requestOf(settingsOf(site, outputs, calibration));
    r.calibrate = calibration != nullptr;
    r.writeFiles = outputs.writeFiles;
    if (!outputs.plots.empty()) r.outputFolders.push_back(outputs.plots);
    if (!outputs.saveParameters.empty()) r.outputFiles.push_back(outputs.saveParameters);
    if (calibration && !calibration->report.empty()) r.outputFiles.push_back(calibration->report);
    r.keepDays = outputs.daily;
    if (const NamedValues* values = std::get_if<NamedValues>(&site.parameters)) r.given.parameters = parameterSetOf(*values);
    if (const DailyClimate* d = std::get_if<DailyClimate>(&site.climate)) {
        r.given.climate = recordOfColumns({d->date, d->tmean, d->tmax, d->tmin, d->prcp}, CLIMATE_IN_MEMORY);
        r.given.climate->latitude = d->latitude;
    }
    if (const YearlyIndex* chronology = std::get_if<YearlyIndex>(&site.chronology))
        r.given.chronology = seriesOf(*chronology);
    return r;
}

SiteReport siteReportOf(const PreparedSite& s) {
    SiteReport out;
    out.climateKind = s.climateKind;
    out.chronologyKind = s.chronologyKind;
    out.station = s.record ? s.record->station : std::string();
    out.latitude = s.inputs.latitude;
    out.latitudeFromStation = s.latitudeFromStation;
    if (s.chronologyReport) out.chronology = reportLines(*s.chronologyReport);
    out.gaps = s.gaps;
    for (const std::string& w : s.warnings) out.warnings.push_back(argumentsNamed(w));
    out.climateAdjustment = argumentsNamed(s.climateAdjustment);
    return out;
}

RunResult runResultOf(const SiteRun& done, const RunState& st) {
    RunResult out;
    out.r = st.C_COEF;
    out.synchronicity = st.SYNCH;
    out.years = st.NUM;
    out.p = correlationP(st.C_COEF, st.NUM);
    for (const ChronologyAgreement& c : done.chronologies) out.chronologies.push_back({c.path, c.r, c.synch});

    // The yearly table under its file's column names, the first three named
    // for what they hold.
    const std::vector<YearRow>& rows = done.table.rows;
    const auto reals = [&](double YearRow::*m) {
        std::vector<double> v;
        for (const YearRow& row : rows) v.push_back(row.*m);
        return v;
    };
    const auto ints = [&](int YearRow::*m) {
        std::vector<int> v;
        for (const YearRow& row : rows) v.push_back(row.*m);
        return v;
    };
    out.yearly.integer("year", ints(&YearRow::year))
        .real("simulated", reals(&YearRow::model))
        .real("observed", reals(&YearRow::crn))
        .real("NMOD", reals(&YearRow::nmod))
        .real("NCRN", reals(&YearRow::ncrn))
        .integer("Tmin", ints(&YearRow::dayTmin))
        .integer("BG1", ints(&YearRow::begin))
        .integer("EG1", ints(&YearRow::end))
        .integer("BG2", ints(&YearRow::begin2))
        .integer("EG2", ints(&YearRow::end2))
        .real("Tem1", reals(&YearRow::temTmin))
        .real("Tem2", reals(&YearRow::temTbeg))
        .real("Gr", reals(&YearRow::rate));

    // The protocol's columns under its header's names ("f(pre)" as fpre).
    const ProtocolColumns& d = done.days;
    static constexpr const char* SERIES[12] = {"Tem", "Prec", "sm", "fpre", "tran", "Dep", "Gr", "Grw", "GrT", "Solar", "Cumul", "Total_temp"};
    if (!d.year.empty()) {
        out.daily.integer("year", d.year).integer("day", d.day);
        for (std::size_t c = 0; c < 12; ++c) out.daily.real(SERIES[c], d.series[c]);
        out.daily.real("Tbeg", d.Tbeg);
    }

    out.site = siteReportOf(done.site);
    out.site.firstYear = st.BEGYEAR;
    out.site.lastYear = st.ENDYEAR;
    out.resultFile = done.run.files.resultFile;
    out.protocolFile = done.run.files.protocolFile;
    out.unwrittenTable = done.run.unwrittenTable;
    return out;
}

// run() calls this before runSite, so a request that cannot be saved fails before the work is
// done. Saving also relies on it to know that the parameters are a path.
void checkSaveable(const Site& site, const RunOutputs& outputs) {
    if (!outputs.saveParameters.empty() && !std::holds_alternative<std::string>(site.parameters))
        throw InputError("Saving the parameter set needs a parameter file to take its comments from");
}

// Appends to the list of written files, so it must follow the figures step in run(), which assigns
// the whole list and would drop this entry.
void saveIfAsked(const Site& site, const RunOutputs& outputs, const RunState& state, std::vector<std::string>& written) {
    if (outputs.saveParameters.empty()) return;
    // std::get throws bad_variant_access for a set given in memory, which translatingErrors does
    // not catch; checkSaveable must have ruled that out.
    saveParameterFile(state, std::get<std::string>(site.parameters), outputs.saveParameters);
    written.push_back(outputs.saveParameters);
}

}  // namespace arbolab::api
