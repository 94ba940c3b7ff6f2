"""The Python package against arbolab-cli: the same site gives the same
numbers to the last digit the files hold, the same errors with the same
text, and a calibration stops on Ctrl-C with the best set so far."""

import csv
import gzip
import json
import math
import os
import re
import shutil
import signal
import subprocess
import sys
import textwrap
import time

import numpy as np
import pytest

import arbolab

REPO = os.path.normpath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
CLI = os.environ.get("ARBOLAB_CLI", os.path.join(REPO, "build", "arbolab-cli"))
SAMPLE = os.path.join(REPO, "data", "sample")
RWL = os.path.join(REPO, "tests", "data", "rwl")
# The real sites of the shared data, beside the clone (as CI lays it) or where ARBOLAB_SHARED says.
DEV_SITES = os.path.join(REPO, "tests", "data", "dev_sites")
SEATAC = os.path.join(os.environ.get("ARBOLAB_SHARED", os.path.join(REPO, "..", "shared")), "data", "sites",
                      "seatac_minotaur")

# The yearly table's columns and the decimals the result file writes them with.
YEARLY = [("year", 0), ("simulated", 4), ("observed", 4), ("NMOD", 4), ("NCRN", 4), ("Tmin", 0), ("BG1", 0),
          ("EG1", 0), ("BG2", 0), ("EG2", 0), ("Tem1", 2), ("Tem2", 2), ("Gr", 2)]
# The protocol's, in line order (Tbeg last, written without decimals).
DAILY = [("year", 0), ("day", 0), ("Tem", 2), ("Prec", 2), ("sm", 3), ("fpre", 2), ("tran", 2), ("Dep", 2),
         ("Gr", 4), ("Grw", 4), ("GrT", 2), ("Solar", 2), ("Cumul", 2), ("Total_temp", 2), ("Tbeg", 0)]


def cli(*args, check=True):
    done = subprocess.run([CLI, *args], capture_output=True, text=True)
    if check:
        assert done.returncode == 0, done.stderr
    return done


@pytest.fixture
def sample(tmp_path):
    """A copy of the sample site: the command writes its results beside the parameter file."""
    dest = tmp_path / "sample"
    shutil.copytree(SAMPLE, dest)
    return dest


def file_rows(path, skip):
    with open(path, encoding="utf-8") as f:
        return [line.split() for line in f.read().splitlines()[skip:] if line.strip()]


def text(value, decimals):
    return f"{value:.{decimals}f}" if decimals else str(int(value))


def assert_table_equals_file(table, columns, path, skip):
    """Every value of the table, written as the file writes it, is the file's text."""
    rows = file_rows(path, skip)
    assert len(rows) == len(table[columns[0][0]])
    for k, (name, decimals) in enumerate(columns):
        ours = [text(v, decimals) for v in np.asarray(table[name])]
        theirs = [row[k] for row in rows]
        assert ours == theirs, name


def cli_run(par, climate, crn, end_year, *extra):
    out = cli("run", "--parameters", str(par), "--climate", str(climate), "--chronology", str(crn),
              "--end-year", str(end_year), *extra).stdout.splitlines()
    r = float(out[0].split(": ")[1])
    synchronicity = float(out[1].split(": ")[1])
    return r, synchronicity, out[2], out[3]


def assert_run_equals_cli(result, cli_result):
    r, synchronicity, table, protocol = cli_result
    assert result.r == r and result.synchronicity == synchronicity
    assert_table_equals_file(result.yearly, YEARLY, table, 2)
    assert_table_equals_file(result.daily, DAILY, protocol, 1)


def plain_csv_of_seatac(path):
    """The Seattle-Tacoma record (°F, inches, "NA" missing) as a plain CSV in °C and mm, six decimals."""
    with open(os.path.join(SEATAC, "seattleWeather_1948-2017.csv"), newline="") as f, open(path, "w") as out:
        out.write("date,tmax,tmin,prcp\n")
        for row in csv.DictReader(f):
            def conv(v, fn):
                return "" if v == "NA" else f"{fn(float(v)):.6f}"
            c = lambda t: (t - 32) * 5 / 9
            out.write(f"{row['DATE']},{conv(row['TMAX'], c)},{conv(row['TMIN'], c)},{conv(row['PRCP'], lambda p: p * 25.4)}\n")


