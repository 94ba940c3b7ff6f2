#include "batch/site_list.hpp"

#include <filesystem>
#include <optional>

#include "io/csv_table.hpp"
#include "platform/errors.hpp"
#include "platform/text_checks.hpp"
#include "platform/file_io.hpp"
#include "platform/number_text.hpp"

namespace arbolab {
namespace {

namespace fs = std::filesystem;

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

// The site's files are there: a path wrong is told before any work.
void checkFiles(const BatchSite& s, const std::string& where) {
    const std::pair<const char*, const std::string*> files[] = {
        {"parameters", &s.inputs.parameters}, {"climate", &s.inputs.climate}, {"chronology", &s.inputs.chronology}};
    for (const auto& [column, file] : files) {
        std::error_code ec;
        if (file->empty()) throw InputError(where + ": no " + std::string(column) + " file");
        if (!fs::is_regular_file(*file, ec) && !fs::is_fifo(*file, ec))
            throw InputError(where + ": the " + std::string(column) + " file \"" + *file + "\" does not exist");
    }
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
    const int site = column("site", true);
    for (const char* name : {"parameters", "climate", "chronology", "latitude", "end_year"}) (void)column(name, true);
    // Every setting of a site may have its column; the folder is the batch's.
    std::vector<std::pair<const SettingField*, int>> cells;
    for (const SettingField& f : settingFields())
        if (f.group != SettingGroup::Output) cells.emplace_back(&f, column(f.name, false));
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
            for (const auto& [setting, c] : cells)
                s.settings.*setting->text = setting->kind == SettingKind::Path ? joined(folder, field(c)) : field(c);
            const SiteRunRequest request = requestOf(s.settings);
            s.inputs = request.inputs;
            s.options = request.options;
            s.soilMelting = request.settings.soilMelting;
            s.meanRates = request.settings.meanRates;
            checkFiles(s, where);
            sites.push_back(std::move(s));
        } catch (const SettingError& e) {
            // `line 2: end_year "soon" is not a year`, `line 2, climate_columns: ...`
            faults.push_back(where + (e.namesValue() ? ": " : ", ") + e.sentence(e.field()));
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
