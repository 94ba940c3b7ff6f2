#!/usr/bin/python3
"""Summarises arbolab_calibration_study output: per method the means of
cv, cal, ver, the fits whose ver falls more than 0.05 below the start's, and
the same with the fall-back to the start where the method's cv is not above
the start's cv."""
import sys
from collections import defaultdict
rows = defaultdict(list)
for line in open(sys.argv[1]):
    p = line.split()
    if len(p) < 11 or p[0] == "fit":
        continue
    fit, m = p[0], p[1]
    st_cal, st_ver, cv, cal, ver, st_cv, k = map(float, (p[2], p[3], p[5], p[6], p[7], p[8], p[9]))
    rows[m].append((fit, st_ver, cv, cal, ver, st_cv, k))
nan = float("nan")
for m, rs in rows.items():
    n = len(rs)
    mean = lambda xs: sum(xs) / len(xs)
    fb = [(r[4] if r[2] > r[5] else r[1], r[2] if r[2] > r[5] else r[5]) for r in rs]
    print("%-14s n=%2d  start_ver %.3f | cv %.3f cal %.3f ver %.3f  bad %d  |cv-ver| %.3f | fallback: ver %.3f bad %d cv %.3f |cv-ver| %.3f  k %.1f" % (
        m, n, mean([r[1] for r in rs]), mean([r[2] for r in rs]), mean([r[3] for r in rs]), mean([r[4] for r in rs]),
        sum(1 for r in rs if r[4] < r[1] - 0.05), mean([abs(r[2] - r[4]) for r in rs]),
        mean([f[0] for f in fb]), sum(1 for r, f in zip(rs, fb) if f[0] < r[1] - 0.05), mean([f[1] for f in fb]),
        mean([abs(f[1] - f[0]) for f in fb]), mean([r[6] for r in rs])))
