#!/usr/bin/env python3
"""The pseudo-proxy study over the development climates (tests/data/dev_sites):
each site's climate and years, its own seed, both halves; the cases of all
sites pooled. Usage: pseudo_proxy_dev.py CLI CASES_PER_SITE [pseudo-proxy options...], e.g.
--start-at-truth for the floor of any fit that maximises the calibration r.
STUDY_THREADS: cases calibrated at once (default 4); STUDY_RAW=DIR keeps each
site's printout there."""
import csv, gzip, os, re, subprocess, sys, tempfile, time

here = os.path.dirname(os.path.abspath(__file__))
dev = os.path.join(here, '..', 'tests', 'data', 'dev_sites')
sample = os.path.join(here, '..', 'data', 'sample', 'sample.par')
cli, per_site, extra = sys.argv[1], sys.argv[2], sys.argv[3:]
work = tempfile.mkdtemp()
cases, floors, started = [], [], time.time()
sites = [row for row in csv.DictReader(open(os.path.join(dev, 'fits.csv'))) if row['fit'].endswith('-early')]
for seed, row in enumerate(sites, 1):
    climate = os.path.join(work, row['climate'])
    if not os.path.exists(climate):
        with gzip.open(os.path.join(dev, row['climate'] + '.gz'), 'rb') as f, open(climate, 'wb') as g:
            g.write(f.read())
    cmd = [cli, 'pseudo-proxy', '--parameters', sample, '--climate', climate, '--chronology', os.path.join(dev, row['chronology']),
           '--latitude', row['latitude'], '--first-year', row['first_year'], '--end-year', row['end_year'],
           '--calibration', row['calibration'], '--verification', row['verification'], '--both-halves',
           '--cases', per_site, '--study-seed', str(seed), '--noise-r', '0.55', '--threads', os.environ.get('STUDY_THREADS','4')] + extra
    out = subprocess.run(cmd, capture_output=True, text=True, check=True).stdout
    if os.environ.get('STUDY_RAW'):
        open(os.path.join(os.environ['STUDY_RAW'], row['fit'] + '.txt'), 'w').write(out)
    for line in out.splitlines():
        m = re.match(r'\s*(\d+)\s+(\S+)\s+(\d{4}-\d{4})\s+(\S+)\s+(\S+)\s+(\S+)\s+(\S+)(.*)$', line)
        f = re.search(r"told the truth and the noise's law: (\S+)\)", line)
        if f: floors.append(float(f.group(1)))
        if m and m.group(4) != 'start':
            num = lambda s: float('nan') if s == '-' else float(s)
            cases.append(dict(site=row['fit'], start=num(m.group(4)), truth=num(m.group(5)), fitted=num(m.group(6)),
                              expected=num(m.group(7)), kept='kept' in m.group(8),
                              predictive=num(re.search(r'predictive mean (\S+)', m.group(8)).group(1))
                              if 'predictive mean' in m.group(8) else float('nan')))
left_out = [c for c in cases if c['truth'] != c['truth'] or c['start'] != c['start']]
cases = [c for c in cases if c not in left_out]
n = len(cases)
mean = lambda k: sum(c[k] for c in cases) / n
est = [abs(c['expected'] - c['fitted']) for c in cases if c['expected'] == c['expected']]
print(f"cases {n}  start {mean('start'):.3f}  truth {mean('truth'):.3f}  fitted {mean('fitted'):.3f}  "
      f"share of gain {100 * (mean('fitted') - mean('start')) / (mean('truth') - mean('start')):.0f} %  "
      f"below start-0.05 {sum(c['fitted'] < c['start'] - 0.05 for c in cases)} (truth {sum(c['truth'] < c['start'] - 0.05 for c in cases)})  kept {sum(c['kept'] for c in cases)}  "
      f"left out {len(left_out)}  floor {sum(floors) / max(1, len(floors)):.3f}  estimate error {(sum(est) / len(est)) if est else float('nan'):.3f}  time {time.time() - started:.0f} s")
pred = [c for c in cases if c['predictive'] == c['predictive']]
if pred:
    k = len(pred)
    pm = sum(c['predictive'] for c in pred) / k
    fm = sum(c['fitted'] for c in pred) / k
    sm = sum(c['start'] for c in pred) / k
    tm = sum(c['truth'] for c in pred) / k
    print(f"posterior-predictive mean over {k} cases: verification r {pm:.3f} against the answer's {fm:.3f}  "
          f"share of gain {100 * (pm - sm) / (tm - sm):.0f} % against {100 * (fm - sm) / (tm - sm):.0f} %  "
          f"below start-0.05 {sum(c['predictive'] < c['start'] - 0.05 for c in pred)} against "
          f"{sum(c['fitted'] < c['start'] - 0.05 for c in pred)}  better in {sum(c['predictive'] > c['fitted'] for c in pred)}")
