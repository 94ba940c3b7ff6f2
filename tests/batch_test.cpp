#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/number_text.hpp"
#include "platform/errors.hpp"
#include "batch/batch.hpp"
#include "batch/slurm_script.hpp"
#include "run/sample_generator.hpp"
#include "test_support.hpp"

using namespace arbolab;
using namespace arbolab::test;
namespace fs = std::filesystem;

namespace {

struct SiteList {
    TempDir dir;
    std::string list;
    SiteList() {
        SampleOptions o;
        o.years = 12;
        writeSampleData(dir / "site", o);
        list = dir / "site/sites.csv";
        writeText(list,
                  "site,parameters,climate,chronology,latitude,end_year,soil_melting\n"
                  "a,sample.par,site1950.cli,sample.crn,55.0,1961,\n"
                  "b,truth.par,site1950.cli,sample.crn,55.0,1961,yes\n"
                  "c,sample.par,site.csv,sample.crn,,1961,\n"
                  "bad,sample.par,site1950.cli,broken.crn,55.0,1961,\n");
        writeText(dir / "site/broken.crn", "year index\n");
    }
    BatchHooks hooks() const { return {}; }  // run mode, no report: nothing to load
};

std::string withoutTimes(const std::string& summary) {
    std::string out;
    for (std::size_t p = 0, q; (q = summary.find('\n', p)) != std::string::npos; p = q + 1) {
        std::string line = summary.substr(p, q - p);
        // the seconds are the twelfth field
        std::size_t at = 0;
        for (int k = 0; k < 11; ++k) at = line.find(',', at) + 1;
        const std::size_t end = line.find(',', at);
        out += line.substr(0, at) + line.substr(end) + "\n";
    }
    return out;
}

}  // namespace

// Every site into a folder of its own; a failing site is recorded and the
// others go on; a rerun keeps what is done (the rows as written) and redoes
// what failed; shards together give the whole, and their merge names the
// failed and the missing sites.
TEST(Batch, SitesRunResumeShardAndMerge) {
    SiteList s;
    const std::vector<BatchSite> sites = readSiteList(s.list);
    ASSERT_EQ(sites.size(), 4u);
    EXPECT_TRUE(sites[1].soilMelting);
    EXPECT_EQ(sites[0].inputs.parameters, fs::path(s.dir / "site/sample.par").lexically_normal().string());

    const std::string out = s.dir / "out";
    BatchSettings settings;
    settings.jobs = 2;
    std::vector<SiteSummary> rows = runBatch(sites, out, settings, s.hooks());
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].status, "ok");
    EXPECT_EQ(rows[3].status, "failed");
    EXPECT_NE(rows[3].error.find("broken.crn"), std::string::npos) << rows[3].error;
    for (const char* site : {"a", "b", "c"}) {
        EXPECT_TRUE(fs::exists(out + "/" + site + "/parameters.par")) << site;
        EXPECT_TRUE(fs::exists(out + "/" + site + "/site 1950 - 1961.dat")) << site;
    }
    EXPECT_FALSE(fs::exists(out + "/bad"));
    for (const auto& e : fs::directory_iterator(out)) EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
    const std::string first = readText(out + "/summary.csv");
    EXPECT_EQ(first.rfind("site,status,period,n,r,", 0), 0u) << first;
    EXPECT_NE(first.find("\na,ok,1950-1961,12,"), std::string::npos) << first;  // the period and its years
    EXPECT_NE(first.find("\nbad,failed,,,"), std::string::npos) << first;

    // A rerun: the done sites keep their rows, byte for byte; the failed one is tried again.
    writeText(s.dir / "site/broken.crn", readText(s.dir / "site/sample.crn"));
    rows = runBatch(sites, out, settings, s.hooks());
    EXPECT_EQ(rows[3].status, "ok");
    const std::string second = readText(out + "/summary.csv");
    for (const char* site : {"\na,", "\nb,", "\nc,"}) {
        const std::size_t at = first.find(site);
        EXPECT_EQ(first.substr(at, first.find('\n', at + 1) - at), second.substr(second.find(site), first.find('\n', at + 1) - at));
    }

    // Three shards of the same list, merged.
    const std::string sharded = s.dir / "sharded";
    for (int k = 0; k < 3; ++k) {
        BatchSettings shard;
        shard.shard = k;
        shard.shards = 3;
        runBatch(sites, sharded, shard, s.hooks());
    }
    std::vector<std::string> missing, failed;
    mergeSummaries(sharded, missing, failed);
    EXPECT_TRUE(missing.empty());
    EXPECT_TRUE(failed.empty());
    EXPECT_EQ(withoutTimes(readText(sharded + "/summary.csv")), withoutTimes(second));
    fs::remove(sharded + "/summary-1-of-3.csv");
    mergeSummaries(sharded, missing, failed);
    EXPECT_EQ(missing, std::vector<std::string>{"b"});
}

