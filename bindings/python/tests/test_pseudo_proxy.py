"""arbolab.pseudo_proxy() against ``arbolab-cli pseudo-proxy``: the same tiny
studies give the printed figures to the last printed digit, bad settings are
refused naming the argument, and Ctrl-C keeps the cases finished."""

import math
import os
import signal
import subprocess
import sys
import textwrap
import time

import pytest

import arbolab

REPO = os.path.normpath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
CLI = os.environ.get("ARBOLAB_CLI", os.path.join(REPO, "build", "arbolab-cli"))
SAMPLE = os.path.join(REPO, "data", "sample")
SITE = (os.path.join(SAMPLE, "sample.par"), os.path.join(SAMPLE, "site1950.cli"), os.path.join(SAMPLE, "sample.crn"), 1999)

# Two tiny studies (small budgets, fixed seeds), each as the command's options
# and the function's arguments: random moves over both halves with the fit
# always taken, and named moves freed alone at a given noise on given years.
STUDIES = {
    "random-moves": (["--free", "P1,P22,P18", "--budget", "600", "--folds", "2", "--cases", "3", "--moved", "1",
                      "--both-halves", "--study-seed", "4", "--seed", "2", "--decision", "none", "--threads", "2"],
                     dict(free=["P1", "P22", "P18"], budget=600, folds=2, cases=3, moved=1, both_halves=True,
                          study_seed=4, seed=2, decision="none", threads=2)),
    "named-moves": (["--free", "P1,P22,P18,P4", "--budget", "400", "--folds", "0", "--cases", "2", "--move", "P22,P18",
                     "--free-moved", "--noise-r", "0.7", "--persistence", "0.2", "--calibration", "1950-1979",
                     "--verification", "1980-1999", "--study-seed", "9", "--threads", "1"],
                    dict(free="P1,P22,P18,P4", budget=400, folds=0, cases=2, move="P22,P18", free_moved=True,
                         noise_r=0.7, persistence=0.2, calibration="1950-1979", verification=(1980, 1999),
                         study_seed=9, threads=1)),
    "from-the-truth": (["--free", "P1,P22,P18", "--budget", "400", "--folds", "2", "--cases", "2", "--moved", "2",
                        "--start-at-truth", "--study-seed", "5", "--threads", "2"],
                       dict(free=["P1", "P22", "P18"], budget=400, folds=2, cases=2, moved=2, start_at_truth=True,
                            study_seed=5, threads=2)),
    "posterior": (["--free", "P1,P22", "--budget", "3000", "--folds", "0", "--cases", "2", "--moved", "1",
                   "--method", "posterior", "--prior-width", "0.1", "--study-seed", "3", "--threads", "2"],
                  dict(free=["P1", "P22"], budget=3000, folds=0, cases=2, moved=1, method="posterior", prior_width=0.1,
                       study_seed=3, threads=2)),
}


def records(table):
    return arbolab._records(table)


def fixed(value, decimals):
    return "-" if value is None or (isinstance(value, float) and math.isnan(value)) else f"{value:.{decimals}f}"


