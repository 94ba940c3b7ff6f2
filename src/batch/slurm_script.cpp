#include "batch/slurm_script.hpp"

namespace arbolab {

std::string shellQuoted(const std::string& text) {
    std::string out = "'";
    for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string slurmScript(const std::vector<std::string>& command, const std::string& program, const std::string& dir,
                        const SlurmOptions& o) {
    std::string cmd;
    for (const std::string& part : command) cmd += shellQuoted(part) + " ";
    const std::string shards = std::to_string(o.shards);
    std::string s = "#!/bin/bash\n"
                    "# Arbolab batch as a Slurm job array: task K runs shard K/" + shards + ".\n"
                    "# Submit with: bash THIS-FILE (it submits the array and a merge job that\n"
                    "# waits for it); sbatch THIS-FILE submits the array alone.\n"
                    "#SBATCH --job-name=arbolab-batch\n"
                    "#SBATCH --array=0-" + std::to_string(o.shards - 1) + "\n"
                    "#SBATCH --cpus-per-task=" + std::to_string(o.cpusPerTask) + "\n"
                    "#SBATCH --output=" + dir + "/slurm-%A_%a.out\n";
    if (!o.time.empty()) s += "#SBATCH --time=" + o.time + "\n";
    if (!o.partition.empty()) s += "#SBATCH --partition=" + o.partition + "\n";
    s += "set -euo pipefail\n"
         "if [ -z \"${SLURM_ARRAY_TASK_ID:-}\" ]; then\n"
         "  array=$(sbatch --parsable \"$0\")\n"
         "  merge=$(sbatch --parsable --dependency=afterany:\"${array%%;*}\" --job-name=arbolab-merge --output=" +
         shellQuoted(dir + "/slurm-merge-%j.out") + " --wrap=" +
         shellQuoted(shellQuoted(program) + " batch-merge " + shellQuoted(dir)) + ")\n"
         "  echo \"submitted array ${array%%;*} and merge ${merge%%;*}\"\n"
         "  exit 0\n"
         "fi\n"
         "exec " + cmd + "--shard \"${SLURM_ARRAY_TASK_ID}/" + shards + "\" --threads \"${SLURM_CPUS_PER_TASK:-1}\"\n";
    return s;
}

}  // namespace arbolab
