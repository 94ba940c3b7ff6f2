// Outputs that cannot be written are refused before any work with their
// real cause, through arbolab-cli, the facade and the batch; a fit whose
// saving fails on a full disk still prints its table and the tuned line;
// a latitude far from the ITRDB metadata's is warned of.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "api/arbolab.hpp"
#include "batch/batch.hpp"
#include "platform/errors.hpp"
#include "run/sample_generator.hpp"
#include "test_support.hpp"

using namespace arbolab;
using namespace arbolab::test;
namespace fs = std::filesystem;

namespace {

// A small tmpfs mounted for the test and unmounted after it; empty where
// this machine does not let the test mount one.
class Mount {
public:
    Mount(const std::string& at, const char* options) : at_(at) {
        fs::create_directories(at);
        mounted_ = ::mount("tmpfs", at.c_str(), "tmpfs", 0, options) == 0;
    }
    void readOnly() { mounted_ = mounted_ && ::mount("tmpfs", at_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k") == 0; }
    ~Mount() {
        if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }

private:
    std::string at_;
    bool mounted_ = false;
};

std::string quoted(const std::string& s) { return "'" + s + "'"; }

struct Ran {
    int exit;
    std::string out, err;
    double seconds;
};

Ran cli(const TempDir& dir, const std::string& arguments) {
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system((std::string(ARBOLAB_CLI) + " " + arguments + " >" + quoted(dir / "stdout") + " 2>" +
                                    quoted(dir / "stderr")).c_str());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readText(dir / "stdout"), readText(dir / "stderr"), seconds};
}

struct Sample {
    TempDir dir;
    Sample() {
        SampleOptions o;
        o.years = 24;  // 1950-1973: a calibration half of 12 years
        writeSampleData(dir.path(), o);
    }
    std::string site(const std::string& chronology = "") const {
        return "--parameters " + quoted(dir / "sample.par") + " --climate " + quoted(dir / "site1950.cli") + " --chronology " +
               quoted(chronology.empty() ? dir / "sample.crn" : chronology) + " --end-year 1973";
    }
    api::Site facadeSite() const {
        api::Site s;
        s.parameters = dir / "sample.par";
        s.climate = dir / "site1950.cli";
        s.chronology = dir / "sample.crn";
        s.endYear = "1973";
        s.latitude = "55.0";
        return s;
    }
};

}  // namespace

TEST(OutputChecks, UnwritableOutputsAreRefusedBeforeAnyWorkWithTheirCause) {
    const Sample s;
    Mount ro(s.dir / "ro", "size=64k");
    if (ro.mounted()) writeText(s.dir / "ro/sample.par", readText(s.dir / "sample.par"));
    ro.readOnly();
    if (!ro.mounted()) GTEST_SKIP() << "no read-only tmpfs can be mounted here (needs root): the check is untested";
    writeText(s.dir / "in-the-way", "");
    const std::string RO = s.dir / "ro", WAY = s.dir / "in-the-way";
    const char* const READ_ONLY = "Read-only file system";
    const char* const A_FILE = "is a file, not a folder";
    const std::string run = "run " + s.site() + " --latitude 55.0", calibrate = "calibrate " + s.site() + " --latitude 55.0 --folds 0";
    const struct {
        const char* what;
        std::string arguments;
        const char* cause;
    } cases[] = {
        {"run --out, read-only", run + " --out " + quoted(RO + "/out"), READ_ONLY},
        {"run --out under a file", run + " --out " + quoted(WAY + "/out"), A_FILE},
        {"the result folder beside a read-only parameter file", "run --parameters " + quoted(RO + "/sample.par") +
                                                                  " --climate " + quoted(s.dir / "site1950.cli") +
                                                                  " --chronology " + quoted(s.dir / "sample.crn") +
                                                                  " --latitude 55.0 --end-year 1973", READ_ONLY},
        {"run --save-parameters", run + " --save-parameters " + quoted(RO + "/x.par"), READ_ONLY},
        {"run --save-parameters, a folder", run + " --save-parameters " + quoted(s.dir.path()), "it is a folder"},
        {"run --plots", run + " --plots " + quoted(RO + "/figures"), READ_ONLY},
        {"calibrate --save-parameters", calibrate + " --save-parameters " + quoted(RO + "/best.par"), READ_ONLY},
        {"calibrate --report", calibrate + " --report " + quoted(RO + "/c.json"), READ_ONLY},
        {"calibrate --out", calibrate + " --out " + quoted(RO), READ_ONLY},
        {"report --out", "report " + s.site() + " --latitude 55.0 --calibrate --folds 0 --out " + quoted(RO + "/report"), READ_ONLY},
        {"batch --out", "batch " + quoted(s.dir / "sites.csv") + " --out " + quoted(RO + "/batch"), READ_ONLY},
    };
    writeText(s.dir / "sites.csv", "site,parameters,climate,chronology,latitude,end_year\na,sample.par,site1950.cli,sample.crn,55.0,1973\n");
    for (const auto& c : cases) {
        const Ran r = cli(s.dir, c.arguments);
        EXPECT_EQ(r.exit, 1) << c.what << ": " << r.err;
        EXPECT_NE(r.err.find(c.cause), std::string::npos) << c.what << ": " << r.err;
        EXPECT_TRUE(r.out.empty()) << c.what << ": " << r.out;  // nothing run, nothing written
        EXPECT_LT(r.seconds, 2.0) << c.what << ": the fit ran first";
    }
    EXPECT_FALSE(fs::exists(s.dir / "sample result")) << "a refused run made its folder";

    // The facade: the same checks, before the run or the fit.
    const struct {
        const char* what;
        api::RunOutputs outputs;
        std::string report;
    } facadeCases[] = {
        {"result folder", {true, RO + "/out", true, "", "", '.'}, ""},
        {"saved set", {false, "", true, "", RO + "/x.par", '.'}, ""},
        {"figures", {false, "", true, RO + "/figures", "", '.'}, ""},
        {"report", {false, "", true, "", "", '.'}, RO + "/c.json"},
    };
    for (const auto& c : facadeCases) {
        api::CalibrationOptions o;
        o.budget = 10;
        o.folds = 0;
        o.report = c.report;
        try {
            if (c.report.empty()) (void)api::run(s.facadeSite(), c.outputs);
            else (void)api::calibrate(s.facadeSite(), o, c.outputs);
            ADD_FAILURE() << c.what << ": no error";
        } catch (const api::FileError& e) {
            EXPECT_NE(std::string(e.what()).find(READ_ONLY), std::string::npos) << c.what << ": " << e.what();
        }
    }
}

// A full disk at the end of a fit: the probe (an empty file) passes, the
// saving fails. The table and the tuned line are printed all the same, the
// JSON that fits is written, and the error says where the set is.
TEST(OutputChecks, AFitWhoseSavingFailsKeepsItsSet) {
    const Sample s;
    Mount full(s.dir / "full", "size=8k");
    if (!full.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here (needs root): the full disk is untested";
    writeText(s.dir / "full/filler", std::string(8192, 'x'));
    const Ran r = cli(s.dir, "calibrate " + s.site() + " --latitude 55.0 --folds 0 --budget 20 --free P1 --save-parameters " +
                                 quoted(s.dir / "full/best.par") + " --report " + quoted(s.dir / "calibration.json"));
    EXPECT_EQ(r.exit, 1) << r.err;
    EXPECT_NE(r.out.find("\ntuned: P1="), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(s.dir / "calibration.json"), std::string::npos) << r.out;
    EXPECT_TRUE(fs::exists(s.dir / "calibration.json"));
    EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("the best set is the \"tuned:\" line above"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(s.dir / "full/best.par"));
}

// Half a degree from the latitude of the ITRDB metadata beside ring widths
// is a warning, said before the work; nearer is not. swit321's metadata
// gives 46.15 N.
TEST(OutputChecks, ALatitudeFarFromTheMetadatasIsWarnedOf) {
    const Sample s;
    const std::string rwl = std::string(ARBOLAB_TEST_DATA) + "/rwl/swit321.rwl";
    const struct {
        const char* latitude;
        bool warned;
    } cases[] = {{"46.15", false}, {"45.7", false}, {"45.6", true}, {"-46.15", true}, {"46,8", true}};
    for (const auto& c : cases) {
        const bool comma = std::string(c.latitude).find(',') != std::string::npos;
        if (!comma) {  // the command line reads its locale's separator, a point here
            const Ran r = cli(s.dir, "run " + s.site(rwl) + " --latitude " + quoted(c.latitude));
            EXPECT_EQ(r.exit, 0) << c.latitude << ": " << r.err;
            const bool warned = r.err.find("warning: the latitude " + std::string(c.latitude) + " is ") != std::string::npos &&
                                r.err.find("of the ITRDB metadata beside") != std::string::npos;
            EXPECT_EQ(warned, c.warned) << c.latitude << ": " << r.err;
        }
        api::Site site = s.facadeSite();
        site.chronology = rwl;
        site.latitude = c.latitude;
        api::RunOutputs outputs;
        outputs.decimalSeparator = comma ? ',' : '.';  // "46,8" as a comma locale types it
        EXPECT_EQ(api::run(site, outputs).site.warnings.size(), c.warned ? 1u : 0u) << c.latitude;
    }
}