def dev_site(tmp_path, fit):
    """A real site of tests/data/dev_sites: its climate unpacked, its chronology, latitude and years."""
    with open(os.path.join(DEV_SITES, "fits.csv"), newline="") as f:
        row = next(r for r in csv.DictReader(f) if r["fit"] == fit)
    climate = tmp_path / row["climate"]
    with gzip.open(os.path.join(DEV_SITES, row["climate"] + ".gz"), "rb") as packed:
        climate.write_bytes(packed.read())
    return {"climate": climate, "chronology": os.path.join(DEV_SITES, row["chronology"]), "latitude": row["latitude"],
            "first_year": int(row["first_year"]), "end_year": int(row["end_year"]),
            "calibration": tuple(int(y) for y in row["calibration"].split("-"))}


def frame_of_csv(path):
    """The plain CSV's columns as the package takes them in memory."""
    with open(path, newline="") as f:
        rows = list(csv.DictReader(f))
    col = lambda k: np.array([float(r[k]) if r[k] else math.nan for r in rows])
    return {"date": np.array([r["date"] for r in rows], dtype="datetime64[D]"), "tmax": col("tmax"),
            "tmin": col("tmin"), "prcp": col("prcp")}


class TestRunEqualsCli:
    """r, synchronicity and every column of both result files, to the last digit written."""

    @pytest.mark.parametrize("climate", ["site1950.cli", "site.csv"])
    def test_sample_from_files(self, sample, climate):
        latitude = ["--latitude", "55.0"] if climate.endswith(".cli") else []
        expected = cli_run(sample / "sample.par", sample / climate, sample / "sample.crn", 1999, *latitude)
        result = arbolab.run(sample / "sample.par", sample / climate, sample / "sample.crn", 1999,
                             latitude=55.0 if latitude else None)
        assert_run_equals_cli(result, expected)

    def test_several_chronologies_each_its_own_r(self, sample):
        """Paths separated by ';': the run's r against each equals the run on that chronology alone."""
        other = sample / "other.crn"
        with open(sample / "sample.crn", encoding="utf-8") as f, open(other, "w", encoding="utf-8") as g:
            for line in f:
                year, index = line.split()
                g.write(f"{year} {0.6 * float(index) + 0.4 + 0.25 * math.sin(1.7 * int(year)):.3f}\n")
        alone = arbolab.run(sample / "sample.par", sample / "site1950.cli", other, 1999, latitude=55.0, daily=False)
        both = arbolab.run(sample / "sample.par", sample / "site1950.cli", f"{sample / 'sample.crn'};{other}", 1999,
                           latitude=55.0, daily=False)
        assert [c["chronology"] for c in both.chronologies] == [str(sample / "sample.crn"), str(other)]
        assert both.chronologies[0]["r"] == both.r
        assert both.chronologies[1]["r"] == alone.r
        assert both.chronologies[1]["synchronicity"] == alone.synchronicity

    def test_sample_in_memory(self, sample):
        """Parameters, climate and chronology as data in memory, tuned values, soil melting."""
        expected = cli_run(sample / "sample.par", sample / "site.csv", sample / "sample.crn", 1999,
                           "--tuned", "P1=4", "--tuned", "PC1=0.15", "--soil-melting")
        climate = arbolab.read_climate(sample / "site.csv")
        years, index = np.loadtxt(sample / "sample.crn", unpack=True)
        crn = {"year": years.astype(int), "index": index}
        result = arbolab.run(arbolab.read_parameters(sample / "sample.par"), climate, crn, 1999,
                             tuned={"P1": 4, "PC1": 0.15}, soil_melting=True)
        assert result.site["latitude_from_station"]
        assert_run_equals_cli(result, expected)

    def test_real_site(self, sample, tmp_path):
        """Seattle-Tacoma 1948-2011 against Minotaur Lake (wa146), as tests/data/dev_sites holds them."""
        site = dev_site(tmp_path, "wa146-early")
        expected = cli_run(sample / "sample.par", site["climate"], site["chronology"], site["end_year"],
                           "--latitude", site["latitude"])
        latitude = float(site["latitude"])
        assert_run_equals_cli(arbolab.run(sample / "sample.par", site["climate"], site["chronology"], site["end_year"],
                                          latitude=latitude), expected)
        in_memory = arbolab.run(sample / "sample.par", frame_of_csv(site["climate"]), site["chronology"],
                                site["end_year"], latitude=latitude)
        assert_run_equals_cli(in_memory, expected)
        assert in_memory.site["first_year"] == site["first_year"]

    @pytest.mark.skipif(not os.path.isdir(SEATAC), reason="the shared real sites are not beside this clone")
    def test_real_site_from_ring_widths(self, sample, tmp_path):
        """Seattle-Tacoma 1948-2011 against ring widths of Minotaur Lake (wa146), a chronology built on the way."""
        climate = tmp_path / "seatac.csv"
        plain_csv_of_seatac(climate)
        rwl = os.path.join(SEATAC, "wa146.rwl")
        expected = cli_run(sample / "sample.par", climate, rwl, 2011, "--latitude", "47.4447")
        assert_run_equals_cli(arbolab.run(sample / "sample.par", climate, rwl, 2011, latitude=47.4447), expected)
        in_memory = arbolab.run(sample / "sample.par", frame_of_csv(climate), rwl, 2011, latitude=47.4447)
        assert_run_equals_cli(in_memory, expected)
        assert in_memory.site["first_year"] == 1948 and in_memory.site["chronology_report"]

    def test_without_pandas(self, sample, monkeypatch):
        monkeypatch.setattr(arbolab, "USE_PANDAS", False)
        result = arbolab.run(sample / "sample.par", sample / "site1950.cli", sample / "sample.crn", 1960,
                             latitude=55.0, daily=False)
        assert isinstance(result.yearly, arbolab.Table)
        assert result.yearly["year"].dtype == np.int32 and list(result.yearly["year"][:2]) == [1950, 1951]
        assert result.daily == {}
        climate = arbolab.read_climate(sample / "site.csv")
        assert climate["date"].dtype == np.dtype("datetime64[D]") and climate.attrs["latitude"] == 55.0


