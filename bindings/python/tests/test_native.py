"""The package as a Python user meets it: periods and chronologies in the
forms Python has, errors that name the argument at fault, short reprs, and
one name for each argument."""

import math
import os
import re
import warnings

import numpy as np
import pandas as pd
import pytest

import arbolab

REPO = os.path.normpath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
SAMPLE = os.path.join(REPO, "data", "sample")
PAR, CLI_FILE, CRN = (os.path.join(SAMPLE, f) for f in ("sample.par", "site1950.cli", "sample.crn"))


def p_of_r(r, n):
    """Two-sided p of r over n pairs for an even n - 2 (Abramowitz & Stegun 1964, 26.7.4): with
    t = r sqrt(v / (1 - r^2)), sin(theta) = r and cos^2(theta) = 1 - r^2 in the finite series."""
    v = n - 2
    assert v % 2 == 0
    term, total = 1.0, 1.0
    for j in range(1, v // 2):
        term *= (2 * j - 1) / (2 * j) * (1 - r * r)
        total += term
    return 1 - abs(r) * total


@pytest.fixture(scope="module")
def base():
    return arbolab.run(PAR, CLI_FILE, CRN, 1969, latitude=55.0)


def test_a_chronology_in_every_form_runs_as_its_file(base):
    years = base.yearly["year"].to_numpy()
    index = base.yearly["observed"].to_numpy()
    forms = {
        "a Series indexed by year": pd.Series(index, index=years),
        "a Series with float years": pd.Series(index, index=years.astype(float)),
        "a numpy array of two columns": np.column_stack([years, index]),
        "a DataFrame of year and index": pd.DataFrame({"year": years, "index": index}),
        "a dict of arrays": {"year": years, "index": index},
        "a crn DataFrame (years as its index)": pd.DataFrame({"std": index}, index=years),
    }
    for what, chronology in forms.items():
        assert arbolab.run(PAR, CLI_FILE, chronology, 1969, latitude=55.0, daily=False).r == base.r, what


def test_periods_as_text_tuples_lists_and_arrays_are_one_period():
    def periods(calibration, verification):
        c = arbolab.calibrate(PAR, CLI_FILE, CRN, 1969, latitude=55.0, calibration=calibration,
                              verification=verification, method="start", free=["P1"], folds=0, threads=1)
        m = c.summary
        return m["calibration_first"], m["calibration_last"], m["verification_first"], m["verification_last"]

    forms = [("1950-1959", "1960-1969"), (" 1950 - 1959 ", "1960-1969"), ((1950, 1959), [1960, 1969]),
             (np.array([1950, 1959]), (np.int64(1960), np.int64(1969)))]
    for calibration, verification in forms:
        assert periods(calibration, verification) == (1950, 1959, 1960, 1969), (calibration, verification)
    c = arbolab.calibrate(PAR, CLI_FILE, CRN, 1969, latitude=55.0, calibration="1950-1969", verification="none",
                          free=["P1"], method="start", folds=0, threads=1)
    assert c.summary["verification_first"] is None


def test_errors_name_the_argument_at_fault():
    cases = [
        # (arguments, the start of the message)
        ({"end_year": 1969.0}, "end_year must be a whole number (an int), not the float 1969.0"),
        ({"end_year": 2**40}, "end_year 1099511627776 is out of range"),
        ({"first_year": 1950.5}, "first_year must be a whole number"),
        ({"first_year": 2**40}, "first_year 1099511627776 is out of range"),
        ({"end_year": "soon"}, 'end_year "soon" is not a year'),
        ({"latitude": float("nan")}, "latitude is nan, not a finite number"),
        ({"tuned": {"P1": float("nan")}}, "tuned: P1 is nan, not a finite number"),
        ({"tuned": {"P1": float("inf")}}, "tuned: P1 is inf, not a finite number"),
        ({"tuned": {"P1": "4"}}, "tuned: P1 must be a number, not the str '4'"),
        ({"parameters": {**arbolab.read_parameters(PAR), "K3": float("nan")}}, "parameters: K3 is nan, not a finite number"),
        ({"climate_units": "imperial"}, 'climate_units: Unknown climate units "imperial"'),
        ({"detrend": "loess"}, 'detrend: Unknown detrending "loess"'),
        ({"min_depth": 2.0}, "min_depth must be a whole number"),
        ({"chronology": np.ones(20)}, "chronology: a numpy array needs two columns, year and index"),
        ({"chronology": pd.Series(np.ones(3), index=[1950.5, 1951, 1952])},
         "the chronology's years (the Series' index) must be whole numbers"),
        ({"chronology": np.column_stack([np.arange(3) + 2.0**40, np.ones(3)])},
         "the chronology's years (the array's first column) must lie within"),
        ({"calibration": "1950to1959"}, 'calibration "1950to1959" is not Y1-Y2'),
        ({"calibration": (1950,)}, "calibration must be two years"),
        ({"calibration": (1950.0, 1959)}, "calibration's first year must be a whole number"),
        ({"verification": "later"}, 'verification "later" is not Y1-Y2'),
        ({"seed": -1}, "seed -1 is out of range: it must lie within 0 to 18446744073709551615"),
        ({"seed": 1.5}, "seed must be a whole number"),
        ({"threads": 2.5}, "threads must be a whole number"),
        ({"folds": "5"}, "folds must be a whole number (an int), not the str '5'"),
        ({"budget": 0}, "budget 0 is out of range"),
        ({"climate": {"date": np.arange("1950-01-01", "1952-01-01", dtype="datetime64[D]"), "tmean": ["5"] * 730,
                      "prcp": np.zeros(730)}}, "climate: the column tmean must be numbers"),
    ]
    for arguments, start in cases:
        call = dict(parameters=PAR, climate=CLI_FILE, chronology=CRN, end_year=1969, latitude=55.0, method="start",
                    folds=0, threads=1)
        call.update(arguments)
        with pytest.raises(ValueError) as raised:
            arbolab.calibrate(**call)
        assert str(raised.value).startswith(start), (arguments, str(raised.value))


def test_the_cores_sentences_name_arguments_not_options(tmp_path):
    with pytest.raises(ValueError) as raised:
        arbolab.run(PAR, os.path.join(SAMPLE, "site.csv"), CRN, 1999, latitude=55.0, climate_units="standard")
    assert str(raised.value).endswith('by its form: climate_units = "standard" does not apply to it')
    assert "--" not in str(raised.value)
    c = arbolab.calibrate(PAR, CLI_FILE, CRN, 1969, latitude=55.0, calibration="1950-1959", method="start",
                          free=["P1", "P2"], folds=0, threads=1)
    assert c.notes and all("--" not in note for note in c.notes)
    assert any("(free)" in note for note in c.notes)


def test_a_run_and_a_calibration_print_short_summaries(base):
    assert base.n == 20
    assert base.p == pytest.approx(p_of_r(base.r, 20), abs=1e-12)
    lines = repr(base).splitlines()
    assert lines[0] == "<arbolab RunResult 1950-1969 (per-year climate files, year-index chronology, latitude 55)>"
    assert lines[1] == f"  r = {base.r:.3f} (n = 20, p = {p_of_r(base.r, 20):.3f}), " \
                       f"synchronicity {base.synchronicity:.1f} %"
    assert lines[2] == "  yearly: 20 years; daily: 7305 days"
    assert len(lines) == 3

    c = arbolab.calibrate(PAR, CLI_FILE, CRN, 1969, latitude=55.0, calibration=(1950, 1959), method="start",
                          free=["P1", "P2"], folds=0, threads=1)
    text = repr(c)
    lines = text.splitlines()
    assert lines[0].startswith("<arbolab CalibrationResult calibration 1950-1959, verification 1960-1969: "
                               "method start, ")
    best = c.statistics.set_index("set").loc["best"]
    for part, label, n in (("calibration", "calibration ", 10), ("verification", "verification", 10),
                           ("all", "all years   ", 20)):
        r = best[f"{part}_r"]
        p = p_of_r(r, n)
        shown = "p < 0.001" if p < 0.001 else f"p = {p:.3f}"
        assert f"  {label} {r:>7.3f} {n:>4}  {shown:<10} {best[f'{part}_synchronicity']:.1f} %" in lines, part
    assert "  expected verification r (cross-validated): not computed (folds=0)" in lines
    assert "  2 free: P1 6 -> 6, P2 14 -> 14" in lines
    assert len(lines) <= 10
    # Many free parameters: the count, and only those the fit moved.
    keys = [f"P{k}" for k in range(1, 8)]
    c.parameters = pd.DataFrame({"key": keys, "start": [1.0] * 7, "best": [1.0] * 5 + [2.5, 0.5]})
    assert "  7 free, 2 moved: P6 1 -> 2.5, P7 1 -> 0.5" in repr(c).splitlines()


def test_read_climate_takes_the_names_run_takes_and_warns_of_the_old():
    csv = os.path.join(SAMPLE, "site.csv")
    new = arbolab.read_climate(csv, climate_units="metric")
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        old = arbolab.read_climate(csv, units="metric")
    assert [str(w.message) for w in caught if w.category is DeprecationWarning] == \
        ["units= is now climate_units=, as run() and calibrate() call it; units= will go"]
    assert new.equals(old)
    with pytest.raises(ValueError, match="give climate_columns or columns, not both"), warnings.catch_warnings():
        warnings.simplefilter("ignore")
        arbolab.read_climate(csv, climate_columns="date=DATE", columns="date=DATE")
