#include "run/site_inputs.hpp"

#include <cmath>

#include "io/station/climate_gaps.hpp"
#include "io/station/station_forms.hpp"
#include "io/calendar.hpp"
#include "io/chronology_sources.hpp"
#include "io/climate_file.hpp"
#include "io/itrdb_metadata.hpp"
#include "io/tucson_rwl.hpp"
#include "platform/errors.hpp"
#include "platform/file_io.hpp"
#include "platform/number_text.hpp"
#include "platform/text_cursor.hpp"
#include "run/stand_elevation.hpp"
#include "run/year_range.hpp"

namespace arbolab {
namespace {

std::string listNames(const std::vector<std::string>& names) {
    std::string s;
    for (std::size_t i = 0; i < names.size(); ++i) s += (i ? ", " : "") + std::to_string(i + 1) + " " + names[i];
    return s;
}

// The series `wanted` names, by number from 1 or by name.
std::size_t pickSeries(const std::vector<std::string>& names, const std::string& wanted, const std::string& file) {
    if (wanted.empty()) return 0;
    if (const std::optional<std::int32_t> n = parseIntToken(wanted); n && *n >= 1 && static_cast<std::size_t>(*n) <= names.size())
        return static_cast<std::size_t>(*n - 1);
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == wanted) return i;
    throw InputError("The chronology file \"" + file + "\" has no series \"" + wanted + "\"; it holds " +
                     std::to_string(names.size()) + ": " + listNames(names));
}

// The first year of a "year index" file, from its first line.
std::optional<int> firstYearOfYearIndex(std::string_view content) {
    TextCursor cursor(content);
    const std::optional<std::string_view> token = cursor.nextToken();
    if (!token) return std::nullopt;
    return parseIntToken(*token);
}

std::string yearFileName(const std::string& dir, const std::string& area, int year) {
    return dir + area + std::to_string(year) + ".cli";
}

// A year-index series handed over in memory, under `name`.
LoadedChronology chronologyInMemory(ChronologySeries series, const std::string& name) {
    if (series.years.empty()) throw InputError("The chronology " + name + " holds no value");
    for (std::size_t i = 1; i < series.years.size(); ++i)
        if (series.years[i] <= series.years[i - 1])
            throw InputError("The chronology " + name + ": the year " + std::to_string(series.years[i]) + " follows " +
                             std::to_string(series.years[i - 1]) + ": years must increase");
    LoadedChronology out;
    out.kind = "chronology in memory";
    out.names = {series.name};
    out.firstYear = series.years.front();
    out.series = std::move(series);
    return out;
}

}  // namespace

