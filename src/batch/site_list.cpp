#include "batch/site_list.hpp"

#include <filesystem>
#include <optional>

#include "io/csv_table.hpp"
#include "platform/errors.hpp"
#include "platform/text_checks.hpp"
#include "platform/file_io.hpp"
#include "platform/number_text.hpp"
#include "run/year_range.hpp"

namespace arbolab {
namespace {

namespace fs = std::filesystem;

bool yes(const std::string& text, const std::string& where) {
    if (text.empty() || text == "0" || text == "no" || text == "false") return false;
    if (text == "1" || text == "yes" || text == "true") return true;
    throw InputError(where + ": " + quotedValue(text) + " is not yes or no");
}

std::string joined(const std::string& folder, const std::string& path) {
    if (path.empty() || path.front() == '/' || folder.empty()) return path;
    return folder + "/" + path;
}

// The site's folder name must stay a plain name inside the output folder.
void checkSiteName(const std::string& name, const std::string& where) {
    if (name.empty() || name.front() == '.' || name.find_first_of("/\\") != std::string::npos ||
        name.find('\0') != std::string::npos)
        throw InputError(where + ": the site name " + quotedValue(name) + " cannot be a folder name (no slash, not empty, not starting with a point)");
    // The files the batch writes beside the sites' folders, the summaries of
    // any shards among them (their case aside, for file systems that ignore it).
    std::string lower;
    for (const char c : name) lower += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    const bool shardSummary = lower.rfind("summary-", 0) == 0 && lower.size() > 12 && lower.substr(lower.size() - 4) == ".csv";
    if (lower == "summary.csv" || lower == "batch-sites.txt" || shardSummary)
        throw InputError(where + ": the site name " + quotedValue(name) + " is the name of a file the batch writes "
                         "(summary.csv, summary-K-of-N.csv, batch-sites.txt); name the site otherwise");
}

// What can be known of a site without reading its files: they are there,
// the last year and the latitude are numbers.
void checkSite(const BatchSite& s, const std::string& where) {
    const std::pair<const char*, const std::string*> files[] = {
        {"parameters", &s.inputs.parameters}, {"climate", &s.inputs.climate}, {"chronology", &s.inputs.chronology}};
    for (const auto& [column, file] : files) {
        std::error_code ec;
        if (file->empty()) throw InputError(where + ": no " + std::string(column) + " file");
        if (!fs::is_regular_file(*file, ec) && !fs::is_fifo(*file, ec))
            throw InputError(where + ": the " + std::string(column) + " file \"" + *file + "\" does not exist");
    }
    if (!parseIntToken(s.inputs.endYear)) throw InputError(where + ": end_year " + quotedValue(s.inputs.endYear) + " is not a year");
    if (!s.inputs.latitude.empty() && !parseRealToken(s.inputs.latitude))
        throw InputError(where + ": latitude " + quotedValue(s.inputs.latitude) + " is not a number");
}

}  // namespace

std::vector<BatchSite> readSiteList(const std::string& path) {
    const std::string text = readTextFile(path, SITE_LIST_TEXT);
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
              series = column("chronology_series", false), units = column("climate_units", false),
              columns = column("climate_columns", false);
    std::vector<BatchSite> sites;
    // Every line is checked before any site runs, and every fault is told
    // at once: a cell found wrong hours into a cluster job costs the job.
    std::vector<std::string> faults;
    while (const std::optional<std::string_view> l = reader.next()) {
        if (l->find_first_not_of(" \t") == std::string_view::npos) continue;
        const std::string where = "line " + std::to_string(reader.number());
        try {
            const std::vector<std::string> f = splitCsvLine(*l, where);
            auto field = [&](int c) { return c >= 0 && c < static_cast<int>(f.size()) ? f[static_cast<std::size_t>(c)] : std::string(); };
            BatchSite s;
            s.name = field(site);
            checkSiteName(s.name, where);
            for (const BatchSite& other : sites)
                if (other.name == s.name) throw InputError(where + ": the site \"" + s.name + "\" is listed twice");
            s.inputs = {joined(folder, field(parameters)), joined(folder, field(climate)), joined(folder, field(chronology)),
                        field(latitude), field(endYear)};
            checkSite(s, where);
            if (!field(firstYear).empty()) {
                const std::optional<std::int32_t> y = parseIntToken(field(firstYear));
                if (!y) throw InputError(where + ": first_year " + quotedValue(field(firstYear)) + " is not a year");
                s.options.firstYear = *y;
            }
            s.soilMelting = yes(field(soil), where + ", soil_melting");
            s.meanRates = yes(field(mean), where + ", mean_rates");
            s.calibration = field(cal);
            s.verification = field(ver);
            if (!s.calibration.empty() && !parseYearRange(s.calibration))
                throw InputError(where + ": calibration " + quotedValue(s.calibration) + " is not Y1-Y2");
            if (!s.verification.empty() && s.verification != "none" && !parseYearRange(s.verification))
                throw InputError(where + ": verification " + quotedValue(s.verification) + " is neither Y1-Y2 nor none");
            s.options.chronologySeries = field(series);
            const std::string u = field(units);
            if (u == "metric") s.options.climateUnits = ClimateUnits::Metric;
            else if (u == "standard") s.options.climateUnits = ClimateUnits::Standard;
            else if (!u.empty()) throw InputError(where + ": climate_units " + quotedValue(u) + " is neither metric nor standard");
            try {
                s.options.climateColumns = parseClimateColumns(field(columns));
            } catch (const InputError& e) {
                throw InputError(where + ", climate_columns: " + e.what());
            }
            sites.push_back(std::move(s));
        } catch (const InputError& e) {
            faults.push_back(e.what());
        }
    }
    if (faults.size() == 1) throw InputError("The site list \"" + path + "\", " + faults.front());
    if (!faults.empty()) {
        std::string said = "The site list \"" + path + "\" has " + std::to_string(faults.size()) + " faults:";
        for (std::size_t i = 0; i < faults.size() && i < 20; ++i) said += "\n  " + faults[i];
        if (faults.size() > 20) said += "\n  and " + std::to_string(faults.size() - 20) + " more";
        throw InputError(said);
    }
    return sites;
}

}  // namespace arbolab
