#include "batch/batch.hpp"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "io/csv_table.hpp"
#include "io/parameter_file.hpp"
#include "platform/errors.hpp"
#include "platform/text_checks.hpp"
#include "platform/file_io.hpp"
#include "platform/number_text.hpp"
#include "platform/output_lock.hpp"
#include "report/report.hpp"
#include "calibrate/site_run.hpp"

namespace arbolab {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// period: the first and last year of the run's table; n: its years, over
// which r and synchronicity are taken; warnings: those of its inputs, "; "
// between them, as a single run prints them; chronologies: with more than
// one, each one's file and r over the run's years (and its calibration and
// verification r where the site was calibrated), "; " between them.
constexpr const char* SUMMARY_HEADER =
    "site,status,period,n,r,synchronicity,calibration_r,verification_r,RE,CE,runs,seconds,error,warnings,chronologies";
constexpr const char* SITE_SUMMARY = "site-summary.csv";

std::string csvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string out = "\"";
    for (const char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c == '\r' || c == '\n' ? ' ' : c);
    return out + "\"";
}

std::string numberField(double v, int decimals) { return std::isnan(v) ? std::string() : fixed(v, 0, decimals); }

std::string rowOf(const SiteSummary& s, bool calibrated) {
    const bool ran = s.years > 0;
    std::string row = csvField(s.site) + "," + s.status + "," +
                      (ran ? std::to_string(s.firstYear) + "-" + std::to_string(s.lastYear) + "," + std::to_string(s.years) : ",") +
                      "," + numberField(s.r, 6) + "," + numberField(s.synch, 1) + ",";
    if (calibrated && s.status == "ok")
        row += numberField(s.calibrationR, 6) + "," + numberField(s.verificationR, 6) + "," + numberField(s.RE, 6) + "," +
               numberField(s.CE, 6) + "," + std::to_string(s.runs);
    else
        row += ",,,,";
    std::string warnings;
    for (const std::string& w : s.warnings) warnings += (warnings.empty() ? "" : "; ") + w;
    return row + "," + fixed(s.seconds, 0, 2) + "," + csvField(s.error) + "," + csvField(warnings) + "," +
           csvField(s.chronologies);
}

