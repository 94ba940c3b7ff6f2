// One writer per output folder, and outputs whole or not at all: a second
// writer waits or is refused, an import never writes over what it reads, a
// full disk leaves no part of an import or a report behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/errors.hpp"
#include "platform/output_lock.hpp"
#include "run/sample_generator.hpp"
#include "test_support.hpp"

extern char** environ;

using namespace arbolab;
using namespace arbolab::test;
namespace fs = std::filesystem;

namespace {

// A child process started by the test and always ended with it.
class Child {
public:
    explicit Child(pid_t pid) : pid_(pid) {}
    ~Child() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            wait();
        }
    }
    pid_t pid() const { return pid_; }
    bool running() {
        int status = 0;
        if (pid_ <= 0) return false;
        if (::waitpid(pid_, &status, WNOHANG) == 0) return true;
        status_ = status;
        pid_ = -pid_;
        return false;
    }
    // The exit status (-1 for a signal).
    int wait() {
        if (pid_ > 0) {
            int status = 0;
            ::waitpid(pid_, &status, 0);
            status_ = status;
            pid_ = -pid_;
        }
        return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
    }

private:
    pid_t pid_;
    int status_ = 0;
};

// A process that holds the lock of `folder` until the test writes to `release`.
struct Holder {
    int ready[2], release[2];
    std::unique_ptr<Child> child;
    explicit Holder(const std::string& folder) {
        EXPECT_EQ(::pipe(ready), 0);
        EXPECT_EQ(::pipe(release), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            {
                OutputLock lock(folder);
                char c = 'r';
                (void)!::write(ready[1], &c, 1);
                (void)!::read(release[0], &c, 1);
            }
            ::_exit(0);
        }
        child = std::make_unique<Child>(pid);
        char c = 0;
        EXPECT_EQ(::read(ready[0], &c, 1), 1);
    }
    void letGo() {
        char c = 'g';
        (void)!::write(release[1], &c, 1);
        EXPECT_EQ(child->wait(), 0);
    }
    ~Holder() {
        for (int fd : {ready[0], ready[1], release[0], release[1]}) ::close(fd);
    }
};

// arbolab-cli with `args`, its standard error into `err`.
std::unique_ptr<Child> startCli(std::vector<std::string> args, const std::string& err) {
    args.insert(args.begin(), ARBOLAB_CLI);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    return std::make_unique<Child>(pid);
}

int runCli(const std::vector<std::string>& args, const std::string& err) { return startCli(args, err)->wait(); }

struct Site {
    TempDir dir;
    Site() {
        SampleOptions o;
        o.years = 3;
        writeSampleData(dir.path(), o);
    }
    std::vector<std::string> run(const std::string& command) const {
        return {command, "--parameters", dir / "sample.par", "--climate", dir / "site1950.cli",
                "--chronology", dir / "sample.crn", "--latitude", "55.0", "--end-year", "1952"};
    }
};

}  // namespace

// A second writer of a folder is refused with the holder's pid, or waits
// for it: a batch refuses, a run waits and then writes. The lock file goes
// with its holder, and a folder the lock made is removed when left empty.
TEST(OutputFolder, SecondWriterWaitsOrIsRefused) {
    Site site;
    const std::string out = site.dir / "out";
    {
        Holder holder(out);
        try {
            OutputLock second(out, OutputLock::Mode::Refuse);
            ADD_FAILURE() << "a second writer got in";
        } catch (const InputOutputError& e) {
            EXPECT_NE(std::string(e.what()).find("is being written by another Arbolab (pid " +
                                                 std::to_string(holder.child->pid()) + ")"),
                      std::string::npos)
                << e.what();
        }
        writeText(site.dir / "sites.csv",
                  "site,parameters,climate,chronology,latitude,end_year\na,sample.par,site1950.cli,sample.crn,55.0,1952\n");
        EXPECT_EQ(runCli({"batch", site.dir / "sites.csv", "--out", out}, site.dir / "batch.err"), 1);
        EXPECT_NE(readText(site.dir / "batch.err").find("is being written by another Arbolab"), std::string::npos)
            << readText(site.dir / "batch.err");
        EXPECT_FALSE(fs::exists(out + "/a"));

        std::vector<std::string> run = site.run("run");
        run.insert(run.end(), {"--out", out});
        std::unique_ptr<Child> waiting = startCli(run, site.dir / "run.err");
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        EXPECT_TRUE(waiting->running()) << "the run did not wait: " << readText(site.dir / "run.err");
        EXPECT_FALSE(fs::exists(out + "/site 1950 - 1952.dat"));
        holder.letGo();
        EXPECT_EQ(waiting->wait(), 0) << readText(site.dir / "run.err");
        EXPECT_NE(readText(site.dir / "run.err").find("waiting for it"), std::string::npos);
        EXPECT_TRUE(fs::exists(out + "/site 1950 - 1952.dat"));
    }
    EXPECT_FALSE(fs::exists(out + "/" + OUTPUT_LOCK_NAME));
    // The same process may take a folder's lock again (a report over its own run).
    {
        OutputLock a(out), b(out, OutputLock::Mode::Refuse);
    }
    {
        OutputLock made(site.dir / "new");
        EXPECT_TRUE(made.madeFolder());
    }
    EXPECT_FALSE(fs::exists(site.dir / "new"));
}