# The sample with a fit that moves every free bar (full, no folds), and with
# the default method and its cross-validation; a real site the same way.
CALIBRATIONS = {
    "sample-full": ("sample", ["--method", "full", "--folds", "0"], {"method": "full", "folds": 0}),
    "sample-sparse": ("sample", ["--folds", "2"], {"folds": 2}),
    "wa146-sparse": ("wa146-early", ["--folds", "2"], {"folds": 2}),
}


@pytest.mark.parametrize("case", CALIBRATIONS)
def test_calibration_equals_cli(sample, tmp_path, case):
    """The same seed, threads and budget: the same summary, best set, statistics, expected r and run."""
    where, cli_args, options = CALIBRATIONS[case]
    if where == "sample":
        site = {"climate": sample / "site1950.cli", "chronology": sample / "sample.crn", "latitude": "55.0",
                "end_year": 1999, "calibration": (1950, 1979)}
    else:
        site = dev_site(tmp_path, where)
    first, last = site["calibration"]
    report = tmp_path / "calibration.json"
    out = cli("calibrate", "--parameters", str(sample / "sample.par"), "--climate", str(site["climate"]),
              "--chronology", str(site["chronology"]), "--latitude", site["latitude"],
              "--end-year", str(site["end_year"]), "--budget", "300", "--seed", "7", "--threads", "2",
              "--free", "P1,P2,P17,PC1", "--calibration", f"{first}-{last}", "--report", str(report),
              *cli_args).stdout.splitlines()
    expected = json.loads(report.read_text())
    tuned = dict(item.split("=") for item in next(l for l in out if l.startswith("tuned:")).split()[1:])

    result = arbolab.calibrate(sample / "sample.par", site["climate"], site["chronology"], site["end_year"],
                               latitude=float(site["latitude"]), calibration=(first, last),
                               free=["P1", "P2", "P17", "PC1"], budget=300, seed=7, threads=2, **options)
    # The summary as printed, but for the seconds, and r over all years to the last digit.
    seconds = lambda lines: [re.sub(r" in [0-9.]+ s", "", l) for l in lines]
    summary = result.text.splitlines()
    assert seconds(summary) == seconds(out[:len(summary)])
    assert f"correlation (all years): {arbolab._arbolab.number_text(result.run.r)}" in out
    # The tuned set: the same keys, and the values printed run to the same r.
    assert list(result.tuned) == list(tuned)
    assert arbolab.run(sample / "sample.par", site["climate"], site["chronology"], site["end_year"],
                       latitude=float(site["latitude"]), tuned={k: float(v) for k, v in tuned.items()},
                       daily=False).r == result.run.r
    if options.get("folds"):
        assert result.expected_verification_r == expected["expected_verification_r"]
    else:
        assert math.isnan(result.expected_verification_r) and expected["expected_verification_r"] is None
    assert result.summary["method"] == expected["search"]["method"]
    stats = result.statistics.set_index("set")
    for which in ("start", "best"):
        for period, column in (("calibration", "calibration"), ("verification", "verification"), ("whole", "all")):
            assert stats.loc[which, f"{column}_r"] == expected[which][period]["r"]
            assert stats.loc[which, f"{column}_synchronicity"] == expected[which][period]["synchronicity"]
        assert stats.loc[which, "RE"] == expected[which]["RE"] and stats.loc[which, "CE"] == expected[which]["CE"]
    assert list(result.parameters["key"]) == [p["key"] for p in expected["parameters"]]
    assert list(result.parameters["best"]) == [p["best"] for p in expected["parameters"]]
    assert result.summary["runs"] == expected["search"]["runs"] and not result.stopped
    # The command line's notes, its options named as the arguments here.
    assert result.notes == [n.replace("--free", "free").replace("--soil-melting", "soil_melting")
                            for n in expected["notes"]]
    # The tuned set runs again to the same r.
    again = arbolab.run(sample / "sample.par", site["climate"], site["chronology"], site["end_year"],
                        latitude=float(site["latitude"]), tuned=result.tuned, daily=False)
    assert again.r == result.run.r


