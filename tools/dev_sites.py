#!/usr/bin/python3
"""Turns the three real development sites (../shared/data/sites/) into inputs
today's arbolab-cli reads: a plain climate CSV (date,prcp,tmax,tmin in mm and
degrees C, empty where missing) per station, and a year-index chronology per
ring-width file (arbolab-cli import-chronology), plus a site list of the
twelve fits (six station/tree pairs, each split both ways).

    tools/dev_sites.py SITES_DIR OUT_DIR [ARBOLAB_CLI]

Choices, from each SOURCE.md:
- Merced: TMAX/TMIN are degrees F converted from GHCN tenths of C, so they are
  turned back and rounded to tenths; precipitation from PRCP_MM, which holds
  GHCN tenths of mm. The date given twice (1998-08-01, the join of the two
  stations) is left missing. The period starts 1926 (precipitation poor
  1915-1925).
- Seattle: whole degrees F and inches; "NA" missing.
- Sion: tre200dx, tre200dn (C), rre150d0 (mm); "-" missing; from 1958.
- Latitude: the tree site's (day length is the tree's).
"""
import csv, os, subprocess, sys
from collections import defaultdict


def f_to_c(text):
    return round((float(text) - 32.0) * 5.0 / 9.0, 1)


def write_plain(path, days):
    with open(path, "w", newline="\n") as out:
        out.write("date,prcp,tmax,tmin\n")
        for date in sorted(days):
            p, tx, tn = days[date]
            cell = lambda v: "" if v is None else ("%.1f" % v)
            out.write("%s,%s,%s,%s\n" % (date, cell(p), cell(tx), cell(tn)))


def merced(src):
    rows = defaultdict(list)
    with open(os.path.join(src, "GHCN_USC00045532_USW00023257.csv"), newline="") as f:
        for r in csv.DictReader(f):
            na = lambda k: r[k] in ("NA", "")
            p = None if na("PRCP_MM") else float(r["PRCP_MM"]) / 10.0
            tx = None if na("TMAX") else f_to_c(r["TMAX"])
            tn = None if na("TMIN") else f_to_c(r["TMIN"])
            rows[r["date"]].append((p, tx, tn))
    return {d: (v[0] if len(v) == 1 else (None, None, None)) for d, v in rows.items()}


def seattle(src):
    days = {}
    with open(os.path.join(src, "seattleWeather_1948-2017.csv"), newline="") as f:
        for r in csv.DictReader(f):
            na = lambda k: r[k] in ("NA", "")
            p = None if na("PRCP") else round(float(r["PRCP"]) * 25.4, 1)
            tx = None if na("TMAX") else f_to_c(r["TMAX"])
            tn = None if na("TMIN") else f_to_c(r["TMIN"])
            days[r["DATE"]] = (p, tx, tn)
    return days


def sion(src):
    days = {}
    with open(os.path.join(src, "sion_nbcn.csv"), newline="") as f:
        for r in csv.DictReader(f, delimiter=";"):
            d = r["date"]
            if d < "19580101":
                continue
            v = lambda k: None if r[k] in ("-", "") else float(r[k])
            days["%s-%s-%s" % (d[:4], d[4:6], d[6:])] = (v("rre150d0"), v("tre200dx"), v("tre200dn"))
    return days


# station folder, reader, climate file name, [(tree file, latitude, first year, last year)]
SITES = [
    ("merced_blueoak", merced, "merced.csv", [("ca664", "37.09", 1926, 2004), ("ca616", "37.72", 1926, 2005)]),
    ("seatac_minotaur", seattle, "seattle.csv", [("wa146", "47.84", 1948, 2011), ("wa151", "48.07", 1948, 2015)]),
    ("sion_pfynwald", sion, "sion.csv", [("swit188", "46.30", 1958, 2007), ("swit321", "46.15", 1958, 2005)]),
]


def main():
    src, out = sys.argv[1], sys.argv[2]
    cli = sys.argv[3] if len(sys.argv) > 3 else "build/arbolab-cli"
    os.makedirs(out, exist_ok=True)
    fits = []
    for folder, reader, climate, trees in SITES:
        write_plain(os.path.join(out, climate), reader(os.path.join(src, folder)))
        for tree, lat, first, last in trees:
            crn = os.path.join(out, tree + ".crn")
            subprocess.run([cli, "import-chronology", os.path.join(src, folder, tree + ".rwl"), "--out", crn], check=True,
                           stdout=subprocess.DEVNULL)
            half = first + (last - first + 1) // 2 - 1
            for name, cal, ver in (("early", (first, half), (half + 1, last)), ("late", (half + 1, last), (first, half))):
                fits.append((tree + "-" + name, climate, tree + ".crn", lat, first, last, cal, ver))
    with open(os.path.join(out, "fits.csv"), "w") as f:
        f.write("fit,climate,chronology,latitude,first_year,end_year,calibration,verification\n")
        for fit, climate, crn, lat, first, last, cal, ver in fits:
            f.write("%s,%s,%s,%s,%d,%d,%d-%d,%d-%d\n" % (fit, climate, crn, lat, first, last, cal[0], cal[1], ver[0], ver[1]))


if __name__ == "__main__":
    main()
