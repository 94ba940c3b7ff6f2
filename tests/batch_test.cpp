#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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
                  "bad,sample.par,site1950.cli,none.crn,55.0,1961,\n");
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
    EXPECT_NE(rows[3].error.find("none.crn"), std::string::npos);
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
    writeText(s.dir / "site/none.crn", readText(s.dir / "site/sample.crn"));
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

// Bad site lists and shards: one clear error before any work.
TEST(Batch, BadSiteListsAreRefused) {
    TempDir dir;
    const struct {
        const char* name;
        const char* text;
        const char* says;
    } cases[] = {
        {"a column missing", "site,parameters,climate,chronology,latitude\n", "no column \"end_year\""},
        {"a path as a name", "site,parameters,climate,chronology,latitude,end_year\n../x,p,c,k,1,2000\n", "cannot be a folder name"},
        {"a hidden name", "site,parameters,climate,chronology,latitude,end_year\n.x,p,c,k,1,2000\n", "cannot be a folder name"},
        {"a name twice", "site,parameters,climate,chronology,latitude,end_year\nx,p,c,k,1,2000\nx,p,c,k,1,2000\n", "listed twice"},
        {"not yes or no", "site,parameters,climate,chronology,latitude,end_year,soil_melting\nx,p,c,k,1,2000,maybe\n", "is not yes or no"},
        {"odd units", "site,parameters,climate,chronology,latitude,end_year,climate_units\nx,p,c,k,1,2000,kelvin\n", "neither metric nor standard"},
        {"an empty list", "", "is empty"},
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
