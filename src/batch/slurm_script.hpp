#pragma once
// The sbatch script that runs a batch as a Slurm job array.
#include <string>
#include <vector>

namespace arbolab {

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