@pytest.mark.parametrize("name", ["co021.rwl", "wa082.rwl"])
@pytest.mark.parametrize("detrend", ["spline", "negexp", "ads", "rcs", "signal-free"])
def test_chronology_from_ring_widths_in_memory_equals_import(tmp_path, name, detrend):
    out = tmp_path / "chronology.crn"
    cli("import-chronology", os.path.join(RWL, name), "--out", str(out), "--detrend", detrend)
    written = [line.split() for line in out.read_text().splitlines()]
    rwl = arbolab.read_rwl(os.path.join(RWL, name))
    built = arbolab.build_chronology(rwl, detrend=detrend)
    # year, index to the last digit, sample depth
    assert [int(y) for y, _, _ in written] == list(built["year"])
    assert [float(i) for _, i, _ in written] == list(built["index"])
    assert [int(n) for _, _, n in written] == list(built["depth"])
    from_file = arbolab.build_chronology(os.path.join(RWL, name), detrend=detrend)
    assert list(from_file["index"]) == list(built["index"]) and list(from_file["depth"]) == list(built["depth"])
    assert 0 < built.attrs["rbar"] < 1 and 0 < built.attrs["eps"] < 1 and built.attrs["series"] == len(rwl.columns)


def error_cases(sample):
    par, cli_file, crn = str(sample / "sample.par"), str(sample / "site1950.cli"), str(sample / "sample.crn")
    bad = sample / "bad.crn"
    bad.write_text("1950 1.0\n1951 x\n")
    return [
        ("missing parameter file", OSError, [str(sample / "none.par"), cli_file, crn, "1999"]),
        ("missing chronology", OSError, [par, cli_file, str(sample / "none.crn"), "1999"]),
        ("unreadable chronology", ValueError, [par, cli_file, str(bad), "1999"]),
        ("one year", ValueError, [par, cli_file, crn, "1950"]),
        ("more than 100 years", ValueError, [par, cli_file, crn, "2060"]),
    ]


@pytest.mark.parametrize("case", range(5))
def test_errors_carry_the_cli_text(sample, case):
    what, kind, (par, climate, crn, end) = error_cases(sample)[case]
    done = cli("run", "--parameters", par, "--climate", climate, "--chronology", crn, "--latitude", "55.0",
               "--end-year", end, check=False)
    assert done.returncode == 1
    with pytest.raises(kind) as raised:
        arbolab.run(par, climate, crn, int(end), latitude=55.0)
    assert "arbolab-cli: " + str(raised.value) + "\n" == done.stderr, what