// A latitude more than half a degree from the ITRDB metadata beside a
// site's ring widths (swit321's: 46.15 N) is in the summary, as a single
// run warns of it; a near one is not.
TEST(Batch, TheSummaryCarriesALatitudeFarFromTheMetadatas) {
    TempDir dir;
    SampleOptions o;
    o.years = 24;
    writeSampleData(dir / "site", o);
    const std::string rwl = std::string(ARBOLAB_TEST_DATA) + "/rwl/swit321.rwl";
    writeText(dir / "site/sites.csv", "site,parameters,climate,chronology,latitude,end_year\n"
                                      "far,sample.par,site1950.cli," + rwl + ",45.6,1973\n"
                                      "near,sample.par,site1950.cli," + rwl + ",46.15,1973\n");
    const std::vector<SiteSummary> rows = runBatch(readSiteList(dir / "site/sites.csv"), dir / "out", {}, {});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].status, "ok") << rows[0].error;
    ASSERT_EQ(rows[0].warnings.size(), 1u);
    EXPECT_EQ(rows[0].warnings[0].rfind("the latitude 45.6 is 0.55 degrees from the 46.15 of the ITRDB metadata beside", 0), 0u)
        << rows[0].warnings[0];
    EXPECT_TRUE(rows[1].warnings.empty());
    const std::string summary = readText(dir / "out/summary.csv");
    EXPECT_EQ(summary.substr(0, summary.find('\n')),
              "site,status,period,n,r,synchronicity,calibration_r,verification_r,RE,CE,runs,seconds,error,warnings,chronologies");
    const std::size_t far = summary.find("\nfar,ok,");
    ASSERT_NE(far, std::string::npos) << summary;
    const std::string farRow = summary.substr(far + 1, summary.find('\n', far + 1) - far - 1);
    EXPECT_NE(farRow.find(",\"the latitude 45.6 is 0.55 degrees from the 46.15 of the ITRDB metadata beside"), std::string::npos) << farRow;
    const std::size_t near = summary.find("\nnear,ok,");
    ASSERT_NE(near, std::string::npos) << summary;
    EXPECT_EQ(summary[summary.find('\n', near + 1) - 1], ',') << "no warning: the last field empty";
}

// Several chronologies in a cell, separated by ';': each one relative to the
// list's folder, each one checked there before any work.
TEST(Batch, ACellOfSeveralChronologies) {
    SiteList s;
    writeText(s.list, "site,parameters,climate,chronology,latitude,end_year\n"
                      "a,sample.par,site1950.cli,sample.crn; other one.crn,55.0,1961\n");
    writeText(s.dir / "site/other one.crn", readText(s.dir / "site/sample.crn"));
    const std::vector<BatchSite> sites = readSiteList(s.list);
    ASSERT_EQ(sites.size(), 1u);
    const SiteRunRequest r = requestOf(sites[0].settings);
    EXPECT_EQ(r.inputs.chronology, fs::path(s.dir / "site/sample.crn").lexically_normal().string());
    EXPECT_EQ(r.moreChronologies, std::vector<std::string>{fs::path(s.dir / "site/other one.crn").lexically_normal().string()});
    // Run, the summary names each chronology with its r: the same file twice
    // agrees with the run's own r.
    const std::vector<SiteSummary> rows = runBatch(sites, s.dir / "out", {}, {});
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_EQ(rows[0].status, "ok") << rows[0].error;
    const std::string r3 = fixed(rows[0].r, 0, 3);
    EXPECT_EQ(rows[0].chronologies, "sample.crn r " + r3 + "; other one.crn r " + r3);
    EXPECT_NE(readText(s.dir / "out/summary.csv").find(",sample.crn r " + r3 + "; other one.crn r " + r3 + "\n"), std::string::npos);
    fs::remove(s.dir / "site/other one.crn");
    try {
        (void)readSiteList(s.list);
        ADD_FAILURE() << "a missing second chronology was taken";
    } catch (const InputError& e) {
        EXPECT_NE(std::string(e.what()).find("line 2: the chronology file \"" +
                                             fs::path(s.dir / "site/other one.crn").lexically_normal().string() + "\" does not exist"),
                  std::string::npos) << e.what();
    }
}