namespace {

// The area name a one-file record's per-year files get: its file name
// without the extension.
std::string areaOfRecord(const std::string& path) {
    std::string name = path.substr(path.find_last_of('/') + 1);
    const std::size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

}  // namespace

LoadedChronology loadChronology(const std::string& path, const SiteOptions& opt) {
    LoadedChronology out;
    const std::string content = readTextFile(path, CHRONOLOGY_TEXT);
    const ChronologyKind kind = chronologyKindOf(content, path);
    if (kind == ChronologyKind::YearIndex) {
        out.kind = "year-index chronology";
        out.yearIndex = true;
        out.names = {"index"};
        (void)pickSeries(out.names, opt.chronologySeries, path);
        out.firstYear = firstYearOfYearIndex(content);
        return out;
    }
    if (kind == ChronologyKind::TucsonRwl) {
        out.kind = "Tucson ring widths";
        const TucsonRwl read = readTucsonRwl(content, path);
        BuiltChronology built = buildChronology(read.series, opt.chronology, path);
        out.series = std::move(built.chronology);
        out.report = std::move(built.report);
        std::vector<std::string>& notes = out.report->fileNotes;
        const std::optional<ItrdbMetadata> site = itrdbMetadataBeside(path);
        if (site) {
            notes = metadataLines(*site);
            out.metadataLatitude = siteLatitude(*site);
        }
        if (const std::string note = metadataNote(path, site); !note.empty()) notes.push_back("note: " + note);
        for (const std::string& w : read.warnings) notes.push_back("warning: " + w);
        for (const std::string& n : read.notes) notes.push_back("note: " + n);
        out.names = {out.series.name};
        (void)pickSeries(out.names, opt.chronologySeries, path);
    } else {
        const bool crn = kind == ChronologyKind::TucsonCrn;
        out.kind = crn ? "Tucson chronology" : "CSV chronology";
        std::vector<ChronologySeries> all = crn ? parseTucsonCrn(content, path) : parseChronologyCsv(content, path);
        for (const ChronologySeries& s : all) out.names.push_back(s.name);
        out.series = std::move(all[pickSeries(out.names, opt.chronologySeries, path)]);
        if (out.series.years.empty())
            throw InputError("The chronology \"" + out.series.name + "\" of \"" + path + "\" holds no value");
    }
    out.firstYear = out.series.years.front();
    return out;
}

ParameterSet PreparedSite::parameterSet() const {
    return givenParameters ? *givenParameters : readParameterFile(inputs.parameters);
}

GrowthOptions PreparedSite::options(bool writeFiles) const {
    GrowthOptions o;
    o.parameters = givenParameters ? &*givenParameters : nullptr;
    o.record = record ? &*record : nullptr;
    o.chronology = chronologyText.empty() ? nullptr : &chronologyText;
    o.writeFiles = writeFiles;
    return o;
}

GrowthOptions PreparedSite::options(MissingDaysByYear& missing) const {
    GrowthOptions o = options(true);
    o.missingDays = &missing;
    return o;
}

void PreparedSite::takeGapsFromRun(const MissingDaysByYear& missing, int firstYear, int lastYear) {
    if (!record) gaps = yearFileGaps(firstYear, lastYear, missing);
}

namespace {

// Temperature falls with height by the lapse rate (the standard atmosphere's
// 6.5 °C per km, ICAO 1993), so a stand above its station is colder by the
// rate times the height between them: added to the offset P27 that every
// daily temperature gets (T = P26 T + P27). Precipitation is left as it is.
// The stand's elevation is the user's or, where none is given, the one the
// chronologies' metadata gives; the latter never stops a run: without the
// station's elevation it is only said.
void adjustForElevation(PreparedSite& site, const SiteOptions& opt, bool chronologyInMemory) {
    LapseAdjustment& lapse = site.lapse;
    lapse.lapseRate = opt.lapseRate;
    if (opt.temperatureOffset || opt.precipitationFactor) {
        ParameterSet set = site.parameterSet();
        if (opt.temperatureOffset) set.P[27] = *opt.temperatureOffset;
        if (opt.precipitationFactor) set.P[28] = *opt.precipitationFactor;
        site.givenParameters = set;
        if (opt.temperatureOffset)
            site.climateAdjustment = "temperature offset P27 " + shortestRoundTrip(set.P[27]) + " °C as tuned";
        if (opt.temperatureOffset) lapse.temperatureOffset = set.P[27], lapse.tuned = true;
    }
    // A tuned offset is the calibration's, the lapse adjustment in it already.
    if (opt.temperatureOffset) return;
    std::optional<double> station = opt.stationElevation;
    if (!station && site.record) station = site.record->elevation;
    if (station) lapse.stationElevation = station, lapse.stationFrom = opt.stationElevation ? "typed" : "record";
    std::optional<double> stand = opt.standElevation;
    if (stand) lapse.standElevation = stand, lapse.standFrom = "typed";
    std::string from;
    if (!stand) {
        if (!opt.standFromMetadata || chronologyInMemory) return;
        std::vector<std::string> chronologies{site.typed.chronology};
        chronologies.insert(chronologies.end(), opt.moreChronologies.begin(), opt.moreChronologies.end());
        const MetadataElevation m = metadataElevation(chronologies);
        if (m.metres) lapse.standElevation = m.metres, lapse.standFrom = "metadata";
        if (!m.metres) {
            if (station)
                site.climateAdjustment = "no lapse-rate adjustment: the station is at " + shortestRoundTrip(*station) + " m but " + m.why +
                                         ", so the stand's elevation is unknown and the station's temperatures are "
                                         "taken as they are (--stand-elevation M gives it; none says so)";
            return;
        }
        if (!station) {
            site.climateAdjustment = "no lapse-rate adjustment: the chronology's metadata places the stand at " + shortestRoundTrip(*m.metres) +
                                     " m, but the station's elevation is unknown (the climate file carries none): "
                                     "--station-elevation M gives it";
            return;
        }
        if (!m.warning.empty()) site.warnings.push_back(m.warning);
        stand = m.metres;
        from = " (" + m.from + ")";
    }
    if (!station)
        throw InputError("The stand's elevation is given but not the station's: the climate file carries none, so give "
                         "--station-elevation");
    if (!std::isfinite(opt.lapseRate) || std::fabs(opt.lapseRate) > 20)
        throw InputError("The lapse rate must be a number of °C per km between -20 and 20, not " + shortestRoundTrip(opt.lapseRate));
    ParameterSet set = site.parameterSet();
    const double offset = opt.lapseRate * (*stand - *station) / 1000;
    set.P[27] += offset;
    site.givenParameters = set;
    site.climateAdjusted = true;
    lapse.adjusted = true;
    lapse.offset = offset;
    lapse.temperatureOffset = set.P[27];
    site.climateAdjustment = "temperature offset P27 " + shortestRoundTrip(set.P[27]) + " °C: the stand at " +
                             shortestRoundTrip(*stand) + " m" + from + ", the station at " + shortestRoundTrip(*station) +
                             " m" + (opt.stationElevation ? "" : " (from its record)") + ", lapse rate " +
                             shortestRoundTrip(opt.lapseRate) + " °C/km";
}

// "No latitude": how to give it, and the latitude the ITRDB metadata beside
// the chronology holds where there is one (not taken unasked: the
// metadata's site may not be the climate's).
InputError noLatitude(const std::string& why, const std::string& chronology) {
    std::string text = "No latitude: " + why + ", so give the site's latitude with --latitude";
    if (const std::optional<ItrdbMetadata> m = itrdbMetadataBeside(chronology))
        if (const std::optional<double> latitude = siteLatitude(*m)) {
            const std::string typed = shortestRoundTrip(*latitude);
            text += "; the metadata beside the chronology, \"" + itrdbMetadataPath(chronology) + "\", gives " + typed +
                    " (--latitude " + typed + ")";
        }
    return InputError(text);
}

// Half a degree: farther than the rounding of any published coordinate,
// nearer than a typing slip of a digit.
constexpr double LATITUDE_MISMATCH = 0.5;

PreparedSite readSite(const RunInputs& typed, const SiteOptions& opt, InMemoryInputs given,
                      std::optional<double>& metadataLatitude) {
    PreparedSite site;
    site.typed = typed;
    site.reading = opt;
    site.inputs = typed;
    site.givenParameters = std::move(given.parameters);
    const int endYear = convertingField("Last year", [&] { return textToInt(typed.endYear); });
    // Every front end checks its years (requestOf); a caller that did not
    // must not start a loop over two billion years.
    for (const long long year : {static_cast<long long>(endYear), static_cast<long long>(opt.firstYear.value_or(endYear))})
        if (!yearOfRecord(year))
            throw InputError("The year " + std::to_string(year) + " is not within the years " + std::to_string(FIRST_YEAR) +
                             " to " + std::to_string(LAST_YEAR));

    const bool inMemory = given.chronology.has_value();
    // The chronology first: a record's default first year depends on it.
    LoadedChronology chronology = given.chronology ? chronologyInMemory(std::move(*given.chronology), typed.chronology)
                                                   : loadChronology(typed.chronology, opt);
    site.chronologyKind = chronology.kind;
    site.chronologyNames = chronology.names;
    site.chronologySeries = chronology.yearIndex ? chronology.names.front() : chronology.series.name;
    if (!chronology.series.depth.empty()) {
        site.depthYears = chronology.series.years;
        site.depth = chronology.series.depth;
    }
    site.chronologyReport = std::move(chronology.report);
    metadataLatitude = chronology.metadataLatitude;
    if (!chronology.yearIndex) site.chronologyText = yearIndexText(chronology.series);
    const std::optional<int> chronologyFirst = chronology.firstYear;

    std::optional<ClimateRecord> stationRecord =
        given.climate ? std::move(given.climate)
                      : readClimateRecordUnlessYearFile(typed.climate, {opt.climateUnits, opt.climateColumns});
    if (!stationRecord) {
        site.climateKind = "per-year climate files";
        if (opt.firstYear) {
            std::string PATHCLI, FILECLI;
            NOOF(typed.climate, PATHCLI, FILECLI);
            (void)climateFileYear(typed.climate);
            site.inputs.climate = yearFileName(PATHCLI, FILECLI.substr(0, FILECLI.size() - 4), *opt.firstYear);
        }
        if (typed.latitude.empty())
            throw noLatitude("per-year climate files carry none", typed.chronology);
        adjustForElevation(site, opt, inMemory);
        return site;
    }

    const ClimateRecord& record = site.record.emplace(std::move(*stationRecord));
    site.climateKind = record.kind;
    int firstYear = 0;
    if (opt.firstYear) {
        firstYear = *opt.firstYear;
    } else {
        // The first whole year, not before the chronology, at most 100 years
        // before the end; then the first of them the record has.
        firstYear = record.firstDay == dayNumber(record.firstYear(), 1, 1) ? record.firstYear() : record.firstYear() + 1;
        firstYear = std::max(firstYear, endYear - 99);
        if (chronologyFirst) firstYear = std::max(firstYear, *chronologyFirst);
    }
    std::string dir, file;
    NOOF(typed.climate, dir, file);  // the folder, as the per-year files' names begin
    const std::string area = areaOfRecord(typed.climate);
    std::vector<int> present;
    for (int y = firstYear; y <= endYear; ++y)
        if (record.hasYear(y)) present.push_back(y);
    if (present.empty())
        throw InputError("The climate record \"" + typed.climate + "\" covers " + std::to_string(record.firstYear()) +
                         "-" + std::to_string(record.lastYear()) + ", none of the period " + std::to_string(firstYear) +
                         "-" + std::to_string(endYear));
    if (!opt.firstYear && present.front() < endYear) firstYear = present.front();
    // The period's ends name its result files: a run does not start or end
    // on a year it skips.
    const auto missingEnd = [&](int year, const char* which, const std::string& instead) {
        const ClimateRecord::YearValues v = record.valuesOf(year);
        const std::string what = v.temperature ? "no day with a precipitation"
                                 : v.precipitation ? "no day with a usable temperature"
                                                   : "no day with values";
        return InputError("The climate record \"" + typed.climate + "\" has " + what + " in " + std::to_string(year) +
                          ", the " + which + " year of the period: " + instead + " avoids it");
    };
    if (present.front() != firstYear)
        throw missingEnd(firstYear, "first", present.front() < endYear ? "--first-year " + std::to_string(present.front())
                                                                       : "an earlier --first-year");
    if (present.back() != endYear)
        throw missingEnd(endYear, "last", "a last year of " + std::to_string(present.back()) + " (--end-year " +
                                              std::to_string(present.back()) + ")");
    site.inputs.climate = yearFileName(dir, area, firstYear);
    if (typed.latitude.empty()) {
        if (!record.latitude)
            throw noLatitude("the climate file \"" + typed.climate + "\" carries none", typed.chronology);
        if (!(*record.latitude >= -90 && *record.latitude <= 90))
            throw InputError("The climate file \"" + typed.climate + "\" gives the latitude " + shortestRoundTrip(*record.latitude) +
                             ", which is none: give the site's latitude");
        site.inputs.latitude = shortestRoundTrip(*record.latitude);
        if (site.inputs.latitude.find('.') == std::string::npos) site.inputs.latitude += ".0";
        site.latitudeFromStation = true;
    }
    site.gaps = climateGaps(record, firstYear, endYear);
    adjustForElevation(site, opt, inMemory);
    return site;
}

// The latitude as typed (a point or a comma) or as the station gave it.
std::optional<double> latitudeOf(const std::string& text) {
    for (const char separator : {'.', ','}) {
        try {
            return textToReal(text, separator);
        } catch (const ConversionError&) {
        }
    }
    return std::nullopt;
}

}  // namespace

PreparedSite prepareSite(const RunInputs& typed, const SiteOptions& opt, InMemoryInputs given) {
    std::optional<double> metadataLatitude;
    PreparedSite site = readSite(typed, opt, std::move(given), metadataLatitude);
    const std::optional<double> latitude = latitudeOf(site.inputs.latitude);
    if (metadataLatitude && latitude && std::fabs(*latitude - *metadataLatitude) > LATITUDE_MISMATCH)
        site.warnings.push_back("the latitude " + site.inputs.latitude + " is " + fixed(std::fabs(*latitude - *metadataLatitude), 0, 2) +
                                " degrees from the " + shortestRoundTrip(*metadataLatitude) + " of the ITRDB metadata beside \"" +
                                typed.chronology + "\": is it the site's?");
    return site;
}

}  // namespace arbolab