@pytest.mark.parametrize("study", STUDIES)
def test_the_figures_are_the_commands_to_the_last_printed_digit(study):
    cli_args, arguments = STUDIES[study]
    par, climate, crn, end = SITE
    done = subprocess.run([CLI, "pseudo-proxy", "--parameters", par, "--climate", climate, "--chronology", crn,
                           "--end-year", str(end), "--latitude", "55.0", *cli_args], capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    out = done.stdout.splitlines()
    result = arbolab.pseudo_proxy(par, climate, crn, end, latitude=55.0, **arguments)
    s = result.summary
    cases = records(result.cases)
    parameters = records(result.parameters)

    # The summary lines, figure by figure, from the tables.
    assert out[0].startswith(f"pseudo-proxy study: {s['cases']} cases, noise r {fixed(s['noise_r'], 2)} "
                             f"({s['noise_r_from']}), ")
    assert out[1] == (f"mean verification r: start {fixed(s['mean_start_r'], 3)}, truth {fixed(s['mean_truth_r'], 3)}, "
                      f"fitted {fixed(s['mean_fitted_r'], 3)}")
    share = ("undefined: the truths verify no better than the start" if math.isnan(s["share_of_gain"])
             else f"{100 * s['share_of_gain']:.0f} %")
    assert out[2] == f"share of the attainable gain (start to truth): {share}"
    assert out[3] == (f"fits more than 0.05 below the start: {s['below_start']} of {s['cases']} "
                      f"(the truth itself: {s['truth_below_start']}); "
                      f"starting set kept: {s['kept_start']}"
                      + (f"; posterior not converged (R-hat 1.1 or above): {s['not_converged']}" if s["not_converged"] else ""))
    error = "not computed (no cross-validation: --folds 0, or too small a --budget)" if math.isnan(s["estimate_error"]) else fixed(s["estimate_error"], 3)
    assert out[4] == (f"mean |expected - verification r|: {error} (the least any estimate misses by, told the truth and the noise's law: "
                      f"{fixed(s['estimate_floor'], 3)})")
    # One line per parameter, then one per case.
    at = out.index("parameter  moved  recovered  moved wrongly") + 1
    assert [line.split() for line in out[at:at + len(parameters)]] == \
        [[p["key"], str(p["moved"]), str(p["recovered"]), str(p["moved_wrongly"])] for p in parameters]
    # In trackbar order, whatever order free names them in.
    assert sorted(p["key"] for p in parameters) == sorted(arguments["free"].split(",") if isinstance(arguments["free"], str)
                                                          else arguments["free"])
    at = out.index("case  truth moved              calibration  start  truth fitted expected") + 1
    lines = out[at:]
    assert len(lines) == len(cases) == s["cases"] == arguments["cases"] * (2 if arguments.get("both_halves") else 1)
    for line, c in zip(lines, cases):
        words = line.split()
        assert words[:7] == [str(c["truth"]), c["moved"], f"{c['calibration_first']}-{c['calibration_last']}",
                             fixed(c["start_r"], 3), fixed(c["truth_r"], 3), fixed(c["fitted_r"], 3),
                             fixed(c["expected_r"], 3)]
        assert ("(start kept)" in line) == c["kept_start"]
        assert ("R-hat" in line) == (not math.isnan(c["r_hat"]))
        if not math.isnan(c["r_hat"]):
            assert line.endswith(f"  R-hat {c['r_hat']:.2f}")
        # The posterior's mean index verified, beside its answer's.
        assert ("predictive mean" in line) == (not math.isnan(c["predictive_r"]))
        if not math.isnan(c["predictive_r"]):
            assert f"  predictive mean {fixed(c['predictive_r'], 3)}  R-hat" in line
    assert (arguments.get("method") == "posterior") == (not any(math.isnan(c["r_hat"]) for c in cases))
    # The text is the command's but for the seconds of its first line.
    assert result.text.splitlines()[1:] == out[1:]
    assert not result.stopped and not s["stopped"]

    # What the case table adds: each fit's values, the truth's moves, the periods.
    for c in cases:
        moved = c["moved"].split(",")
        for p in parameters:
            key = p["key"]
            assert p["span_low"] <= c[f"truth_{key}"] <= p["span_high"]
            if arguments.get("free_moved") and key not in moved:
                # Not freed in this case: the fit left it where the truth has it, at the start.
                assert c[f"fitted_{key}"] == c[f"truth_{key}"]
        years = (c["calibration_first"], c["calibration_last"], c["verification_first"], c["verification_last"])
        assert years == ((1980, 1999, 1950, 1979) if c["swapped"] and "calibration" in arguments else
                         (1950, 1979, 1980, 1999) if "calibration" in arguments else
                         (1975, 1999, 1950, 1974) if c["swapped"] else (1950, 1974, 1975, 1999))
    if "move" in arguments:
        assert {c["moved"] for c in cases} == {"P22,P18"}
        assert s["noise_r_from"] == "as asked" and s["noise_r"] == 0.7
        # The noise at that r in expectation: each case's years scatter about it.
        assert all(abs(c["truth_period_r"] - 0.7) < 0.25 for c in cases)
        assert all(0 < c["verification_r_floor"] < 0.5 for c in cases)
    assert "cases" in repr(result) and "share of the attainable gain" in repr(result)


@pytest.mark.parametrize("arguments, says", [
    (dict(cases=0), "cases must be a number of truths from 1 to 100000, not 0"),
    (dict(cases=2.5), "cases must be a whole number (an int), not the float 2.5"),
    (dict(moved=4), "moved must be from 1 to 2 (the free parameters), not 4"),
    (dict(move=["P2"]), 'move names "P2", which the calibration does not free (free)'),
    (dict(move="P1,Q7"), 'move names "Q7", which is not a parameter key'),
    (dict(noise_r=1.5), "noise_r must lie between 0 and 1 (or be left out for the default), not 1.5"),
    (dict(noise_r="high"), "noise_r must be one finite number, not 'high'"),
    (dict(persistence=1), "persistence must lie between -1 and 1, not 1"),
    (dict(study_seed=-1), "study_seed -1 is out of range: it must lie within 0 to 18446744073709551615"),
    (dict(threads=0), "threads 0 is out of range: it must lie within 1 to 1024"),
    (dict(free=["P1", "Q5"]), 'free names "Q5", which is not a parameter key'),
    (dict(verification="none"), "verification"),
    (dict(folds=-1), "folds"),
])
def test_bad_settings_are_refused_naming_the_argument(arguments, says):
    par, climate, crn, end = SITE
    base = dict(latitude=55.0, free=["P1", "P22"], budget=10, folds=0, cases=1, moved=1)
    started = time.monotonic()
    with pytest.raises(ValueError) as raised:
        arbolab.pseudo_proxy(par, climate, crn, end, **{**base, **arguments})
    assert says in str(raised.value)
    assert "--" not in str(raised.value)  # the command line's options named as the arguments
    assert time.monotonic() - started < 5


def test_ctrl_c_stops_the_study_with_the_cases_finished():
    par, climate, crn, end = SITE
    script = textwrap.dedent(f"""
        import warnings
        import arbolab
        print("started", flush=True)
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            s = arbolab.pseudo_proxy(r"{par}", r"{climate}", r"{crn}", {end}, latitude=55.0, free=["P1", "P22"],
                                     cases=1000, moved=1, budget=2000, folds=0, threads=1)
        print(s.stopped, s.summary["stopped"], 0 < s.summary["cases"] < 1000, len(s.cases) == s.summary["cases"],
              [str(w.message) for w in caught])
    """)
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path))
    child = subprocess.Popen([sys.executable, "-c", script], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                             env=env)
    assert child.stdout.readline().strip() == "started"
    time.sleep(2)
    child.send_signal(signal.SIGINT)
    out, err = child.communicate(timeout=60)
    assert child.returncode == 0, err
    assert out.strip() == "True True True True ['pseudo-proxy study interrupted: the cases finished so far']"


