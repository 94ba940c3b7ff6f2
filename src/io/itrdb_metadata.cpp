#include "io/itrdb_metadata.hpp"

#include <cmath>
#include <filesystem>
#include <system_error>

#include "io/csv_table.hpp"
#include "io/tucson_rwl.hpp"
#include "platform/errors.hpp"
#include "platform/file_io.hpp"
#include "platform/number_text.hpp"
#include "platform/text_cursor.hpp"

namespace arbolab {
namespace {

std::optional<double> degrees(std::string_view text) {
    text = trimmed(text);
    if (text.empty()) return std::nullopt;
    const std::optional<double> v = parseRealToken(text);
    if (!v || !std::isfinite(*v)) return std::nullopt;
    return v;
}

std::string number(double v) {
    std::string s = shortestRoundTrip(v);
    return s;
}

// "37.72 N" or "37.7-37.9 N" from the two bounds the template gives.
std::string coordinate(const std::optional<double>& a, const std::optional<double>& b, char positive, char negative) {
    const std::optional<double>& one = a ? a : b;
    if (!one) return {};
    const char hemisphere = *one < 0 ? negative : positive;
    std::string s = number(std::abs(*one));
    if (a && b && *a != *b) {
        const double lo = std::min(std::abs(*a), std::abs(*b)), hi = std::max(std::abs(*a), std::abs(*b));
        s = number(lo) + "-" + number(hi);
    }
    return s + " " + hemisphere;
}

// The template's data: tab-separated columns under an age_CE header, or
// rows of numbers (and NA). A citation's words are neither.
bool looksLikeData(std::string_view line) {
    if (line.find('\t') != std::string_view::npos || trimmed(line).starts_with("age_CE")) return true;
    TextCursor cursor(line);
    bool any = false;
    while (const std::optional<std::string_view> token = cursor.nextToken()) {
        if (*token != "NA" && !parseRealToken(*token)) return false;
        any = true;
    }
    return any;
}

}  // namespace

std::optional<ItrdbMetadata> parseItrdbMetadata(std::string_view content) {
    ItrdbMetadata m;
    bool any = false;
    TucsonLines lines(content);
    bool dataNext = false;  // "# Data:" seen
    while (std::optional<std::string_view> raw = lines.next()) {
        std::string_view line = trimmed(*raw);
        if (line.empty()) continue;
        if (line.front() != '#') {
            if (dataNext || looksLikeData(*raw)) break;  // the data begin: the description is over
            ++m.linesWithoutHash;
            continue;
        }
        line.remove_prefix(1);
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string_view key = trimmed(line.substr(0, colon));
        const std::string value(trimmed(line.substr(colon + 1)));
        if (key == "Data" && value.empty()) dataNext = true;
        std::string* text = key == "Site_Name"           ? &m.siteName
                            : key == "Location"          ? &m.location
                            : key == "Collection_Name"   ? &m.collection
                            : key == "Species_Name"      ? &m.speciesName
                            : key == "Common_Name"       ? &m.commonName
                            : key == "Tree_Species_Code" ? &m.speciesCode
                            : key == "First_Year"        ? &m.firstYear
                            : key == "Last_Year"         ? &m.lastYear
                            : key == "Time_Unit"         ? &m.timeUnit
                                                         : nullptr;
        std::optional<double>* real = key == "Northernmost_Latitude"   ? &m.north
                                      : key == "Southernmost_Latitude" ? &m.south
                                      : key == "Easternmost_Longitude" ? &m.east
                                      : key == "Westernmost_Longitude" ? &m.west
                                      : key == "Elevation_m"           ? &m.elevation
                                                                       : nullptr;
        // The first of each wins: a later section may reuse a key.
        if (text && text->empty() && !value.empty()) *text = value, any = true;
        if (real && !*real) {
            *real = degrees(value);
            any = any || real->has_value();
        }
    }
    if (!any) return std::nullopt;
    return m;
}

std::string itrdbMetadataPath(const std::string& rwlPath) {
    const std::size_t slash = rwlPath.find_last_of('/');
    const std::size_t dot = rwlPath.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == slash + 1) return {};
    return rwlPath.substr(0, dot) + "-" + rwlPath.substr(dot + 1) + "-noaa.txt";
}

std::optional<ItrdbMetadata> itrdbMetadataBeside(const std::string& rwlPath) {
    const std::string path = itrdbMetadataPath(rwlPath);
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    try {
        return parseItrdbMetadata(readTextFile(path, METADATA_TEXT));
    } catch (const ArbolabError&) {
        return std::nullopt;  // unreadable metadata takes nothing from the ring widths
    }
}

std::string metadataNote(const std::string& rwlPath, const std::optional<ItrdbMetadata>& read) {
    const std::string path = itrdbMetadataPath(rwlPath);
    std::error_code ec;
    if (!read) {
        if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return {};
        return "the metadata file \"" + path + "\" beside it gave no site, species or coordinates (none of its "
               "lines reads \"#   Key: value\" as the NOAA template's do), so the report has none";
    }
    if (read->linesWithoutHash == 0) return {};
    return "the metadata file \"" + path + "\" has " + std::to_string(read->linesWithoutHash) +
           (read->linesWithoutHash == 1 ? " line" : " lines") +
           " without \"#\" inside its description (a citation run over lines), read past";
}

std::optional<double> siteLatitude(const ItrdbMetadata& m) {
    if (m.north && m.south) return (*m.north + *m.south) / 2;
    return m.north ? m.north : m.south;
}

std::vector<std::string> metadataLines(const ItrdbMetadata& m) {
    std::vector<std::string> out;
    if (!m.siteName.empty() || !m.location.empty()) {
        std::string s = "site: " + (m.siteName.empty() ? m.location : m.siteName);
        if (!m.siteName.empty() && !m.location.empty()) s += ", " + m.location;
        if (!m.collection.empty()) s += " (" + m.collection + ")";
        out.push_back(s);
    }
    if (!m.speciesName.empty() || !m.commonName.empty() || !m.speciesCode.empty()) {
        std::string s = "species: " + (m.speciesName.empty() ? m.commonName : m.speciesName);
        std::string extra = m.speciesName.empty() ? std::string() : m.commonName;
        if (!m.speciesCode.empty()) extra += (extra.empty() ? "" : ", ") + m.speciesCode;
        if (s == "species: ") s += m.speciesCode, extra.clear();
        if (!extra.empty()) s += " (" + extra + ")";
        out.push_back(s);
    }
    const std::string lat = coordinate(m.north, m.south, 'N', 'S');
    const std::string lon = coordinate(m.east, m.west, 'E', 'W');
    if (!lat.empty() || !lon.empty() || m.elevation) {
        std::string s = "coordinates: " + lat + (lat.empty() || lon.empty() ? "" : ", ") + lon;
        if (m.elevation) s += std::string(lat.empty() && lon.empty() ? "" : ", ") + "elevation " + number(*m.elevation) + " m";
        out.push_back(s);
    }
    return out;
}

}  // namespace arbolab
