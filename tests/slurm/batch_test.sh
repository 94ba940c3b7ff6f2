#!/usr/bin/env bash
# The batch on a real Slurm: a single-node cluster started here, a
# three-shard job array over a small site list (the sample in several
# variants and one broken site) with its merge job, and the merged summary
# against the one a single-machine batch writes, equal apart from the times.
#
#   batch_test.sh ARBOLAB-CLI WORK-DIR
set -euo pipefail
cli=$(realpath "$1")
work=$(realpath -m "$2")
here=$(dirname "$(realpath "$0")")
rm -rf "$work"
mkdir -p "$work"

fail() {
  echo "slurm test: $*" >&2
  for f in "$work"/slurm/slurm-*.out "$work"/cluster/slurmctld.log "$work"/cluster/slurmd.log; do
    [ -f "$f" ] && { echo "--- $f" >&2; tail -n 15 "$f" >&2; }
  done
  exit 1
}

conf=$("$here"/cluster.sh start "$work"/cluster) || fail "the cluster did not start (reasons above)"
trap '"$here"/cluster.sh stop "$work"/cluster' EXIT
export "$conf"

"$cli" synth "$work"/site --years 20 --first-year 1970 >/dev/null
cd "$work"/site
cat > sites.csv <<CSV
site,parameters,climate,chronology,latitude,end_year,first_year,soil_melting,verification
start,sample.par,site1970.cli,sample.crn,55.0,1989,,,
truth,truth.par,site1970.cli,sample.crn,55.0,1989,,,
thawing,sample.par,site1970.cli,sample.crn,55.0,1989,,yes,
record,sample.par,site.csv,sample.crn,,1989,1970,,none
short,sample.par,site1970.cli,sample.crn,61.5,1985,,,
broken,sample.par,site1970.cli,broken.crn,55.0,1989,,,
CSV
echo "year index" > broken.crn
options=(--mode calibrate --budget 60 --seed 5 --free P1,P22,P18)

"$cli" batch sites.csv --out "$work"/local "${options[@]}" --threads 1 >/dev/null 2>&1 && fail "the local batch ignored the broken site"
[ -f "$work"/local/summary.csv ] || fail "the local batch wrote no summary"

"$cli" batch sites.csv --out "$work"/slurm "${options[@]}" --emit-slurm "$work"/job.sh --shards 3 --cpus-per-task 1 \
  --time 00:10:00 >/dev/null || fail "--emit-slurm failed"
bash "$work"/job.sh || fail "submitting failed"

for _ in $(seq 300); do
  [ -f "$work"/slurm/summary.csv ] && [ -z "$(squeue -h 2>/dev/null)" ] && break
  sleep 1
done
[ -f "$work"/slurm/summary.csv ] || fail "no merged summary after 300 s (queue: $(squeue -h 2>&1 | tr '\n' ' '))"
for k in 0 1 2; do
  [ -f "$work"/slurm/summary-$k-of-3.csv ] || fail "shard $k wrote no summary"
done
grep -q "broken.crn" "$work"/slurm/summary.csv || fail "the broken site's error is not in the summary"
without_times() { cut -d, -f1-11,13- "$1"; }
if ! diff <(without_times "$work"/local/summary.csv) <(without_times "$work"/slurm/summary.csv); then
  fail "the merged summary differs from the single-machine one"
fi
grep -q "site broken failed" "$work"/slurm/slurm-merge-*.out || fail "the merge did not name the failed site"
echo "slurm test: the three shards' merged summary equals the single-machine batch's"
