#!/usr/bin/env python3
"""The twelve development fits (tests/data/dev_sites/fits.csv) by `calibrate`
with the options given, two fits at once: start, calibration, expected and
verification r per fit, and the means. Usage: dev_fits.py CLI [--elevations] [calibrate options...]

--elevations: as a user with the ITRDB files would have them, each chronology
gets the metadata beside it that gives its stand's elevation (a one-line
FILE-crn-noaa.txt from elevations.csv) and each climate its station's
(--station-elevation), so that calibrate adjusts the temperatures by the
lapse rate as it does by default; without it the station's climate is taken
as it is."""
import csv, gzip, json, os, subprocess, sys, tempfile, time
from concurrent.futures import ThreadPoolExecutor

here = os.path.dirname(os.path.abspath(__file__))
dev = os.path.join(here, '..', 'tests', 'data', 'dev_sites')
sample = os.path.join(here, '..', 'data', 'sample', 'sample.par')
cli, extra = sys.argv[1], sys.argv[2:]
elevations = '--elevations' in extra
extra = [a for a in extra if a != '--elevations']
work = tempfile.mkdtemp()
rows = list(csv.DictReader(open(os.path.join(dev, 'fits.csv'))))
metres = {r['file']: r['elevation_m'] for r in csv.DictReader(open(os.path.join(dev, 'elevations.csv')))}
chronologies = dev
if elevations:
    chronologies = os.path.join(work, 'chronologies')
    os.makedirs(chronologies)
    for name in {r['chronology'] for r in rows}:
        with open(os.path.join(dev, name), 'rb') as f, open(os.path.join(chronologies, name), 'wb') as g:
            g.write(f.read())
        with open(os.path.join(chronologies, name[:-4] + '-crn-noaa.txt'), 'w') as g:
            g.write('#   Elevation_m: ' + metres[name] + '\n')
for name in {r['climate'] for r in rows}:
    with gzip.open(os.path.join(dev, name + '.gz'), 'rb') as f, open(os.path.join(work, name), 'wb') as g:
        g.write(f.read())

def fit(row):
    report = os.path.join(work, row['fit'] + '.json')
    cmd = [cli, 'calibrate', '--parameters', sample, '--climate', os.path.join(work, row['climate']),
           '--chronology', os.path.join(chronologies, row['chronology']), '--latitude', row['latitude'], '--first-year', row['first_year'],
           '--end-year', row['end_year'], '--calibration', row['calibration'], '--verification', row['verification'],
           '--threads', '2', '--out', os.path.join(work, row['fit']), '--report', report] + extra
    if elevations: cmd += ['--station-elevation', metres[row['climate']]]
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
