#include "calibrate/site_settings.hpp"

#include <cctype>
#include <charconv>
#include <cmath>
#include <thread>
#include <type_traits>
#include <climits>

#include "calibrate/climate_bars.hpp"
#include "io/station/station_csv.hpp"
#include "platform/number_text.hpp"
#include "run/parameter_table.hpp"
#include "run/tunables.hpp"
#include "run/tuning_rules.hpp"

namespace arbolab {
namespace {

// A value as a message shows it: at most 80 characters, control bytes escaped.
std::string shown(const std::string& value) {
    static constexpr std::size_t MOST = 80;
    std::string out;
    for (std::size_t i = 0; i < value.size() && i < MOST; ++i) {
        const unsigned char c = static_cast<unsigned char>(value[i]);
        if (c < 0x20 || c == 0x7f) {
            static constexpr char HEX[] = "0123456789abcdef";
            out += "\\x";
            out += HEX[c >> 4];
            out += HEX[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    if (value.size() > MOST) out += "... (" + std::to_string(value.size()) + " characters)";
    return out;
}

bool blank(char c) { return c == ' ' || c == '\t'; }

std::string trimmedText(const std::string& text) {
    std::size_t a = 0, b = text.size();
    while (a < b && blank(text[a])) ++a;
    while (b > a && blank(text[b - 1])) --b;
    return text.substr(a, b - a);
}

bool flagOf(const std::string& field, const std::string& text) {
    const std::string t = trimmedText(text);
    if (t.empty() || t == "0" || t == "no" || t == "false") return false;
    if (t == "1" || t == "yes" || t == "true") return true;
    throw SettingError::refused(field, text, "is not yes or no");
}

// A whole number in [low, high], as typed; nothing for an empty text. A
// text of digits outside the range (a negative seed among them) is refused
// as out of range, any other text as not of the form.
template <class T>
std::optional<T> wholeOf(const std::string& field, const std::string& text, T low, T high, const char* what) {
    const std::string t = trimmedText(text);
    if (t.empty()) return std::nullopt;
    const std::size_t sign = t.front() == '+' || t.front() == '-' ? 1 : 0;
    if (t.size() == sign || t.find_first_not_of("0123456789", sign) != std::string::npos)
        throw SettingError::refused(field, text, std::string("is not ") + what);
    if (std::is_unsigned_v<T> && t.front() == '-' && t.find_first_not_of('0', 1) != std::string::npos)
        throw SettingError::outside(field, text, std::string("is not ") + what);
    T v{};
    const char* begin = t.data() + (t.front() == '+' || (std::is_unsigned_v<T> && t.front() == '-') ? 1 : 0);
    const std::errc ec = std::from_chars(begin, t.data() + t.size(), v).ec;
    if (ec != std::errc{} || v < low || v > high) throw SettingError::outside(field, text, std::string("is not ") + what);
    return v;
}

// A real number in [low, high], as typed with a point; nothing for an empty text.
std::optional<double> realOf(const std::string& field, const std::string& text, double low, double high, const char* what) {
    const std::string t = trimmedText(text);
    if (t.empty()) return std::nullopt;
    const std::optional<double> v = parseRealToken(t);
    if (!v) throw SettingError::refused(field, text, "is not a number");
    if (!(*v >= low && *v <= high)) throw SettingError::outside(field, text, std::string("is not ") + what);
    return v;
}

}  // namespace

SettingError SettingError::refused(const std::string& field, const std::string& value, const std::string& problem) {
    return SettingError(field, " \"" + shown(value) + "\" " + problem, true, true);
}

SettingError SettingError::outside(const std::string& field, const std::string& value, const std::string& problem) {
    return SettingError(field, " \"" + shown(value) + "\" " + problem, true, false);
}

SettingError SettingError::said(const std::string& field, const std::string& sentence, bool usage) {
    return SettingError(field, ": " + sentence, false, usage);
}

std::vector<std::string> listItems(const std::string& text) {
    std::vector<std::string> out;
    std::string item;
    for (const char c : text + ' ') {
        if (blank(c) || c == ',' || c == '\n' || c == '\r') {
            if (!item.empty()) out.push_back(item);
            item.clear();
        } else {
            item += c;
        }
    }
    return out;
}

std::vector<std::string> pathItems(const std::string& text) {
    std::vector<std::string> out;
    std::size_t from = 0;
    for (;;) {
        const std::size_t to = text.find(';', from);
        const std::string item = trimmedText(text.substr(from, to == std::string::npos ? std::string::npos : to - from));
        if (!item.empty()) out.push_back(item);
        if (to == std::string::npos) return out;
        from = to + 1;
    }
}

std::string pathsText(const std::vector<std::string>& paths) {
    std::string out;
    for (const std::string& p : paths) out += (out.empty() ? "" : ";") + p;
    return out;
}

std::string listText(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& i : items) out += (out.empty() ? "" : " ") + i;
    return out;
}

std::optional<YearRange> periodOf(const std::string& field, const std::string& text) {
    const std::string t = trimmedText(text);
    if (t.empty()) return std::nullopt;
    const std::optional<YearRange> r = parseYearRange(t);
    if (!r) throw SettingError::refused(field, text, field == "verification" ? "is neither Y1-Y2 nor none" : "is not Y1-Y2");
    if (!yearOfRecord(r->first) || !yearOfRecord(r->last))
        throw SettingError::outside(field, text, "is not within the years " + std::to_string(FIRST_YEAR) + " to " +
                                                     std::to_string(LAST_YEAR));
    if (r->first > r->last) throw SettingError::outside(field, text, "runs backwards: Y1 must not come after Y2");
    return r;
}

ClimateUnits climateUnitsOf(const std::string& text) {
    const std::string t = trimmedText(text);
    if (t.empty()) return ClimateUnits::Unstated;
    if (t == "metric") return ClimateUnits::Metric;
    if (t == "standard") return ClimateUnits::Standard;
    throw SettingError::said("climate_units", "Unknown climate units \"" + shown(text) +
                                                  "\", neither metric nor standard: metric is °C and mm, standard °F and inches");
}

// A chronology setting read by the core's one reader of them; `field` with
// dashes is its key there.
void chronologySettingOf(const char* field, const std::string& text, ChronologySettings& into) {
    const std::string t = trimmedText(text);
    if (t.empty()) return;
    std::string key = field;
    for (char& c : key)
        if (c == '_') c = '-';
    try {
        setChronologySetting(into, key, t);
    } catch (const InputOutputError&) {
        throw;
    } catch (const InputError& e) {
        throw SettingError::said(field, e.what());
    }
}

// The help of a chronology setting, from the core's table.
const char* chronologyHelp(const char* key) {
    static std::vector<std::string> texts(chronologySettingKeys().size());
    const std::vector<ChronologySettingHelp>& keys = chronologySettingKeys();
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (keys[i].key == key) {
            if (texts[i].empty()) texts[i] = "Ring-width chronology (" + keys[i].values + "): " + keys[i].meaning;
            return texts[i].c_str();
        }
    return "";
}

std::vector<std::pair<std::string, double>> tunedValuesOf(const std::string& text) {
    std::vector<std::pair<std::string, double>> out;
    for (const std::string& item : listItems(text)) {
        const std::size_t eq = item.find('=');
        const std::string key = eq == std::string::npos ? std::string() : item.substr(0, eq);
        if (eq == std::string::npos)
            throw SettingError::said("tuned", "expected KEY=VALUE with KEY one of " + tunableKeys() + ", got \"" + shown(item) + "\"");
        if (isClimateKey(key)) {
            // The climate's entries as a calibration fitted them.
            const std::optional<double> v = parseRealToken(item.substr(eq + 1));
            const bool offset = key == TEMPERATURE_OFFSET_KEY;
            if (!v) throw SettingError::said("tuned", "\"" + shown(item.substr(eq + 1)) + "\" is not a number");
            if (offset ? !(std::fabs(*v) <= 50) : !(*v >= 0 && *v <= 10))
                throw SettingError::said("tuned", shown(item) + (offset ? " is outside -50 to 50 °C, the temperature offset's span"
                                                                        : " is outside 0 to 10, the precipitation factor's span"),
                                         false);
            out.emplace_back(key, *v);
            continue;
        }
        if (!findTunable(key))  // the sentence the run has always given for a key that is none
            throw SettingError::said("tuned", "Unknown parameter key \"" + shown(key) + "\"; the keys are " + tunableKeys());
        const std::optional<double> v = parseRealToken(item.substr(eq + 1));
        if (!v) throw SettingError::said("tuned", "\"" + shown(item.substr(eq + 1)) + "\" is not a number");
        const double value = tunedValueOf(key, *v);
        const ParameterDescription& d = describeParameter(key);
        if (!(value >= d.low && value <= d.high)) {
            std::string name = d.name;
            if (!name.empty()) name[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
            throw SettingError::said("tuned", shown(item) + " is outside the span of " + key + ", the " + name + ": " +
                                                  shortestRoundTrip(d.low) + " to " + shortestRoundTrip(d.high) +
                                                  (d.unit == "1" ? std::string() : " " + std::string(d.unit)),
                                     false);
        }
        out.emplace_back(key, value);
    }
    return out;
}

ClimateColumns climateColumnsOf(const std::string& text) {
    try {
        return parseClimateColumns(text);
    } catch (const InputError& e) {
        throw SettingError::said("climate_columns", e.what());
    }
}

std::optional<int> yearOf(const std::string& field, const std::string& text) {
    static const std::string YEARS = "a year from " + std::to_string(FIRST_YEAR) + " to " + std::to_string(LAST_YEAR);
    return wholeOf<int>(field, text, FIRST_YEAR, LAST_YEAR, YEARS.c_str());
}

namespace {

using Request = SiteRunRequest;
// Far beyond any calibration (150000 by default), and a product with the
// shares that cannot overflow.
constexpr long MOST_RUNS = 1000000000;
using S = SiteSettings;

// The rows: how each setting is read into the request.
const std::vector<SettingField> FIELDS = {
    {"parameters", &S::parameters, SettingGroup::Inputs, SettingKind::Path, true, "Model parameter file (.par)",
     [](const S&, const std::string& t, Request& r) { r.inputs.parameters = t; }},
    {"climate", &S::climate, SettingGroup::Inputs, SettingKind::Path, true,
     "Climate: the per-year file of the first year (site1990.cli; later years are found by name), "
     "or one station record for all years (GHCN-Daily .dly, station CSV or by-year CSV, NOAA CDO daily CSV, "
     "or a CSV of date, prcp and tmean or tmax and tmin, or of date, variable and value, or of the columns "
     "--climate-columns names)",
     [](const S&, const std::string& t, Request& r) { r.inputs.climate = t; }},
    {"chronology", &S::chronology, SettingGroup::Inputs, SettingKind::Paths, true,
     "Chronology: year-index lines, a Tucson .crn chronology, a CSV of year and index columns, "
     "or Tucson .rwl ring widths (a chronology is built from them). Given more than once (in a site list or "
     "a package: paths separated by ';'), one parameter set is fitted to every chronology and each one's r is shown",
     [](const S&, const std::string& t, Request& r) {
         // One path as typed is taken whole, as it always was; a ';' makes a list.
         if (t.find(';') == std::string::npos) {
             r.inputs.chronology = t;
             return;
         }
         std::vector<std::string> paths = pathItems(t);
         if (paths.empty()) throw SettingError::refused("chronology", t, "names no file");
         r.inputs.chronology = paths.front();
         r.moreChronologies.assign(paths.begin() + 1, paths.end());
         r.options.moreChronologies = r.moreChronologies;
     }},
    {"latitude", &S::latitude, SettingGroup::Inputs, SettingKind::Text, false,
     "Site latitude in degrees, north positive, as typed in the window; default: the station file's latitude, "
     "where it carries one",
     [](const S& s, const std::string& t, Request& r) {
         if (!trimmedText(t).empty()) {
             double degrees = 0;
             try {
                 // A point is read as a point under any locale, as the run reads it.
                 degrees = textToReal(t, t.find('.') != std::string::npos ? '.' : s.decimalSeparator);
             } catch (const ConversionError&) {
                 throw SettingError::refused("latitude", t, "is not a number");
             }
             if (!(degrees >= -90 && degrees <= 90))
                 throw SettingError::outside("latitude", t, "is not a latitude: degrees from -90 (south) to 90 (north)");
         }
         r.inputs.latitude = t;
     }},
    {"end_year", &S::end_year, SettingGroup::Inputs, SettingKind::Text, true, "Last year to calculate",
     [](const S&, const std::string& t, Request& r) {
         if (!yearOf("end_year", t)) throw SettingError::refused("end_year", t, "is not a year");
         r.inputs.endYear = t;
     }},
    {"first_year", &S::first_year, SettingGroup::Inputs, SettingKind::Text, false,
     "First year of the period; default: the climate file's year, or for a station record its "
     "first whole year (not before the chronology, at most 100 years before --end-year)",
     [](const S&, const std::string& t, Request& r) { r.options.firstYear = yearOf("first_year", t); }},
    {"climate_units", &S::climate_units, SettingGroup::ClimateReading, SettingKind::Text, false,
     "Units of a CSV climate record: metric (°C, mm; the default, but a NOAA Climate Data Online CSV needs it "
     "said) or standard (°F, inches)",
     [](const S&, const std::string& t, Request& r) { r.options.climateUnits = climateUnitsOf(t); }},
    {"climate_columns", &S::climate_columns, SettingGroup::ClimateReading, SettingKind::Text, false,
     "The columns of a CSV climate record, by their header names: date=NAME,tmax=NAME,tmin=NAME,tmean=NAME,prcp=NAME "
     "(year=NAME,month=NAME,day=NAME instead of date; any of them; the others are found by these names); for one row "
     "per date and variable, variable=NAME,value=NAME, and tmax=TEXT etc. then name the variables' texts",
     [](const S&, const std::string& t, Request& r) { r.options.climateColumns = climateColumnsOf(t); }},
    {"chronology_series", &S::chronology_series, SettingGroup::ChronologyReading, SettingKind::Text, false,
     "Which chronology of a file that holds several: its number from 1 or its name (default: the first)",
     [](const S&, const std::string& t, Request& r) { r.options.chronologySeries = trimmedText(t); }},
    {"detrend", &S::detrend, SettingGroup::ChronologyReading, SettingKind::Text, false, chronologyHelp("detrend"),
     [](const S&, const std::string& t, Request& r) { chronologySettingOf("detrend", t, r.options.chronology); }},
    {"min_depth", &S::min_depth, SettingGroup::ChronologyReading, SettingKind::Text, false,
     "Years of a ring-width chronology with fewer series are left out (default: 3)",
     [](const S&, const std::string& t, Request& r) {
         if (const std::optional<int> d = wholeOf<int>("min_depth", t, 1, 100000, "a number of series from 1 to 100000"))
             r.options.chronology.minDepth = *d;
     }},
    {"chronology_type", &S::chronology_type, SettingGroup::ChronologyReading, SettingKind::Text, false, chronologyHelp("chronology-type"),
     [](const S&, const std::string& t, Request& r) { chronologySettingOf("chronology_type", t, r.options.chronology); }},
    {"spline_nyrs", &S::spline_nyrs, SettingGroup::ChronologyReading, SettingKind::Text, false, chronologyHelp("spline-nyrs"),
     [](const S&, const std::string& t, Request& r) { chronologySettingOf("spline_nyrs", t, r.options.chronology); }},
    {"rbar", &S::rbar, SettingGroup::ChronologyReading, SettingKind::Text, false, chronologyHelp("rbar"),
     [](const S&, const std::string& t, Request& r) { chronologySettingOf("rbar", t, r.options.chronology); }},
    {"eps_n", &S::eps_n, SettingGroup::ChronologyReading, SettingKind::Text, false, chronologyHelp("eps-n"),
     [](const S&, const std::string& t, Request& r) { chronologySettingOf("eps_n", t, r.options.chronology); }},
    {"tree_ids", &S::tree_ids, SettingGroup::ChronologyReading, SettingKind::Text, false, chronologyHelp("tree-ids"),
     [](const S&, const std::string& t, Request& r) { chronologySettingOf("tree_ids", t, r.options.chronology); }},
    {"zero_rings", &S::zero_rings, SettingGroup::ChronologyReading, SettingKind::Text, false, chronologyHelp("zero-rings"),
     [](const S&, const std::string& t, Request& r) { chronologySettingOf("zero_rings", t, r.options.chronology); }},
    {"pith_offsets", &S::pith_offsets, SettingGroup::ChronologyReading, SettingKind::Text, false, chronologyHelp("pith-offsets"),
     [](const S&, const std::string& t, Request& r) { chronologySettingOf("pith_offsets", t, r.options.chronology); }},
    {"soil_melting", &S::soil_melting, SettingGroup::Run, SettingKind::Flag, false,
     "Simulate soil thawing (the \"Soil Melting\" box)",
     [](const S&, const std::string& t, Request& r) { r.settings.soilMelting = flagOf("soil_melting", t); }},
    {"mean_rates", &S::mean_rates, SettingGroup::Run, SettingKind::Flag, false,
     "Normalise by the stored mean growth P24 (the \"Mean of total integral growth rates\" box)",
     [](const S&, const std::string& t, Request& r) { r.settings.meanRates = flagOf("mean_rates", t); }},
    {"tuned", &S::tuned, SettingGroup::Run, SettingKind::List, false,
     "KEY=VALUE: a tuned parameter value, as a trackbar sets it (KEY: see the parameters below; also P27 and P28, the "
     "climate's offset and factor, as a calibration fitted them); repeatable",
     [](const S&, const std::string& t, Request& r) {
         r.settings.tuned.clear();
         for (auto& [key, value] : tunedValuesOf(t)) {
             if (key == TEMPERATURE_OFFSET_KEY) r.options.temperatureOffset = value;
             else if (key == PRECIPITATION_FACTOR_KEY) r.options.precipitationFactor = value;
             else r.settings.tuned.emplace_back(std::move(key), value);
         }
     }},
    {"stand_elevation", &S::stand_elevation, SettingGroup::Run, SettingKind::Text, false,
     "The stand's elevation in metres: the station's temperatures moved by the lapse rate over the height between "
     "them (into the temperature offset P27). Default: the elevation the ITRDB metadata beside the chronology gives "
     "(FILE-rwl-noaa.txt; the mean of several chronologies'), where the station's is known; none: no adjustment",
     [](const S&, const std::string& t, Request& r) {
         // "none": the station's temperatures as they are, the metadata's elevation not taken.
         if (trimmedText(t) == "none") {
             r.options.standElevation.reset();
             r.options.standFromMetadata = false;
             return;
         }
         r.options.standElevation = realOf("stand_elevation", t, -500, 9000, "an elevation from -500 to 9000 m, or none");
     }},
    {"station_elevation", &S::station_elevation, SettingGroup::Run, SettingKind::Text, false,
     "The station's elevation in metres (default: its record's ELEVATION, where it carries one)",
     [](const S&, const std::string& t, Request& r) {
         r.options.stationElevation = realOf("station_elevation", t, -500, 9000, "an elevation from -500 to 9000 m");
     }},
    {"lapse_rate", &S::lapse_rate, SettingGroup::Run, SettingKind::Text, false,
     "°C per km of height, with --stand-elevation (default: -6.5)",
     [](const S&, const std::string& t, Request& r) {
         if (const std::optional<double> v = realOf("lapse_rate", t, -20, 20, "a lapse rate from -20 to 20 °C per km"))
             r.options.lapseRate = *v;
     }},
    {"calibration", &S::calibration, SettingGroup::Calibration, SettingKind::Text, false,
     "Y1-Y2: the years fitted on (default: the earlier half of the period)",
     [](const S&, const std::string& t, Request& r) { r.settings.calibration = periodOf("calibration", t); }},
    {"verification", &S::verification, SettingGroup::Calibration, SettingKind::Text, false,
     "Y3-Y4: the years that judge the fit, or none to fit on every year (default: the later half)",
     [](const S&, const std::string& t, Request& r) {
         r.settings.noVerification = trimmedText(t) == "none";
         r.settings.verification = r.settings.noVerification ? std::nullopt : periodOf("verification", t);
     }},
    {"free", &S::free, SettingGroup::Calibration, SettingKind::List, false,
     "KEY,...: the parameters to fit (the keys of the parameters below; default all 21 but the soil-thaw ones "
     "without --soil-melting), and the climate's temperature offset P27 and precipitation factor P28, fitted only "
     "where named; the others stay at the file's value or --tuned",
     [](const S&, const std::string& t, Request& r) { r.settings.freeKeys = listItems(t); }},
    {"method", &S::method, SettingGroup::Calibration, SettingKind::Text, false,
     "How to fit: sparse (the default: moves only the parameters the data ask for), shrunk (every parameter, each "
     "kept near its start), forward (one parameter at a time), full (every parameter, no restraint), start (no fit: "
     "the starting set's figures), posterior (of a posterior over the parameters the sparse fit moved, sampled by DREAM(ZS), its R-hat checked, the draw nearest its predictive mean)",
     [](const S&, const std::string& t, Request& r) { r.settings.method = trimmedText(t); }},
    {"folds", &S::folds, SettingGroup::Calibration, SettingKind::Text, false,
     "Contiguous folds of the cross-validation over the calibration years that gives the expected verification r; "
     "0: none (default: 5)",
     [](const S&, const std::string& t, Request& r) {
         if (const std::optional<int> f = wholeOf<int>("folds", t, 0, LAST_YEAR, "a number of folds from 0 to 9999"))
             r.settings.folds = *f;
     }},
    {"budget", &S::budget, SettingGroup::Calibration, SettingKind::Text, false,
     "Model runs the whole calibration may make: each fit (the calibration and each fold) 8 %, the ranges the rest (default: 150000)",
     [](const S&, const std::string& t, Request& r) {
         if (const std::optional<long> b = wholeOf<long>("budget", t, 1, MOST_RUNS, "a number of runs from 1 to 1000000000"))
             r.settings.budget = *b;
     }},
    {"seed", &S::seed, SettingGroup::Calibration, SettingKind::Text, false,
     "Seed of the search; the same seed gives the same result (default: 1)",
     [](const S&, const std::string& t, Request& r) {
         if (const std::optional<unsigned long long> v =
                 wholeOf<unsigned long long>("seed", t, 0, ULLONG_MAX, "a whole number from 0 to 18446744073709551615"))
             r.settings.seed = *v;
     }},
    {"threads", &S::threads, SettingGroup::Calibration, SettingKind::Text, false, "Threads (default: every core)",
     [](const S&, const std::string& t, Request& r) {
         if (const std::optional<int> n = wholeOf<int>("threads", t, 1, 1024, "a number of threads from 1 to 1024")) {
             r.settings.threads = *n;
             const unsigned cores = std::thread::hardware_concurrency();
             if (cores > 0 && static_cast<unsigned>(*n) > 4 * cores)
                 r.notes.push_back(std::to_string(*n) + " threads on " + std::to_string(cores) +
                                   " cores: more than four threads a core only share it, and each takes memory");
         }
     }},
    {"algorithm", &S::algorithm, SettingGroup::Calibration, SettingKind::Text, false,
     "Optimiser: gaco (extended ant colony; the default), ihs (improved harmony search), sga (genetic), "
     "de (differential evolution)",
     [](const S&, const std::string& t, Request& r) {
         if (!trimmedText(t).empty()) r.settings.algorithm = trimmedText(t);
     }},
    {"decision", &S::decision, SettingGroup::Calibration, SettingKind::Text, false,
     "Between the starting set and the fit: cv (the fit only where its cross-validated r beats the start's; the "
     "default), significant (only where it beats it significantly, one-sided at 5 %: fewer fits below the start, "
     "fewer gains) or none (the fit)",
     [](const S&, const std::string& t, Request& r) {
         const std::string d = trimmedText(t);
         if (d.empty()) return;
         if (d != "cv" && d != "significant" && d != "none")
             throw SettingError::refused("decision", t, "is not cv, significant or none");
         r.settings.decision = d;
     }},
    {"prior_width", &S::prior_width, SettingGroup::Calibration, SettingKind::Text, false,
     "With --method posterior: the prior's deviation about the start, in spans of each trackbar (0: uniform over "
     "the trackbar; default: 0.1)",
     [](const S&, const std::string& t, Request& r) {
         if (const std::optional<double> w = realOf("prior_width", t, 0, 100, "a width from 0 to 100 spans"))
             r.settings.priorWidth = *w;
     }},
    {"out", &S::out, SettingGroup::Output, SettingKind::Path, false,
     "Folder for the yearly result table and the daily protocol (default: \"<parameter file without .par> result\" "
     "beside the parameter file)",
     [](const S&, const std::string& t, Request& r) { r.resultDirectory = t; }},
};

}  // namespace

const std::vector<SettingField>& settingFields() { return FIELDS; }

const SettingField* findSettingField(const std::string& name) noexcept {
    for (const SettingField& f : FIELDS)
        if (name == f.name) return &f;
    return nullptr;
}

SiteRunRequest requestOf(const SiteSettings& settings) {
    SiteRunRequest r;
    for (const SettingField& f : FIELDS) f.read(settings, settings.*f.text, r);
    return r;
}

SiteOptions readingOf(const SiteSettings& settings) {
    SiteRunRequest r;
    for (const SettingField& f : FIELDS)
        if (f.group == SettingGroup::ClimateReading || f.group == SettingGroup::ChronologyReading ||
            f.text == &SiteSettings::first_year)
            f.read(settings, settings.*f.text, r);
    return r.options;
}

namespace {

// The fields of the groups read into a request, each checked as it is read.
SiteRunRequest readGroups(const SiteSettings& settings, std::initializer_list<SettingGroup> groups) {
    SiteRunRequest r;
    for (const SettingField& f : FIELDS)
        for (const SettingGroup g : groups)
            if (f.group == g) f.read(settings, settings.*f.text, r);
    return r;
}

}  // namespace

void checkSettings(const SiteSettings& settings, std::initializer_list<SettingGroup> groups) { (void)readGroups(settings, groups); }

CalibrationSettings calibrationOf(const SiteSettings& settings) { return readGroups(settings, {SettingGroup::Calibration}).settings; }

SiteSettings overlaid(SiteSettings base, const SiteSettings& over) {
    for (const SettingField& f : FIELDS)
        if (!(over.*f.text).empty()) base.*f.text = over.*f.text;
    return base;
}

}  // namespace arbolab
