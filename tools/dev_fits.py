#!/usr/bin/env python3
"""The twelve development fits (tests/data/dev_sites/fits.csv) by `calibrate`
with the options given, two fits at once: start, calibration, expected and
verification r per fit, and the means. Usage: dev_fits.py CLI [calibrate options...]"""
import csv, gzip, json, os, subprocess, sys, tempfile, time
from concurrent.futures import ThreadPoolExecutor

here = os.path.dirname(os.path.abspath(__file__))
dev = os.path.join(here, '..', 'tests', 'data', 'dev_sites')
sample = os.path.join(here, '..', 'data', 'sample', 'sample.par')
cli, extra = sys.argv[1], sys.argv[2:]
work = tempfile.mkdtemp()
rows = list(csv.DictReader(open(os.path.join(dev, 'fits.csv'))))
for name in {r['climate'] for r in rows}:
    with gzip.open(os.path.join(dev, name + '.gz'), 'rb') as f, open(os.path.join(work, name), 'wb') as g:
        g.write(f.read())

def fit(row):
    report = os.path.join(work, row['fit'] + '.json')
    cmd = [cli, 'calibrate', '--parameters', sample, '--climate', os.path.join(work, row['climate']),
           '--chronology', os.path.join(dev, row['chronology']), '--latitude', row['latitude'], '--first-year', row['first_year'],
           '--end-year', row['end_year'], '--calibration', row['calibration'], '--verification', row['verification'],
           '--threads', '2', '--out', os.path.join(work, row['fit']), '--report', report] + extra
    os.makedirs(os.path.join(work, row['fit']), exist_ok=True)
    subprocess.run(cmd, capture_output=True, text=True, check=True)
    return json.load(open(report))

started = time.time()
with ThreadPoolExecutor(2) as pool:
    results = list(pool.map(fit, rows))
num = lambda v: float('nan') if v is None else v
sums = [0, 0, 0, 0]
below = 0
for row, r in zip(rows, results):
    s, c, e, v = num(r['start']['verification']['r']), num(r['best']['calibration']['r']), num(r['expected_verification_r']), num(r['best']['verification']['r'])
    kept = r['expected_verification'].get('kept_start', False)
    print(f"{row['fit']:<14} start {s:6.3f}  calibration {c:6.3f}  expected {e:6.3f}  verification {v:6.3f}{'  (start kept)' if kept else ''}")
    for k, x in enumerate((s, c, e, v)): sums[k] += x / len(rows)
    below += v < s - 0.05
print(f"mean           start {sums[0]:6.3f}  calibration {sums[1]:6.3f}  expected {sums[2]:6.3f}  verification {sums[3]:6.3f}  "
      f"below start-0.05: {below}  time {time.time() - started:.0f} s")