def test_errors_of_data_in_memory(sample):
    par, crn = sample / "sample.par", sample / "sample.crn"
    days = np.arange("1950-01-01", "1952-01-01", dtype="datetime64[D]")
    with pytest.raises(ValueError, match="needs the columns date, prcp and tmean"):
        arbolab.run(par, {"date": days, "prcp": np.zeros(days.size)}, crn, 1951, latitude=55.0)
    with pytest.raises(ValueError, match="dates out of order"):
        arbolab.run(par, {"date": days[::-1], "tmean": np.zeros(days.size), "prcp": np.zeros(days.size)}, crn, 1951,
                    latitude=55.0)
    for column, value, says in [("prcp", -0.5, "row 3, prcp: -0.5 mm is outside the physical bounds"),
                                ("prcp", np.inf, "row 3, prcp: inf mm is outside"),
                                ("tmean", 75.0, "row 3, tmean: 75 °C is outside the physical bounds of temperature")]:
        climate = {"date": days, "tmean": np.zeros(days.size), "prcp": np.zeros(days.size)}
        climate[column][2] = value
        with pytest.raises(ValueError, match=says):
            arbolab.run(par, climate, crn, 1951, latitude=55.0)
    # A NUL in a file name or a value: the whole text in the message, escaped.
    with pytest.raises(ValueError, match=r'The file name ".*sample\.par\\x00tail" holds a NUL byte'):
        arbolab.run(str(par) + "\0tail", sample / "site1950.cli", crn, 1951, latitude=55.0)
    with pytest.raises(ValueError, match=r'latitude "55\\x00\.5" is not a number'):
        arbolab.run(par, sample / "site1950.cli", crn, 1951, latitude="55\0.5")
    with pytest.raises(ValueError, match="lack P31"):
        values = arbolab.read_parameters(par)
        del values["P31"]
        arbolab.run(values, sample / "site1950.cli", crn, 1951, latitude=55.0)
    with pytest.raises(ValueError, match="Unknown parameter key \"P6\""):
        arbolab.run(par, sample / "site1950.cli", crn, 1951, latitude=55.0, tuned={"P6": 1})


def test_ctrl_c_stops_a_calibration_with_the_best_so_far(sample):
    script = textwrap.dedent(f"""
        import sys, warnings
        import arbolab
        print("started", flush=True)
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            c = arbolab.calibrate(r"{sample / 'sample.par'}", r"{sample / 'site1950.cli'}", r"{sample / 'sample.crn'}",
                                  1999, latitude=55.0, budget=100_000, threads=1)
        print(c.stopped, c.summary["runs"] < 100_000, len(c.tuned), c.run.r == c.run.r, [str(w.message) for w in caught])
    """)
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path))
    child = subprocess.Popen([sys.executable, "-c", script], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env)
    assert child.stdout.readline().strip() == "started"
    time.sleep(1.5)
    child.send_signal(signal.SIGINT)
    out, err = child.communicate(timeout=60)
    assert child.returncode == 0, err
    # Every tuned value: the 21 but the three soil-thaw ones, which act only with soil melting.
    assert out.strip() == "True True 18 True ['calibration interrupted: the best set so far']"


@pytest.mark.parametrize("arguments, says", [
    (dict(latitude=1000.0), 'latitude "1000" is not a latitude'),
    (dict(latitude=float("nan")), "latitude is nan, not a finite number"),
    (dict(first_year=10**10), "first_year 10000000000 is out of range"),
    (dict(first_year=1950.5), "first_year must be a whole number (an int), not the float 1950.5"),
    (dict(first_year=-100000000), 'first_year "-100000000" is not a year from 1 to 9999'),
    (dict(tuned={"P1": float("nan")}), "tuned: P1 is nan, not a finite number"),
    (dict(tuned={"P13": 10000}), "P13=10000 is outside the span of P13"),
    (dict(threads=100000), "threads 100000 is out of range: it must lie within 1 to 1024"),
    (dict(threads=2.0), "threads must be a whole number (an int), not the float 2.0"),
    (dict(seed=-1), "seed -1 is out of range: it must lie within 0 to 18446744073709551615"),
    (dict(budget=0), "budget 0 is out of range: it must lie within 1 to"),
    (dict(calibration=(1960, 1950)), 'calibration "1960-1950" runs backwards'),
])
def test_bad_settings_are_refused_before_any_work_naming_the_argument(sample, arguments, says):
    calibrating = any(k in arguments for k in ("threads", "seed", "budget", "calibration"))
    call = arbolab.calibrate if calibrating else arbolab.run
    base = dict(latitude=55.0, budget=10, folds=0) if calibrating else dict(latitude=55.0)
    with pytest.raises(ValueError) as raised:
        call(sample / "sample.par", sample / "site1950.cli", sample / "sample.crn", 1999, **{**base, **arguments})
    assert says in str(raised.value)


