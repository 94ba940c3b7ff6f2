#include "batch/site_list.hpp"

#include <filesystem>
#include <optional>

#include "io/csv_table.hpp"
#include "platform/errors.hpp"
#include "platform/file_io.hpp"
#include "platform/number_text.hpp"

namespace arbolab {
namespace {

namespace fs = std::filesystem;

bool yes(const std::string& text, const std::string& where) {
    if (text.empty() || text == "0" || text == "no" || text == "false") return false;
    if (text == "1" || text == "yes" || text == "true") return true;
    throw InputError(where + ": \"" + text + "\" is not yes or no");
}

std::string joined(const std::string& folder, const std::string& path) {
    if (path.empty() || path.front() == '/' || folder.empty()) return path;
    return folder + "/" + path;
}

// The site's folder name must stay a plain name inside the output folder.
void checkSiteName(const std::string& name, const std::string& where) {
    if (name.empty() || name.front() == '.' || name.find_first_of("/\\") != std::string::npos ||
        name.find('\0') != std::string::npos)
        throw InputError(where + ": the site name \"" + name + "\" cannot be a folder name (no slash, not empty, not starting with a point)");
}

}  // namespace

std::vector<BatchSite> readSiteList(const std::string& path) {
    const std::string text = readWholeFile(path);
    // Absolute: the sites read alike from wherever the batch is started.
    const std::string folder = fs::absolute(path).lexically_normal().parent_path().string();
    LineReader reader(text);
    std::optional<std::string_view> first = reader.next();
    if (!first) throw InputError("The site list \"" + path + "\" is empty");
    const std::vector<std::string> header = splitCsvLine(*first, path + ", line 1");
    auto column = [&](const char* name, bool required) {
        const int c = columnOf(header, name);
        if (c < 0 && required)
            throw InputError("The site list \"" + path + "\" has no column \"" + name +
                             "\"; it needs site,parameters,climate,chronology,latitude,end_year");
        return c;
    };
    const int site = column("site", true), parameters = column("parameters", true), climate = column("climate", true),
              chronology = column("chronology", true), latitude = column("latitude", true), endYear = column("end_year", true);
    const int firstYear = column("first_year", false), soil = column("soil_melting", false), mean = column("mean_rates", false),
              cal = column("calibration", false), ver = column("verification", false),
              series = column("chronology_series", false), units = column("climate_units", false);
    std::vector<BatchSite> sites;
    while (const std::optional<std::string_view> l = reader.next()) {
        if (l->find_first_not_of(" \t") == std::string_view::npos) continue;
        const std::string where = "The site list \"" + path + "\", line " + std::to_string(reader.number());
        const std::vector<std::string> f = splitCsvLine(*l, where);
        auto field = [&](int c) { return c >= 0 && c < static_cast<int>(f.size()) ? f[static_cast<std::size_t>(c)] : std::string(); };
        BatchSite s;
        s.name = field(site);
        checkSiteName(s.name, where);
        for (const BatchSite& other : sites)
            if (other.name == s.name) throw InputError(where + ": the site \"" + s.name + "\" is listed twice");
        s.inputs = {joined(folder, field(parameters)), joined(folder, field(climate)), joined(folder, field(chronology)),
                    field(latitude), field(endYear)};
        if (!field(firstYear).empty()) {
            const std::optional<std::int32_t> y = parseIntToken(field(firstYear));
            if (!y) throw InputError(where + ": first_year \"" + field(firstYear) + "\" is not a year");
            s.options.firstYear = *y;
        }
        s.soilMelting = yes(field(soil), where + ", soil_melting");
        s.meanRates = yes(field(mean), where + ", mean_rates");
        s.calibration = field(cal);
        s.verification = field(ver);
        s.options.chronologySeries = field(series);
        const std::string u = field(units);
        if (u == "metric") s.options.climateUnits = ClimateUnits::Metric;
        else if (u == "standard") s.options.climateUnits = ClimateUnits::Standard;
        else if (!u.empty()) throw InputError(where + ": climate_units \"" + u + "\" is neither metric nor standard");
        sites.push_back(std::move(s));
    }
    return sites;
}

}  // namespace arbolab
