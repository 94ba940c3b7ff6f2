#include "api/site_request.hpp"

#include <unistd.h>

#include <cmath>

#include "api/parameter_names.hpp"
#include "io/chronology_sources.hpp"
#include "io/parameter_file.hpp"
#include "io/station/day_columns.hpp"
#include "io/station/station_forms.hpp"
#include "platform/run_state.hpp"
#include "run/tuning_rules.hpp"

namespace arbolab::api {

ClimateUnits climateUnitsOf(const std::string& text) {
    if (text.empty()) return ClimateUnits::Unstated;
    if (text == "metric") return ClimateUnits::Metric;
    if (text == "standard") return ClimateUnits::Standard;
    throw InputError("Unknown climate units \"" + text + "\": metric (°C, mm) or standard (°F, inches)");
}

namespace {

// The names a site's inputs given in memory go by in messages.
constexpr const char* PARAMETERS_IN_MEMORY = "(parameters in memory)";
constexpr const char* CLIMATE_IN_MEMORY = "(climate in memory)";
constexpr const char* CHRONOLOGY_IN_MEMORY = "(chronology in memory)";

ChronologySeries seriesOf(const YearlyIndex& in) {
    if (in.year.size() != in.index.size())
        throw InputError("The chronology " + std::string(CHRONOLOGY_IN_MEMORY) + " has " + std::to_string(in.year.size()) +
                         " years and " + std::to_string(in.index.size()) + " index values");
    ChronologySeries s;
    s.name = "index";
    for (std::size_t i = 0; i < in.year.size(); ++i) {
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

bool readableFile(const std::string& path) noexcept { return ::access(path.c_str(), R_OK) == 0; }

// The packages' detrend takes what --detrend takes, by the one reader.
Detrending detrendingOf(const std::string& text) {
    ChronologySettings s;
    setChronologySetting(s, "detrend", text);
    return s.detrending;
}

SiteRunRequest requestOf(const Site& site) {
    SiteRunRequest r;
    if (const std::string* path = std::get_if<std::string>(&site.parameters)) {
        r.inputs.parameters = *path;
    } else {
        r.inputs.parameters = PARAMETERS_IN_MEMORY;
        r.given.parameters = parameterSetOf(std::get<NamedValues>(site.parameters));
    }
    if (const std::string* path = std::get_if<std::string>(&site.climate)) {
        r.inputs.climate = *path;
    } else {
        const DailyClimate& d = std::get<DailyClimate>(site.climate);
        r.inputs.climate = CLIMATE_IN_MEMORY;
        r.given.climate = recordOfColumns({d.date, d.tmean, d.tmax, d.tmin, d.prcp}, CLIMATE_IN_MEMORY);
        r.given.climate->latitude = d.latitude;
    }
    if (const std::string* path = std::get_if<std::string>(&site.chronology)) {
        r.inputs.chronology = *path;
    } else {
        r.inputs.chronology = CHRONOLOGY_IN_MEMORY;
        r.given.chronology = seriesOf(std::get<YearlyIndex>(site.chronology));
    }
    r.inputs.latitude = site.latitude;
    r.inputs.endYear = site.endYear;
    r.options.climateUnits = climateUnitsOf(site.climateUnits);
    if (!site.climateColumns.empty()) r.options.climateColumns = parseClimateColumns(site.climateColumns);
    r.options.firstYear = site.firstYear;
    r.options.chronologySeries = site.chronologySeries;
    r.options.chronology.detrending = detrendingOf(site.detrend);
    if (site.minDepth < 1) throw InputError("The minimum sample depth must be at least 1, not " + std::to_string(site.minDepth));
    r.options.chronology.minDepth = site.minDepth;
    // As --tuned takes them: a value a trackbar stands for to 15 digits is
    // that trackbar value exactly (P18 = 0.15 is 6 x 0.025).
    for (const auto& [key, value] : site.tuned) r.settings.tuned.emplace_back(key, tunedValueOf(key, value));
    r.settings.soilMelting = site.soilMelting;
    r.settings.meanRates = site.meanRates;
    return r;
}

RunResult runResultOf(const SiteRun& done, const RunState& st) {
    RunResult out;
    out.r = st.C_COEF;
    out.synchronicity = st.SYNCH;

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

    const PreparedSite& s = done.site;
    out.site.climateKind = s.climateKind;
    out.site.chronologyKind = s.chronologyKind;
    out.site.station = s.record ? s.record->station : std::string();
    out.site.latitude = s.inputs.latitude;
    out.site.latitudeFromStation = s.latitudeFromStation;
    out.site.firstYear = st.BEGYEAR;
    out.site.lastYear = st.ENDYEAR;
    if (s.chronologyReport) out.site.chronology = reportLines(*s.chronologyReport);
    out.site.gaps = s.gaps;
    out.resultFile = done.run.files.resultFile;
    out.protocolFile = done.run.files.protocolFile;
    out.unwrittenTable = done.run.unwrittenTable;
    return out;
}

void checkSaveable(const Site& site, const RunOutputs& outputs) {
    if (!outputs.saveParameters.empty() && !std::holds_alternative<std::string>(site.parameters))
        throw InputError("Saving the parameter set needs a parameter file to take its comments from");
}

void saveIfAsked(const Site& site, const RunOutputs& outputs, const RunState& state, std::vector<std::string>& written) {
    if (outputs.saveParameters.empty()) return;
    saveParameterFile(state, std::get<std::string>(site.parameters), outputs.saveParameters);
    written.push_back(outputs.saveParameters);
}

}  // namespace arbolab::api