def test_scenario_equals_the_command_to_the_last_digit(tmp_path):
    """The table of arbolab.scenario is the command's scenarios.csv, figure for figure."""
    args = [os.path.join(SAMPLE, "sample.par"), os.path.join(SAMPLE, "site1950.cli"), os.path.join(SAMPLE, "sample.crn"), 1999]
    table = arbolab.scenario(*args, latitude=55.0, delta_t=[-1, 0, 2], precip_factor=[0.8, 1], months="6-8",
                             tuned={"P1": 5})
    cli("scenario", "--parameters", args[0], "--climate", args[1], "--chronology", args[2], "--end-year", "1999",
        "--latitude", "55.0", "--delta-t=-1,0,2", "--precip-factor", "0.8,1", "--months", "6-8", "--tuned", "P1=5",
        "--out", str(tmp_path))
    with open(tmp_path / "scenarios.csv", encoding="utf-8") as f:
        rows = list(csv.DictReader(f))
    assert len(rows) == len(table["figure"]) == 6 * 71
    for i, row in enumerate(rows):
        assert row["figure"] == table["figure"][i] and row["months"] == table["months"][i] == "6-8"
        assert float(row["delta_t"]) == table["delta_t"][i]
        value = table["value"][i]
        assert (row["value"] == "NA" and math.isnan(value)) or float(row["value"]) == value


# Two parameters fitted, P1 within 4..6 and P22 within 100..130; P2 not fitted.
CALIBRATION_REPORT = """{"parameters": [
    {"key": "P1", "best": 5, "low": 4, "high": 6, "freed": true},
    {"key": "P22", "best": 110, "low": 100, "high": 130, "freed": true},
    {"key": "P2", "best": 0.5, "freed": false}]}"""


def csv_rows(path):
    with open(path, encoding="utf-8") as f:
        return list(csv.DictReader(f))


def assert_table_equals_csv(table, rows, texts, numbers):
    """Every row the same, each number to the last digit (NA as NaN)."""
    assert len(rows) == len(table[texts[0]])
    for i, row in enumerate(rows):
        for k in texts:
            assert row[k] == str(table[k][i]), (i, k)
        for k in numbers:
            value = table[k][i]
            assert (row[k] == "NA" and math.isnan(value)) or float(row[k]) == value, (i, k, row[k], value)


def test_scenario_ensemble_of_a_calibration_report_equals_the_command(tmp_path):
    """A calibration's JSON report as the ensemble: the sets drawn within its
    ranges by the seed are the command's, so is every band."""
    report = tmp_path / "fit.json"
    report.write_text(CALIBRATION_REPORT, encoding="utf-8")
    args = [os.path.join(SAMPLE, "sample.par"), os.path.join(SAMPLE, "site1950.cli"), os.path.join(SAMPLE, "sample.crn"), 1999]
    table = arbolab.scenario(*args, latitude=55.0, delta_t=[0, 2], ensemble=report, ensemble_sets=9, seed=5, threads=2)
    cli("scenario", "--parameters", args[0], "--climate", args[1], "--chronology", args[2], "--end-year", "1999",
        "--latitude", "55.0", "--delta-t", "0,2", "--ensemble", str(report), "--ensemble-sets", "9", "--seed", "5",
        "--out", str(tmp_path / "out"))
    rows = csv_rows(tmp_path / "out" / "scenarios.csv")
    assert_table_equals_csv(table, rows, ["months", "figure"], ["delta_t", "precip_factor", "value", "low", "median", "high"])
    assert set(table["sets"]) == {9}
    growth = [i for i, f in enumerate(table["figure"]) if f == "relative_growth" and table["delta_t"][i] == 2]
    assert table["low"][growth[0]] < table["high"][growth[0]], "the drawn sets differ"
    other = arbolab.scenario(*args, latitude=55.0, delta_t=[0, 2], ensemble=str(report), ensemble_sets=9, seed=6)
    assert list(other["low"]) != list(table["low"]), "another seed, other sets"
    with pytest.raises(ValueError, match="ensemble_sets 0 is out of range"):
        arbolab.scenario(*args, latitude=55.0, ensemble=report, ensemble_sets=0)
    (tmp_path / "bad.json").write_text('{"runs": 3}', encoding="utf-8")
    with pytest.raises(ValueError, match="is not the JSON report of a calibration"):
        arbolab.scenario(*args, latitude=55.0, ensemble=tmp_path / "bad.json")
    with pytest.raises(OSError, match="Cannot read the ensemble file"):
        arbolab.scenario(*args, latitude=55.0, ensemble=tmp_path / "none.json")


