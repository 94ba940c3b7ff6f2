// Whole-process speed: `arbolab-cli run` started fresh every time, as a user
// or a script starts it, side by side with the floor (a program that reads
// the same input bytes and writes as many output bytes, and does nothing
// else), and `arbolab-cli --help` beside /bin/true. Rounds alternate the two
// programs so that a noisy machine slows both alike; the ratios are taken
// per round and their median reported.
//
//   arbolab_process_bench [ROUNDS] [--against OTHER-ARBOLAB-CLI]
//
// ROUNDS defaults to 31. With --against, another build of arbolab-cli takes
// the floor's place, for measuring one change side by side.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "run/sample_generator.hpp"

namespace fs = std::filesystem;

namespace {

std::string against;  // another arbolab-cli in the floor's place

struct Usage {
    double wallMs = 0, cpuMs = 0, peakMb = 0, faults = 0;
};

// Runs argv as a fresh process with its standard output to `out` (or
// /dev/null) and returns what it cost; exits on failure.
Usage spawn(const std::vector<std::string>& argv, const std::string& out = "/dev/null") {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 1);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    rusage ru{};
    wait4(pid, &status, 0, &ru);
    const auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "process_bench: %s failed (status %d)\n", argv[0].c_str(), status);
        std::exit(1);
    }
    Usage u;
    u.wallMs = std::chrono::duration<double, std::milli>(end - start).count();
    auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; };
    u.cpuMs = ms(ru.ru_utime) + ms(ru.ru_stime);
    u.peakMb = static_cast<double>(ru.ru_maxrss) / 1024.0;
    u.faults = static_cast<double>(ru.ru_minflt + ru.ru_majflt);
    return u;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

struct Pair {
    std::string name;
    std::vector<std::string> floor, program;
};

void compare(const Pair& pair, int rounds) {
    std::vector<Usage> f, p;
    std::vector<double> wallRatio, cpuRatio;
    spawn(pair.floor), spawn(pair.program);  // page cache warm, as for a user's second run
    for (int r = 0; r < rounds; ++r) {
        // Alternate which goes first, so neither always follows the other.
        if (r % 2 == 0) f.push_back(spawn(pair.floor)), p.push_back(spawn(pair.program));
        else p.push_back(spawn(pair.program)), f.push_back(spawn(pair.floor));
        wallRatio.push_back(p.back().wallMs / f.back().wallMs);
        cpuRatio.push_back(p.back().cpuMs / std::max(0.001, f.back().cpuMs));
    }
    auto col = [](const std::vector<Usage>& v, double Usage::*m) {
        std::vector<double> x;
        for (const Usage& u : v) x.push_back(u.*m);
        return median(x);
    };
    std::printf("%s (%d rounds, medians)\n", pair.name.c_str(), rounds);
    std::printf("  %-10s %9s %9s %9s %9s\n", "", "wall ms", "cpu ms", "peak MB", "faults");
    const char* base = against.empty() ? "floor" : "against";
    for (const auto& [label, v] : {std::pair{base, &f}, std::pair{"arbolab", &p}})
        std::printf("  %-10s %9.2f %9.2f %9.2f %9.0f\n", label, col(*v, &Usage::wallMs), col(*v, &Usage::cpuMs),
                    col(*v, &Usage::peakMb), col(*v, &Usage::faults));
    std::printf("  ratio      %9.2f %9.2f %9.2f %9.2f   (wall and cpu: median of per-round ratios)\n\n",
                median(wallRatio), median(cpuRatio), col(p, &Usage::peakMb) / col(f, &Usage::peakMb),
                col(p, &Usage::faults) / col(f, &Usage::faults));
}

