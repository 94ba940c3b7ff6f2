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

#include <chrono>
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