def test_scenario_ensemble_as_a_data_frame():
    pd = pytest.importorskip("pandas")
    args = [os.path.join(SAMPLE, "sample.par"), os.path.join(SAMPLE, "site1950.cli"), os.path.join(SAMPLE, "sample.crn"), 1999]
    frame = arbolab.scenario(*args, latitude=55.0, delta_t=[0, 2],
                             ensemble=pd.DataFrame({"P1": [5.0, 7.0], "P22": [float("nan"), 100.0]}))
    listed = arbolab.scenario(*args, latitude=55.0, delta_t=[0, 2], ensemble=[{"P1": 5}, {"P1": 7, "P22": 100}])
    assert list(frame["high"]) == list(listed["high"])


def test_sensitivity_equals_the_command_to_the_last_digit(tmp_path):
    """arbolab.sensitivity is the command's sensitivity.csv, row for row, Sobol' indices included."""
    args = [os.path.join(SAMPLE, "sample.par"), os.path.join(SAMPLE, "site1950.cli"), os.path.join(SAMPLE, "sample.crn"), 1999]
    table = arbolab.sensitivity(*args, latitude=55.0, free=["P1", "P22", "P4"], trajectories=6, sobol=8, seed=3,
                                range=0.5, tuned={"P1": 5}, threads=2)
    cli("sensitivity", "--parameters", args[0], "--climate", args[1], "--chronology", args[2], "--end-year", "1999",
        "--latitude", "55.0", "--free", "P1,P22,P4", "--trajectories", "6", "--sobol", "8", "--seed", "3",
        "--range", "0.5", "--tuned", "P1=5", "--out", str(tmp_path))
    rows = csv_rows(tmp_path / "sensitivity.csv")
    assert len(rows) == 3 * 3 * 5
    assert_table_equals_csv(table, rows, ["method", "output", "key", "statistic"], ["value"])
    assert {"P1", "P22", "P4"} == set(table["key"])
    for kwargs, message in [({"free": ["Q5"]}, 'free names "Q5", which is not a parameter key'),
                            ({"trajectories": 1}, "trajectories 1 is out of range"),
                            ({"range": 0}, "range must be above 0 and at most 1"),
                            ({"sobol": -1}, "sobol -1 is out of range"),
                            ({"threads": 100000}, "threads 100000 is out of range")]:
        with pytest.raises(ValueError, match=message):
            arbolab.sensitivity(*args, latitude=55.0, **kwargs)


def test_scenario_ensemble_bands_and_errors():
    args = [os.path.join(SAMPLE, "sample.par"), os.path.join(SAMPLE, "site1950.cli"), os.path.join(SAMPLE, "sample.crn"), 1999]
    table = arbolab.scenario(*args, latitude=55.0, delta_t=[0, 2], ensemble=[{"P1": 5}, {"P1": 7, "P22": 100}])
    assert list(table.keys())[-4:] == ["sets", "low", "median", "high"]
    growth = [i for i, f in enumerate(table["figure"]) if f == "relative_growth"]
    assert [table["low"][i] for i in growth][0] == 1  # each set against its own baseline
    with pytest.raises(ValueError, match="The precipitation factor 0 must be above 0"):
        arbolab.scenario(*args, latitude=55.0, precip_factor=[1, 0])
    with pytest.raises(ValueError, match="The month 13 of months is not a month"):
        arbolab.scenario(*args, latitude=55.0, months="6-13")
    with pytest.raises(ValueError, match='The ensemble names "Q5"'):
        arbolab.scenario(*args, latitude=55.0, ensemble=[{"Q5": 1}])


@pytest.mark.parametrize("how", ["interpreter exit with a daemon thread", "Ctrl-C while the main thread joins"])
def test_a_calibration_on_a_thread_ends_cleanly_with_the_process(sample, how):
    call = (f"arbolab.calibrate(r\"{sample / 'sample.par'}\", r\"{sample / 'site1950.cli'}\", "
            f"r\"{sample / 'sample.crn'}\", 1999, latitude=55.0, budget=1_000_000, folds=0)")
    if how.startswith("interpreter"):
        script = f"""
import threading, time, arbolab
threading.Thread(target=lambda: {call}, daemon=True).start()
time.sleep(1.0)
print("main ends", flush=True)
"""
    else:
        script = f"""
import threading, arbolab
t = threading.Thread(target=lambda: {call})
t.start()
print("started", flush=True)
t.join()
"""
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path))
    for _ in range(3):  # the fault came and went with the timing
        child = subprocess.Popen([sys.executable, "-c", script], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                 text=True, env=env)
        try:
            first = child.stdout.readline().strip()
            if first == "started":
                time.sleep(1.0)
                child.send_signal(signal.SIGINT)
            out, err = child.communicate(timeout=60)
        finally:
            if child.poll() is None:
                child.kill()
                child.wait()
        assert "terminate called" not in err, err
        assert child.returncode in ((0,) if how.startswith("interpreter") else (-signal.SIGINT, 130)), (child.returncode, err)