// An import never writes over the file it reads.
TEST(OutputFolder, OutputThatIsTheInputIsRefused) {
    TempDir dir;
    fs::copy_file(std::string(ARBOLAB_TEST_DATA) + "/rwl/co021.rwl", dir / "co021.rwl");
    const std::string before = readText(dir / "co021.rwl");
    EXPECT_EQ(runCli({"import-chronology", dir / "co021.rwl", "--out", dir / "co021.rwl"}, dir / "err"), 1);
    EXPECT_NE(readText(dir / "err").find("is the input"), std::string::npos) << readText(dir / "err");
    EXPECT_EQ(readText(dir / "co021.rwl"), before);
    fs::create_symlink(dir / "co021.rwl", dir / "link.rwl");
    EXPECT_EQ(runCli({"import-chronology", dir / "co021.rwl", "--out", dir / "link.rwl"}, dir / "err"), 1);
    EXPECT_EQ(readText(dir / "co021.rwl"), before);
}

namespace {

// A small tmpfs mounted for the test and unmounted with it.
class SmallDisk {
public:
    explicit SmallDisk(const std::string& at, const char* size) : path_(at) {
        fs::create_directories(at);
        mounted_ = ::mount("tmpfs", at.c_str(), "tmpfs", 0, size) == 0;
        if (!mounted_) why_ = std::strerror(errno);
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    const std::string& why() const { return why_; }

private:
    std::string path_, why_;
    bool mounted_ = false;
};

std::vector<std::string> namesIn(const std::string& dir) {
    std::vector<std::string> names;
    if (fs::exists(dir))
        for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

// A disk that fills while an import or a report writes: the folder keeps
// what it held before, no year file or figure of the new output in it, no
// staging left; where the output folder was new it is gone again. With
// room, the same commands write everything.
TEST(OutputFolder, FullDiskLeavesNoPartOfAnOutput) {
    TempDir dir;
    SampleOptions o;
    o.years = 20;
    writeSampleData(dir / "site", o);
    SmallDisk disk(dir / "disk", "size=96k");
    if (!disk.mounted()) GTEST_SKIP() << "a tmpfs cannot be mounted here (it needs root): " << disk.why();

    const std::string fresh = dir / "disk/fresh", kept = dir / "disk/kept";
    fs::create_directories(kept);
    writeText(kept + "/old.txt", "before\n");
    for (const std::string& out : {fresh, kept}) {
        EXPECT_EQ(runCli({"import-climate", dir / "site/site.csv", "--area", "imp", "--out", out}, dir / "err"), 1);
        EXPECT_NE(readText(dir / "err").find("No space left on device"), std::string::npos) << readText(dir / "err");
        EXPECT_EQ(namesIn(out), out == kept ? std::vector<std::string>{"old.txt"} : std::vector<std::string>{});
    }
    EXPECT_FALSE(fs::exists(fresh));

    if (!ARBOLAB_FIGURES) {  // the figures' library comes with the windows
        EXPECT_EQ(runCli({"import-climate", dir / "site/site.csv", "--area", "imp", "--out", dir / "imported"}, dir / "err"), 0);
        GTEST_SKIP() << "the report is not staged here: this build has no figures library (ARBOLAB_GUI=OFF)";
    }
    const std::vector<std::string> site = {"--parameters", dir / "site/sample.par", "--climate", dir / "site/site1950.cli",
                                           "--chronology", dir / "site/sample.crn", "--latitude", "55.0",
                                           "--end-year", "1969"};
    std::vector<std::string> report = {"report", "--out", kept};
    report.insert(report.end(), site.begin(), site.end());
    EXPECT_EQ(runCli(report, dir / "err"), 1);
    EXPECT_NE(readText(dir / "err").find("No space left on device"), std::string::npos) << readText(dir / "err");
    EXPECT_EQ(namesIn(kept), std::vector<std::string>{"old.txt"});

    // Off the small disk: whole.
    EXPECT_EQ(runCli({"import-climate", dir / "site/site.csv", "--area", "imp", "--out", dir / "imported"}, dir / "err"), 0);
    EXPECT_EQ(namesIn(dir / "imported").size(), 20u);
    report[2] = dir / "report";
    EXPECT_EQ(runCli(report, dir / "err"), 0) << readText(dir / "err");
    const std::vector<std::string> written = namesIn(dir / "report");
    EXPECT_TRUE(std::find(written.begin(), written.end(), "report.html") != written.end());
    for (const std::string& name : written) EXPECT_NE(name[0], '.') << name;
}

// An error before any output leaves no folder behind.
TEST(OutputFolder, EarlyErrorMakesNoFolder) {
    Site site;
    writeText(site.dir / "site1951.cli", "1 1 1951 oops 10\n");
    for (const char* command : {"run", "report"}) {
        std::vector<std::string> args = site.run(command);
        args.insert(args.end(), {"--out", site.dir / "out"});
        EXPECT_EQ(runCli(args, site.dir / "err"), 1) << command;
        EXPECT_FALSE(fs::exists(site.dir / "out")) << command;
    }
    EXPECT_FALSE(fs::exists(site.dir / "sample result"));

    // An output folder that cannot be made is reported with the reason.
    Site fine;
    writeText(fine.dir / "taken", "a file");
    const std::string inTheWay = "\"" + (fine.dir / "taken") + "\" is a file, not a folder";
    for (const auto& [out, says] : {std::pair{fine.dir / "taken", inTheWay}, std::pair{fine.dir / "taken/sub", inTheWay}}) {
        std::vector<std::string> args = fine.run("run");
        args.insert(args.end(), {"--out", out});
        EXPECT_EQ(runCli(args, fine.dir / "err"), 1);
        EXPECT_NE(readText(fine.dir / "err").find("Cannot create folder \"" + out + "\": " + says), std::string::npos)
            << readText(fine.dir / "err");
    }
}

// Two reports of the same inputs, each in a process of its own (its own
// hash seed), are the same bytes, the PDFs dated by the newest input file.
TEST(OutputFolder, IdenticalRunsWriteIdenticalReports) {
    if (!ARBOLAB_FIGURES) GTEST_SKIP() << "this build has no figures library (ARBOLAB_GUI=OFF)";
    Site site;
    const std::time_t when = 981173106;  // 2001-02-03 04:05:06 UTC
    for (const char* name : {"sample.par", "site1950.cli", "sample.crn"})
        fs::last_write_time(site.dir / name, fs::file_time_type::clock::from_sys(std::chrono::system_clock::from_time_t(when)));
    std::vector<std::string> texts;
    for (const char* out : {"one", "two", "three"}) {
        std::vector<std::string> args = site.run("report");
        args.insert(args.end(), {"--out", site.dir / out});
        ASSERT_EQ(runCli(args, site.dir / "err"), 0) << readText(site.dir / "err");
        std::string all;
        for (const char* figure : {"chronology.pdf", "scatter.pdf", "seasons.pdf"}) all += readText(site.dir / out + "/" + figure);
        texts.push_back(all);
    }
    EXPECT_EQ(texts[0], texts[1]);
    EXPECT_EQ(texts[0], texts[2]);
    EXPECT_NE(texts[0].find("/CreationDate (D:20010203040506Z)"), std::string::npos);
}