std::string fileNameOf(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// Each chronology's figures, for a site fitted to several; a series is
// named where the file has a choice ("index" is a year-index file's one).
std::string chronologiesField(const SiteRun& done) {
    if (done.chronologies.size() < 2) return {};
    std::string out;
    for (std::size_t k = 0; k < done.chronologies.size(); ++k) {
        const ChronologyAgreement& c = done.chronologies[k];
        out += (out.empty() ? "" : "; ") + fileNameOf(c.path) + (c.series.empty() || c.series == "index" ? "" : " " + c.series) + " r " +
               (std::isnan(c.r) ? std::string("undefined") : fixed(c.r, 0, 3));
        if (done.calibration && k < done.calibration->chronologies.size()) {
            const ChronologyFit& f = done.calibration->chronologies[k];
            out += " (calibration " + fixed(f.calibrationR, 0, 3) +
                   (std::isnan(f.verificationR) ? std::string() : ", verification " + fixed(f.verificationR, 0, 3)) + ")";
        }
    }
    return out;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    LineReader reader(text);
    while (const std::optional<std::string_view> l = reader.next())
        if (!l->empty()) out.emplace_back(*l);
    return out;
}

class SiteRunner {
public:
    SiteRunner(std::string dir, const BatchSettings& settings, CalibrateFunction calibrate, FigureRenderer render)
        : dir_(std::move(dir)), settings_(settings), calibrate_(calibrate), render_(render) {}

    SiteSummary run(const BatchSite& s, std::size_t index) {
        const std::string final = dir_ + "/" + s.name;
        // A site done keeps the time its own summary holds, so the batch table
        // and a rerun's table read alike.
        if (std::optional<SiteSummary> done = completed(final)) return *done;
        const auto started = Clock::now();
        SiteSummary sum;
        sum.site = s.name;
        sum.status = "failed";
        sum.r = sum.synch = sum.calibrationR = sum.verificationR = sum.RE = sum.CE = std::nan("");
        const std::string staging = dir_ + "/." + s.name + ".part" + std::to_string(::getpid()) + "-" + std::to_string(index);
        std::error_code ec;
        fs::remove_all(staging, ec);
        try {
            if (!createDirectories(staging)) throw InputOutputError("Cannot create folder \"" + staging + "\"");
            produce(s, staging, sum);
            sum.status = "ok";
            sum.seconds = std::chrono::duration<double>(Clock::now() - started).count();
            writeFileAtomically(staging + "/" + SITE_SUMMARY, std::string(SUMMARY_HEADER) + "\n" + rowOf(sum, settings_.calibrate) + "\n");
            fs::rename(staging, final, ec);
            if (ec) throw InputOutputError("Cannot put the outputs of site \"" + s.name + "\" in place: " + ec.message());
        } catch (const std::exception& e) {
            sum.status = "failed";
            sum.error = e.what();
            fs::remove_all(staging, ec);
            sum.seconds = std::chrono::duration<double>(Clock::now() - started).count();
        }
        return sum;
    }

private:
    // A folder with its summary is a site done before: its row as written.
    std::optional<SiteSummary> completed(const std::string& folder) const {
        std::string text;
        if (!readFileIfPresent(folder + "/" + SITE_SUMMARY, text)) return std::nullopt;
        const std::vector<std::string> rows = lines(text);
        if (rows.size() != 2) return std::nullopt;
        const std::vector<std::string> fields = splitCsvLine(rows[1], folder + "/" + SITE_SUMMARY);
        if (fields.size() < 2) return std::nullopt;
        SiteSummary s;
        s.site = fields[0];
        s.status = fields[1];
        s.writtenRow = rows[1];
        return s;
    }

    void produce(const BatchSite& s, const std::string& staging, SiteSummary& sum) {
        RunState st;
        st.DECIMAL_SEPARATOR = '.';
        SiteRunRequest request = requestOf(overlaid(settings_.common, s.settings));
        request.calibrate = settings_.calibrate;
        request.resultDirectory = staging;
        request.keepTexts = settings_.report;
        const CalibrationSettings& cs = request.settings;
        const SiteRun done = runSite(request, st, calibrate_);
        const PreparedSite& site = done.site;
        sum.warnings = site.warnings;
        const RunOutcome& run = done.run;
        const std::optional<CalibrationResult>& calibration = done.calibration;
        if (!run.unwrittenTable.empty()) throw ResultFileError(run.unwrittenTable);
        saveParameterFile(st, s.inputs.parameters, staging + "/parameters.par");
        if (calibration) writeFileAtomically(staging + "/calibration.json", calibrationJson(*calibration, site, cs));
        if (calibration && !calibration->predictive.years.empty())
            writeFileAtomically(posteriorIndexPath(staging + "/calibration.json"), posteriorIndexCsv(calibration->predictive));
        if (settings_.report) {
            ReportInputs in = reportInputsOf(site, run.files, st, calibration ? &*calibration : nullptr);
            // The page names the files where they will stand.
            const std::string final = dir_ + "/" + s.name;
            for (std::string* path : {&in.tablePath, &in.protocolPath})
                if (path->rfind(staging, 0) == 0) *path = final + path->substr(staging.size());
            std::lock_guard lock(renderMutex_);  // one figure drawn at a time: Qt's fonts are shared
            writeReport(staging + "/report", in, render_);
        }
        sum.r = st.C_COEF;
        sum.synch = st.SYNCH;
        sum.firstYear = st.YEARS_ARRAY[1];
        sum.lastYear = st.YEARS_ARRAY[st.NUM];
        sum.years = st.NUM;
        sum.chronologies = chronologiesField(done);
        if (calibration) {
            sum.calibrationR = calibration->best.calibration.r;
            sum.verificationR = calibration->best.verification.r;
            sum.RE = calibration->best.RE;
            sum.CE = calibration->best.CE;
            sum.runs = calibration->runs;
        }
    }

    std::string dir_;
    const BatchSettings& settings_;
    CalibrateFunction calibrate_;
    FigureRenderer render_;
    std::mutex renderMutex_;
};

std::string rowText(const SiteSummary& s, bool calibrated) {
    return s.writtenRow.empty() ? rowOf(s, calibrated) : s.writtenRow;
}

// The summary table, rows ordered by site.
std::string summaryText(std::vector<SiteSummary> rows, bool calibrated) {
    std::sort(rows.begin(), rows.end(), [](const SiteSummary& a, const SiteSummary& b) { return a.site < b.site; });
    std::string text = std::string(SUMMARY_HEADER) + "\n";
    for (const SiteSummary& s : rows) text += rowText(s, calibrated) + "\n";
    return text;
}

// The staging folders ".<site>.part<pid>-<n>" a killed batch left for the
// sites of `mine`. A folder of another shard's site is left alone: that
// shard may be at work on it now, on another node.
void removeStaleStaging(const std::string& dir, const std::vector<BatchSite>& sites, const std::vector<std::size_t>& mine) {
    std::set<std::string> names;
    for (const std::size_t i : mine) names.insert(sites[i].name);
    std::error_code ec;
    std::vector<fs::path> stale;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        // ".<site>.part" then digits, a dash and digits, to the end.
        const std::size_t part = name.rfind(".part");
        if (name.size() < 2 || name.front() != '.' || part == std::string::npos || part == 0) continue;
        const std::string tail = name.substr(part + 5);
        const std::size_t dash = tail.find('-');
        const auto digits = [](const std::string& t) { return !t.empty() && t.find_first_not_of("0123456789") == std::string::npos; };
        if (dash == std::string::npos || !digits(tail.substr(0, dash)) || !digits(tail.substr(dash + 1))) continue;
        if (names.count(name.substr(1, part - 1))) stale.push_back(entry.path());
    }
    for (const fs::path& p : stale) fs::remove_all(p, ec);
}

}  // namespace