def test_a_study_on_a_daemon_thread_ends_cleanly_with_the_interpreter():
    par, climate, crn, end = SITE
    script = textwrap.dedent(f"""
        import threading, time, arbolab
        threading.Thread(target=lambda: arbolab.pseudo_proxy(r"{par}", r"{climate}", r"{crn}", {end}, latitude=55.0,
                                                             free=["P1", "P22"], cases=1000, moved=1, budget=2000,
                                                             folds=0, threads=2), daemon=True).start()
        time.sleep(1.0)
        print("main ends", flush=True)
    """)
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path))
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, env=env, timeout=60)
    assert "terminate called" not in done.stderr, done.stderr
    assert done.returncode == 0 and done.stdout.strip() == "main ends", (done.returncode, done.stderr)


@pytest.mark.parametrize("stands", [(1200, 1500), (None,)])
def test_the_site_warnings_and_the_adjustment_are_calibrates(tmp_path, stands):
    """Chronologies whose stands lie 300 m apart, and one with no metadata:
    the study carries the warning and the lapse-rate line as calibrate's run
    does, worked by hand (-6.5 C/km over 1,350 - 250 m: -7.15 C)."""
    par, climate, crn, end = SITE
    paths = []
    for k, metres in enumerate(stands):
        copy = tmp_path / f"stand{k}.crn"
        copy.write_bytes(open(crn, "rb").read())
        if metres is not None:
            (tmp_path / f"stand{k}-crn-noaa.txt").write_text(f"#   Elevation_m: {metres}\n")
        paths.append(str(copy))
    chronology = ";".join(paths)
    common = dict(latitude=55.0, free=["P1", "P22"], budget=40, folds=0, station_elevation=250, threads=1)
    site = arbolab.pseudo_proxy(par, climate, chronology, end, cases=1, moved=1, **common).site
    calibrated = arbolab.calibrate(par, climate, chronology, end, **common).run.site
    assert site["warnings"] == calibrated["warnings"]
    assert site["climate_adjustment"] == calibrated["climate_adjustment"]
    assert (site["first_year"], site["last_year"]) == (1950, 1999)
    if len(stands) == 2:
        assert len(site["warnings"]) == 1
        assert "stands 300 m apart" in site["warnings"][0] and "give stand_elevation M" in site["warnings"][0]
        assert site["climate_adjustment"].startswith("temperature offset P27 -7.15 °C: the stand at 1350 m")
    else:
        assert site["warnings"] == []
        assert site["climate_adjustment"].startswith("no lapse-rate adjustment: the station is at 250 m but no ITRDB metadata")