// The floor of `arbolab-cli run ARGS`: every file it reads, and files of the
// sizes of those it writes (learnt from one run: the paths it prints).
Pair runCase(const std::string& name, const std::string& cli, const std::string& dir, std::vector<std::string> runArgs,
             const std::vector<std::string>& inputs) {
    const std::string listing = dir + "/.printed";
    std::vector<std::string> program{cli, "run"};
    program.insert(program.end(), runArgs.begin(), runArgs.end());
    spawn(program, listing);
    std::ifstream printed(listing);
    std::vector<std::string> floor{fs::path(cli).parent_path() / "bench" / "arbolab_floor", dir};
    for (std::string line; std::getline(printed, line);)
        if (!line.empty() && line.find(':') == std::string::npos && fs::exists(line))
            floor.push_back(std::to_string(fs::file_size(line)));
    floor.push_back("--");
    floor.insert(floor.end(), inputs.begin(), inputs.end());
    if (!against.empty()) {
        floor = program;
        floor[0] = against;
    }
    return {name, floor, program};
}

Pair siteCase(const std::string& name, const std::string& cli, const std::string& dir, int firstYear, int years,
              const std::string& parameters, const std::string& chronology, const std::string& latitude) {
    std::vector<std::string> inputs{parameters, chronology};
    for (int y = firstYear; y < firstYear + years; ++y) inputs.push_back(dir + "/site" + std::to_string(y) + ".cli");
    return runCase(name, cli, dir,
                   {"--parameters", parameters, "--climate", inputs[2], "--chronology", chronology, "--latitude", latitude,
                    "--end-year", std::to_string(firstYear + years - 1)},
                   inputs);
}

// The sample generator's 100 years, each climate line carrying a remark
// after its temperature, as files written by other programs do.
// Made in a child process: a child's peak memory counts its parent's at the
// fork, so the benchmark keeps its own small.
std::string hundredYearsWithRemarks() {
    const std::string dir = (fs::temp_directory_path() / "arbolab-process-bench-100").string();
    std::fflush(nullptr);  // nothing printed so far is printed twice
    const pid_t pid = fork();
    if (pid != 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::exit(1);
        return dir;
    }
    fs::remove_all(dir);
    arbolab::SampleOptions o;
    o.firstYear = 1901;
    o.years = 100;
    arbolab::writeSampleData(dir, o);
    for (int y = 1901; y <= 2000; ++y) {
        const std::string path = dir + "/site" + std::to_string(y) + ".cli";
        std::ifstream in(path);
        std::string text, line;
        while (std::getline(in, line)) {
            const bool crlf = !line.empty() && line.back() == '\r';
            if (crlf) line.pop_back();
            text += line + "  checked" + (crlf ? "\r\n" : "\n");
        }
        in.close();
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    }
    _exit(0);
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 31;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--against" && i + 1 < argc) against = argv[++i];
        else rounds = std::max(1, std::atoi(argv[i]));
    }
    const fs::path build = fs::canonical("/proc/self/exe").parent_path().parent_path();
    const std::string cli = (build / "arbolab-cli").string();

    // The bundled sample, copied so that its result files land in a scratch folder.
    const std::string sample = (fs::temp_directory_path() / "arbolab-process-bench-sample").string();
    fs::remove_all(sample);
    fs::create_directories(sample);
    for (const auto& e : fs::directory_iterator(fs::path(ARBOLAB_SOURCE) / "data" / "sample"))
        if (e.is_regular_file()) fs::copy_file(e.path(), sample / e.path().filename());
    compare(siteCase("sample: 50 years, run", cli, sample, 1950, 50, sample + "/sample.par", sample + "/sample.crn", "55.0"),
            rounds);

    const std::string hundred = hundredYearsWithRemarks();
    compare(siteCase("100 years, lines with remarks, run", cli, hundred, 1901, 100, hundred + "/sample.par",
                     hundred + "/sample.crn", "55.0"),
            rounds);

    // The same 100 years as one GHCN-Daily station CSV (three times the bytes).
    compare(runCase("100 years, one station CSV, run", cli, hundred,
                    {"--parameters", hundred + "/sample.par", "--climate", hundred + "/site.csv", "--chronology",
                     hundred + "/sample.crn", "--end-year", "2000"},
                    {hundred + "/sample.par", hundred + "/sample.crn", hundred + "/site.csv"}),
            rounds);

    compare({"--help", {against.empty() ? std::string("/bin/true") : against, "--help"}, {cli, "--help"}}, rounds);
    return 0;
}