std::vector<SiteSummary> runBatch(const std::vector<BatchSite>& sites, const std::string& dir, const BatchSettings& settings,
                                  const BatchHooks& hooks) {
    if (settings.shards < 1 || settings.shard < 0 || settings.shard >= settings.shards)
        throw InputError("The shard " + std::to_string(settings.shard) + "/" + std::to_string(settings.shards) +
                         " does not exist: K/N needs 0 <= K < N");
    checkWritableFolder(dir);  // the cause, before any site runs
    if (!createDirectories(dir)) throw InputOutputError("Cannot create folder \"" + dir + "\"");
    // Two batches into one folder would take each other's sites for done or
    // failed: the second is refused. The shards of one batch share the
    // folder, each shard alone in its part.
    const bool sharded = settings.shards > 1;
    OutputLock folderLock(dir, OutputLock::Mode::Refuse,
                          sharded ? OutputLock::Kind::Shared : OutputLock::Kind::Exclusive);
    std::optional<OutputLock> shardLock;
    if (sharded)
        shardLock.emplace(dir, OutputLock::Mode::Refuse, OutputLock::Kind::Exclusive,
                          std::string(OUTPUT_LOCK_NAME) + "-" + std::to_string(settings.shard) + "-of-" +
                              std::to_string(settings.shards));
    std::string names;
    for (const BatchSite& s : sites) names += s.name + "\n";
    writeFileAtomically(dir + "/batch-sites.txt", names);

    std::vector<std::size_t> mine;
    for (std::size_t i = 0; i < sites.size(); ++i)
        if (static_cast<int>(i % static_cast<std::size_t>(settings.shards)) == settings.shard) mine.push_back(i);
    removeStaleStaging(dir, sites, mine);
    const CalibrateFunction calibrate = settings.calibrate ? hooks.calibrate() : nullptr;
    const FigureRenderer render = settings.report ? hooks.renderer() : nullptr;
    SiteRunner runner(dir, settings, calibrate, render);

    std::vector<SiteSummary> rows(mine.size());
    std::atomic<std::size_t> next{0};
    std::mutex progressMutex;
    int done = 0, failed = 0;
    const auto started = Clock::now();
    auto work = [&] {
        for (std::size_t k; (k = next.fetch_add(1)) < mine.size();) {
            rows[k] = runner.run(sites[mine[k]], mine[k]);
            std::lock_guard lock(progressMutex);
            ++done;
            failed += rows[k].status != "ok";
            if (hooks.progress)
                hooks.progress(done, failed, static_cast<int>(mine.size()), std::chrono::duration<double>(Clock::now() - started).count());
        }
    };
    std::vector<std::thread> workers;
    for (int j = 1; j < std::max(1, settings.jobs); ++j) workers.emplace_back(work);
    work();
    for (std::thread& t : workers) t.join();

    const std::string name = settings.shards == 1 ? std::string("summary.csv")
                                                  : "summary-" + std::to_string(settings.shard) + "-of-" + std::to_string(settings.shards) + ".csv";
    writeFileAtomically(dir + "/" + name, summaryText(rows, settings.calibrate));
    return rows;
}

void mergeSummaries(const std::string& dir, std::vector<std::string>& missing, std::vector<std::string>& failed) {
    // After every shard: the merge waits for any still writing.
    OutputLock lock(dir, OutputLock::Mode::Wait);
    std::map<std::string, std::string> rows;  // by site
    std::error_code ec;
    bool any = false;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("summary-", 0) != 0 || name.size() < 12 || name.substr(name.size() - 4) != ".csv") continue;
        any = true;
        const std::vector<std::string> text = lines(readWholeFile(entry.path().string()));
        for (std::size_t i = 1; i < text.size(); ++i) {
            const std::vector<std::string> fields = splitCsvLine(text[i], entry.path().string());
            if (fields.size() >= 2) rows[fields[0]] = text[i];
        }
    }
    if (ec) throw InputOutputError("Cannot read folder \"" + dir + "\": " + ec.message());
    if (!any) throw InputError("No shard summaries (summary-K-of-N.csv) in \"" + dir + "\"");
    std::string out = std::string(SUMMARY_HEADER) + "\n";
    for (const auto& [site, row] : rows) {
        out += row + "\n";
        if (splitCsvLine(row, dir)[1] != "ok") failed.push_back(site);
    }
    writeFileAtomically(dir + "/summary.csv", out);
    std::string listed;
    if (readFileIfPresent(dir + "/batch-sites.txt", listed))
        for (const std::string& site : lines(listed))
            if (!rows.count(site)) missing.push_back(site);
}

}  // namespace arbolab
