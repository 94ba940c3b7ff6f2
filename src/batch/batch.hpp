#pragma once
// Many sites: a site list run or calibrated site by site, each site's
// outputs in a folder of its own, written whole or not at all; a summary
// table; shards for job arrays and their merge.
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "plots/figure.hpp"
#include "batch/site_list.hpp"
#include "calibrate/calibration.hpp"

namespace arbolab {

struct BatchSettings {
    bool calibrate = false;
    SiteSettings common;              // for every site (seed, budget, threads per site, ...); a site's own cells win
    int jobs = 1;                     // sites at once
    int shard = 0, shards = 1;        // this process takes the sites whose index modulo shards is shard
    bool report = false;              // figures and report.html for each site
};

struct SiteSummary {
    std::string site, status;  // "ok" or "failed"
    int firstYear = 0, lastYear = 0, years = 0;  // of the run's table; years 0: no run
    double r = 0, synch = 0, calibrationR = 0, verificationR = 0, RE = 0, CE = 0;
    long runs = 0;
    double seconds = 0;
    std::string error;
    std::vector<std::string> warnings;  // what looked wrong but did not stop the site (a latitude far from its metadata's)
    std::string chronologies;  // with several: each one's file and r, "; " between them
    std::string writtenRow;  // a site done by an earlier run: its row as written then
};

struct BatchHooks {
    std::function<CalibrateFunction()> calibrate;  // loaded when first needed
    std::function<FigureRenderer()> renderer;      // likewise, for --report
    // Called after each site: done (skipped included), failed, of how many, seconds so far.
    std::function<void(int done, int failed, int total, double seconds)> progress;
};

// Runs this shard's sites into DIR/<site>/; a site whose folder is there is
// complete and keeps its outputs. The staging folders a killed run left for
// this shard's sites are removed first. Writes the shard's summary (DIR/summary.csv
// for a single shard, else DIR/summary-K-of-N.csv) and DIR/batch-sites.txt,
// the names of every site; returns the rows.
std::vector<SiteSummary> runBatch(const std::vector<BatchSite>& sites, const std::string& dir,
                                  const BatchSettings& settings, const BatchHooks& hooks);

// Joins the shards' summaries of DIR into DIR/summary.csv, ordered by site.
// `missing` gets the sites of DIR/batch-sites.txt that no shard reported,
// `failed` those that failed.
void mergeSummaries(const std::string& dir, std::vector<std::string>& missing, std::vector<std::string>& failed);

}  // namespace arbolab
