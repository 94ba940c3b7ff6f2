#!/usr/bin/env bash
# Calibrates every fit of a dev-site list (tools/dev_sites.py) with the given
# extra options and prints one line per fit: start cal/ver r, best cal/ver r,
# expected (cross-validated) r where reported, seconds.
#   tools/dev_fits.sh DEVSITES_DIR CLI [calibrate options...]
set -euo pipefail
dir=$1; cli=$(realpath "$2"); shift 2
cd "$dir"
printf "%-14s %7s %7s %7s %7s %7s %6s\n" fit start_c start_v best_c best_v cv secs
tail -n +2 fits.csv | while IFS=, read -r fit climate crn lat first last cal ver; do
  "$cli" calibrate --parameters start.par --climate "$climate" --chronology "$crn" --latitude "$lat" \
      --first-year "$first" --end-year "$last" --calibration "$cal" --verification "$ver" \
      --report "$fit.json" "$@" >/dev/null 2>"$fit.err" || { echo "$fit failed: $(tail -1 "$fit.err")"; continue; }
  python3 - "$fit" <<'PY'
import json, sys
j = json.load(open(sys.argv[1] + ".json"))
g = lambda *k: (lambda v: float('nan') if v is None else v)(__import__('functools').reduce(lambda a, b: a[b], k, j))
cv = j.get("expected_verification_r")
print("%-14s %7.3f %7.3f %7.3f %7.3f %7s %6.1f" % (sys.argv[1], g("start","calibration","r"), g("start","verification","r"),
      g("best","calibration","r"), g("best","verification","r"), "-" if cv is None else "%.3f" % cv, g("search","seconds")))
PY
done
