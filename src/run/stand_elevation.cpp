#include "run/stand_elevation.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "io/itrdb_metadata.hpp"
#include "platform/number_text.hpp"

namespace arbolab {
namespace {

// The elevation of one chronology's metadata, or why there is none.
std::optional<double> elevationOf(const std::string& chronology, std::string& why) {
    const std::string path = itrdbMetadataPath(chronology);
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(path, ec)) {
        why = "no ITRDB metadata lies beside the chronology \"" + chronology + "\"";
        return std::nullopt;
    }
    const std::optional<ItrdbMetadata> m = itrdbMetadataBeside(chronology);
    if (!m) {
        why = "the metadata \"" + path + "\" could not be read";
        return std::nullopt;
    }
    if (!m->elevation) {
        why = "the metadata \"" + path + "\" gives no elevation (no \"Elevation_m\" line with a number)";
        return std::nullopt;
    }
    // The range the settings take: a -999 or 99999 for "unknown" is none.
    if (!(*m->elevation >= -500 && *m->elevation <= 9000)) {
        why = "the metadata \"" + path + "\" gives the elevation " + shortestRoundTrip(*m->elevation) +
              " m, which is none";
        return std::nullopt;
    }
    return m->elevation;
}

std::string fileName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

}  // namespace

MetadataElevation metadataElevation(const std::vector<std::string>& chronologies) {
    MetadataElevation out;
    std::vector<std::string> given, missing;
    std::vector<double> metres;
    std::string firstWhy;
    for (const std::string& c : chronologies) {
        std::string why;
        if (const std::optional<double> e = elevationOf(c, why)) {
            metres.push_back(*e);
            given.push_back(fileName(c) + " " + shortestRoundTrip(*e) + " m");
        } else {
            if (firstWhy.empty()) firstWhy = why;
            missing.push_back(fileName(c));
        }
    }
    if (metres.empty()) {
        out.why = chronologies.size() > 1 ? "no chronology's metadata gives an elevation (" + firstWhy + ")" : firstWhy;
        return out;
    }
    double sum = 0;
    for (const double e : metres) sum += e;
    out.metres = sum / static_cast<double>(metres.size());
    if (chronologies.size() == 1) {
        out.from = "from the chronology's metadata";
        return out;
    }
    std::string list;
    for (std::size_t i = 0; i < given.size(); ++i) list += (i ? ", " : "") + given[i];
    out.from = metres.size() == 1 ? "from the chronology's metadata: " + list
                                  : "the mean of the chronologies' metadata: " + list;
    if (!missing.empty()) {
        std::string none;
        for (std::size_t i = 0; i < missing.size(); ++i) none += (i ? ", " : "") + missing[i];
        out.from += "; none from " + none;
    }
    const auto [low, high] = std::minmax_element(metres.begin(), metres.end());
    if (*high - *low > ELEVATION_SPREAD)
        out.warning = "the chronologies' metadata place their stands " + shortestRoundTrip(*high - *low) +
                      " m apart (" + list + "): their mean, " + shortestRoundTrip(*out.metres) +
                      " m, is taken as the stand's elevation; give --stand-elevation M for another, or none for "
                      "the station's temperatures";
    return out;
}

}  // namespace arbolab
