#pragma once
// Many sites: a site list run or calibrated site by site, each site's
// outputs in a folder of its own, written whole or not at all; a summary
// table; shards for job arrays and their merge; the sbatch script.
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "plots/figure.hpp"
#include "calibrate/calibration.hpp"
#include "run/site_inputs.hpp"

namespace arbolab {

struct BatchSite {
    std::string name;
    RunInputs inputs;  // paths made relative to the list's folder
    SiteOptions options;
    bool soilMelting = false, meanRates = false;
    std::string calibration, verification;  // as typed: "Y1-Y2", "none" or empty for the defaults
};

// The site list: a CSV with the columns site, parameters, climate,
// chronology, latitude and end_year, and optionally first_year,
// soil_melting, mean_rates, calibration, verification, chronology_series
// and climate_units. InputError naming the line for anything else, for a
// site name that cannot be a folder name, and for a name used twice.
std::vector<BatchSite> readSiteList(const std::string& path);

struct BatchSettings {
    bool calibrate = false;
    CalibrationSettings calibration;  // seed, budget, free keys, threads (per site), algorithm
    int jobs = 1;                     // sites at once
    int shard = 0, shards = 1;        // this process takes the sites whose index modulo shards is shard
    bool report = false;              // figures and report.html for each site
};

struct SiteSummary {
    std::string site, status;  // "ok" or "failed"
    double r = 0, synch = 0, calibrationR = 0, verificationR = 0, RE = 0, CE = 0;
    long runs = 0;
    double seconds = 0;
    std::string error;
    std::string writtenRow;  // a site done by an earlier run: its row as written then
};

struct BatchHooks {
    std::function<CalibrateFunction()> calibrate;  // loaded when first needed
    std::function<FigureRenderer()> renderer;      // likewise, for --report
    // Called after each site: done (skipped included), failed, of how many, seconds so far.
    std::function<void(int done, int failed, int total, double seconds)> progress;
};

// Runs this shard's sites into DIR/<site>/; a site whose folder is there is
// complete and keeps its outputs. Writes the shard's summary (DIR/summary.csv
// for a single shard, else DIR/summary-K-of-N.csv) and DIR/batch-sites.txt,
// the names of every site; returns the rows.
std::vector<SiteSummary> runBatch(const std::vector<BatchSite>& sites, const std::string& dir,
                                  const BatchSettings& settings, const BatchHooks& hooks);

// Joins the shards' summaries of DIR into DIR/summary.csv, ordered by site.
// `missing` gets the sites of DIR/batch-sites.txt that no shard reported,
// `failed` those that failed.
void mergeSummaries(const std::string& dir, std::vector<std::string>& missing, std::vector<std::string>& failed);

// An sbatch script for a job array of `shards` tasks, each running
// `command` (the batch command line, quoted) with --shard and --threads set
// from Slurm's variables, and, run by bash outside Slurm, submitting itself
// and a merge job that waits for the array.
struct SlurmOptions {
    int shards = 1;
    int cpusPerTask = 1;
    std::string time;  // sbatch --time; empty: the partition's default
    std::string partition;
};
std::string slurmScript(const std::vector<std::string>& command, const std::string& program, const std::string& dir,
                        const SlurmOptions& options);

// `text` quoted for a POSIX shell.
std::string shellQuoted(const std::string& text);

}  // namespace arbolab