@pytest.mark.parametrize("threads", [0, -1, 1025, 100_000, 2.0, True, "4"])
def test_threads_beyond_1_to_1024_are_refused(sample, threads):
    with pytest.raises(ValueError, match=r"threads (must be a whole number \(an int\)|-?\d+ is out of range: it must lie within 1 to 1024)"):
        arbolab.calibrate(sample / "sample.par", sample / "site1950.cli", sample / "sample.crn", 1999, latitude=55.0,
                          budget=10, threads=threads)


@pytest.mark.parametrize("seed", [-1, 2**64, 1.5, None])
def test_seeds_beyond_64_bits_unsigned_are_refused(sample, seed):
    with pytest.raises(ValueError, match=r"seed (must be a whole number \(an int\)|-?\d+ is out of range: it must lie within 0 to 18446744073709551615)"):
        arbolab.calibrate(sample / "sample.par", sample / "site1950.cli", sample / "sample.crn", 1999, latitude=55.0,
                          budget=10, seed=seed)


def test_front_door_settings_reach_the_chronology_and_the_calibration(sample, tmp_path):
    """The settings passed by name: a residual chronology equals the command's,
    decision="none" takes the fit as `calibrate --decision none` does."""
    rwl = os.path.join(RWL, "co021.rwl")
    out = tmp_path / "residual.crn"
    cli("import-chronology", rwl, "--out", str(out), "--chronology-type", "residual")
    written = [line.split() for line in out.read_text().splitlines()]
    built = arbolab.build_chronology(rwl, chronology_type="residual")
    assert [int(y) for y, _, _ in written] == list(built["year"])
    assert [float(i) for _, i, _ in written] == list(built["index"])
    assert list(built["index"]) != list(arbolab.build_chronology(rwl)["index"])

    par, climate, crn = sample / "sample.par", sample / "site1950.cli", sample / "sample.crn"
    common = ["--budget", "300", "--seed", "7", "--threads", "2", "--free", "P1,P2,P17,PC1", "--calibration", "1950-1979"]
    printed = cli("calibrate", "--parameters", str(par), "--climate", str(climate), "--chronology", str(crn),
                  "--latitude", "55.0", "--end-year", "1999", *common, "--decision", "none").stdout.splitlines()
    result = arbolab.calibrate(par, climate, crn, 1999, latitude=55.0, calibration=(1950, 1979),
                               free=["P1", "P2", "P17", "PC1"], budget=300, seed=7, threads=2, decision="none")
    assert f"correlation (all years): {arbolab._arbolab.number_text(result.run.r)}" in printed
    kept = arbolab.calibrate(par, climate, crn, 1999, latitude=55.0, calibration=(1950, 1979),
                             free=["P1", "P2", "P17", "PC1"], budget=300, seed=7, threads=2)
    assert kept.run.r != result.run.r


@pytest.mark.parametrize("call, arguments, says", [
    ("build", dict(chronology_type="wavelet"), 'takes standard or residual, not "wavelet"'),
    ("build", dict(rbar=True), "rbar must be a text or a number"),
    ("build", dict(eps_n=float("nan")), "eps_n is nan, not a finite number"),
    ("run", dict(lapse_rate=99), 'lapse_rate "99"'),
    ("calibrate", dict(decision="maybe"), 'decision "maybe" is not cv, significant or none'),
])
def test_bad_front_door_settings_are_refused_naming_the_argument(sample, call, arguments, says):
    par, climate, crn = sample / "sample.par", sample / "site1950.cli", sample / "sample.crn"
    with pytest.raises(ValueError) as raised:
        if call == "build":
            arbolab.build_chronology(os.path.join(RWL, "co021.rwl"), **arguments)
        elif call == "run":
            arbolab.run(par, climate, crn, 1999, latitude=55.0, **arguments)
        else:
            arbolab.calibrate(par, climate, crn, 1999, latitude=55.0, budget=10, folds=0, **arguments)
    assert str(raised.value).startswith(next(iter(arguments))) and says in str(raised.value)