// Bad site lists and shards: one clear error before any work, naming every
// line at fault.
TEST(Batch, BadSiteListsAreRefused) {
    TempDir dir;
    for (const char* file : {"p", "c", "k"}) writeText(dir / file, "");
    const struct {
        const char* name;
        const char* text;
        const char* says;
    } cases[] = {
        {"a column missing", "site,parameters,climate,chronology,latitude\n", "no column \"end_year\""},
        {"a path as a name", "site,parameters,climate,chronology,latitude,end_year\n../x,p,c,k,1,2000\n", "cannot be a folder name"},
        {"a hidden name", "site,parameters,climate,chronology,latitude,end_year\n.x,p,c,k,1,2000\n", "cannot be a folder name"},
        {"the summary's name", "site,parameters,climate,chronology,latitude,end_year\nsummary.csv,p,c,k,1,2000\n", "is the name of a file the batch writes"},
        {"the site names' file", "site,parameters,climate,chronology,latitude,end_year\nBatch-Sites.txt,p,c,k,1,2000\n", "is the name of a file the batch writes"},
        {"a shard summary's name", "site,parameters,climate,chronology,latitude,end_year\nsummary-0-of-2.csv,p,c,k,1,2000\n", "is the name of a file the batch writes"},
        {"a name twice", "site,parameters,climate,chronology,latitude,end_year\nx,p,c,k,1,2000\nx,p,c,k,1,2000\n", "listed twice"},
        {"not yes or no", "site,parameters,climate,chronology,latitude,end_year,soil_melting\nx,p,c,k,1,2000,maybe\n", "is not yes or no"},
        {"odd units", "site,parameters,climate,chronology,latitude,end_year,climate_units\nx,p,c,k,1,2000,kelvin\n", "neither metric nor standard"},
        {"an empty list", "", "is empty"},
        {"a file not there", "site,parameters,climate,chronology,latitude,end_year\nx,p,c,none.crn,1,2000\n",
         "line 2: the chronology file \"" },
        {"a calibration cell", "site,parameters,climate,chronology,latitude,end_year,calibration\nx,p,c,k,1,2000,1950 to 1970\n",
         "line 2: calibration \"1950 to 1970\" is not Y1-Y2"},
        {"a verification cell", "site,parameters,climate,chronology,latitude,end_year,verification\nx,p,c,k,1,2000,later\n",
         "line 2: verification \"later\" is neither Y1-Y2 nor none"},
        {"an end year", "site,parameters,climate,chronology,latitude,end_year\nx,p,c,k,1,soon\n", "end_year \"soon\" is not a year"},
        {"a latitude", "site,parameters,climate,chronology,latitude,end_year\nx,p,c,k,north,2000\n", "latitude \"north\" is not a number"},
        {"a first year", "site,parameters,climate,chronology,latitude,end_year,first_year\nx,p,c,k,1,2000,1950.5\n", "first_year \"1950.5\" is not a year"},
        {"climate columns", "site,parameters,climate,chronology,latitude,end_year,climate_columns\nx,p,c,k,1,2000,\"date=D,tavg=T\"\n",
         "line 2, climate_columns: --climate-columns \"date=D,tavg=T\": \"tavg\" is no column"},
        {"every fault at once",
         "site,parameters,climate,chronology,latitude,end_year,verification\nx,p,c,k,1,2000,later\ny,p,c,k,1,2000,\nz,p,c,gone,1,2000,\n",
         "has 2 faults:\n  line 2: verification \"later\" is neither Y1-Y2 nor none\n  line 4: the chronology file"},
    };
    for (const auto& c : cases) {
        writeText(dir / "sites.csv", c.text);
        try {
            (void)readSiteList(dir / "sites.csv");
            ADD_FAILURE() << c.name << ": no error";
        } catch (const InputError& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << c.name << ": " << e.what();
        }
    }
    BatchSettings wrong;
    wrong.shard = 3;
    wrong.shards = 3;
    EXPECT_THROW(runBatch({}, dir / "out", wrong, {}), InputError);
}

// A killed batch leaves its staging folders: the next run of the same shard
// removes those of its own sites, and leaves another shard's and anything
// else alone.
TEST(Batch, StaleStagingFoldersAreRemoved) {
    SiteList s;
    const std::vector<BatchSite> sites = readSiteList(s.list);
    const std::string out = s.dir / "out";
    const std::vector<std::string> stale = {".a.part123-0", ".c.part9-2"}, kept = {".b.part77-1", ".a.partial", ".notes", "a.part1-0"};
    for (const std::string& d : stale) fs::create_directories(out + "/" + d + "/inner");
    for (const std::string& d : kept) fs::create_directories(out + "/" + d);
    BatchSettings shard;  // sites 0 and 2 (a and c) of two shards
    shard.shard = 0;
    shard.shards = 2;
    (void)runBatch(sites, out, shard, s.hooks());
    for (const std::string& d : stale) EXPECT_FALSE(fs::exists(out + "/" + d)) << d;
    for (const std::string& d : kept) EXPECT_TRUE(fs::exists(out + "/" + d)) << d;
    EXPECT_TRUE(fs::exists(out + "/a/parameters.par"));
}

// The sbatch script: an array of the shards, each with its shard and its
// CPUs as threads, quoting every argument; run by bash it submits itself and
// a merge that waits for the array.
TEST(Batch, SlurmScriptRunsOneShardPerTask) {
    const std::string script = slurmScript({"/opt/arbolab-cli", "batch", "/data/it's here.csv", "--out", "/data/out"},
                                           "/opt/arbolab-cli", "/data/out", {4, 8, "02:00:00", "long"});
    for (const char* part : {"#SBATCH --array=0-3\n", "#SBATCH --cpus-per-task=8\n", "#SBATCH --time=02:00:00\n",
                             "#SBATCH --partition=long\n", "'/data/it'\\''s here.csv'", "--shard \"${SLURM_ARRAY_TASK_ID}/4\"",
                             "--threads \"${SLURM_CPUS_PER_TASK:-1}\"", "--dependency=afterany:", "batch-merge"})
        EXPECT_NE(script.find(part), std::string::npos) << part;
    EXPECT_EQ(shellQuoted("a'b"), "'a'\\''b'");
}
