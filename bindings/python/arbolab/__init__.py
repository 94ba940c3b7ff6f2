"""Arbolab from Python: a daily process model of tree radial growth, run and
calibrated against a tree-ring chronology.

The functions take file paths or data in memory (pandas DataFrames, or
dicts of numpy arrays) and give their results in memory: pandas DataFrames
where pandas is installed, otherwise :class:`Table` dicts of numpy arrays.
They run the same code as ``arbolab-cli``, so a run here equals the
command's run to the last digit.

Errors from bad input raise :class:`ValueError`, files that cannot be read
raise :class:`OSError`, each with the text ``arbolab-cli`` prints.
"""

from __future__ import annotations

import math
import os
import warnings
from dataclasses import dataclass, field
from typing import Any, Mapping

import numpy as np

from . import _arbolab

__all__ = ["run", "calibrate", "read_climate", "build_chronology", "read_rwl", "read_parameters",
           "RunResult", "CalibrationResult", "Table"]

try:
    import pandas as _pd
except ImportError:  # pandas is optional
    _pd = None

#: Give tables as pandas DataFrames (True where pandas is installed) or as
#: :class:`Table` dicts of numpy arrays (False).
USE_PANDAS = _pd is not None


class Table(dict):
    """A table without pandas: a dict of equally long numpy arrays, one per
    column in order, with further facts in :attr:`attrs`, as a DataFrame
    keeps them."""

    def __init__(self, columns=(), attrs=None):
        super().__init__(columns)
        self.attrs = dict(attrs or {})


def _table(columns, attrs=None, index=None):
    if not USE_PANDAS:
        return Table(columns, attrs)
    frame = _pd.DataFrame(columns)
    if index is not None:
        frame = frame.set_index(index)
    frame.attrs.update(attrs or {})
    return frame


@dataclass
class RunResult:
    """The results of a run.

    Attributes
    ----------
    yearly : DataFrame or Table
        The yearly result table, every column: ``year``, ``simulated``
        (the simulated index), ``observed`` (the chronology), ``NMOD`` and
        ``NCRN`` (both standardised), ``Tmin`` (first day warmer than T1),
        ``BG1`` and ``EG1`` (first and last day of the growth season),
        ``BG2`` and ``EG2`` (a second season, always 0), ``Tem1`` and
        ``Tem2`` (10-day temperature sums on ``Tmin`` and on the growth
        start) and ``Gr`` (the growth rate on the season's first day).
    daily : DataFrame or Table
        The daily protocol, every column, one row per simulated day:
        ``year``, ``day``, ``Tem``, ``Prec``, ``sm``, ``fpre`` (the file's
        ``f(pre)``), ``tran``, ``Dep``, ``Gr``, ``Grw`` and ``GrT`` (the
        growth rates limited by water and by temperature), ``Solar``,
        ``Cumul``, ``Total_temp`` and ``Tbeg``.
    r : float
        Pearson correlation of the simulated and the observed index (NaN
        where undefined).
    synchronicity : float
        Percent of year-to-year steps in which both series move the same way.
    site : dict
        What reading the inputs found: ``climate_kind``,
        ``chronology_kind``, ``station``, ``latitude``,
        ``latitude_from_station``, ``first_year``, ``last_year``,
        ``chronology_report`` and ``gaps`` (lines of text).
    """

    yearly: Any
    daily: Any
    r: float
    synchronicity: float
    site: dict = field(default_factory=dict)


@dataclass
class CalibrationResult:
    """The findings of a calibration.

    Attributes
    ----------
    parameters : DataFrame or Table
        Per free parameter: ``key``, ``name``, ``unit``, ``start``,
        ``best``, ``low`` and ``high`` (the range of values among the sets
        whose calibration r is not significantly below the best),
        ``range_of`` (``answer``; ``fit not kept`` where the start was kept
        and the range is the fit's; ``not computed`` after a stop, when
        no parameter is identifiable), ``identifiable``, ``span_low`` and ``span_high`` (its trackbar's
        range) and ``sensitivity``.
    statistics : DataFrame or Table
        One row per set (``start``, ``best``): r, synchronicity and number
        of years over the calibration, verification and all years, and
        RE and CE of the verification years.
    expected_verification_r : float
        r of the held-out predictions of blocked cross-validation over the
        calibration years (``folds`` contiguous folds, each fitted by the
        same method on the others): the figure to quote before any
        verification; NaN with ``folds=0``.
    tuned : dict
        Every tuned value of the best set, as :func:`run` takes ``tuned``.
    run : RunResult
        The run of the best set.
    summary : dict
        The periods, the search's settings, runs, seconds, ``stopped`` and
        ``overfitted``.
    stopped : bool
        True when the search was interrupted: the best set so far.
    text : str
        The summary as ``arbolab-cli calibrate`` prints it.
    notes : list of str
        The warnings ``arbolab-cli calibrate`` prints (a water balance that
        cannot hold, a fit kept at its start, ...).
    """

    parameters: Any
    statistics: Any
    expected_verification_r: float
    tuned: dict
    run: RunResult
    summary: dict
    stopped: bool
    text: str
    notes: list = field(default_factory=list)


def _path(value):
    if isinstance(value, (str, os.PathLike)):
        return os.fspath(value)
    return None


def _columns(data) -> dict:
    """The columns of a DataFrame or a mapping, as numpy arrays by name."""
    if _pd is not None and isinstance(data, _pd.DataFrame):
        return {str(name): data[name].to_numpy() for name in data.columns}
    if isinstance(data, Mapping):
        return {str(name): np.asarray(values) for name, values in data.items()}
    raise TypeError(f"expected a file path, a pandas DataFrame or a dict of arrays, not {type(data).__name__}")


def _days(values) -> np.ndarray:
    """Dates (datetime64, date objects or 'YYYY-MM-DD' texts) as days since 1970-01-01."""
    days = np.asarray(values).astype("datetime64[D]").astype(np.int64)
    if days.size and (days.min() < -(2**31) or days.max() >= 2**31):
        raise ValueError("a date is out of range")
    return days.astype(np.int32)


def _reals(columns, name):
    return np.asarray(columns[name], dtype=np.float64) if name in columns else None


def _climate(climate):
    path = _path(climate)
    if path is not None:
        return path
    c = _columns(climate)
    if "date" not in c and _pd is not None and isinstance(climate, _pd.DataFrame) and \
            isinstance(climate.index, _pd.DatetimeIndex):
        c["date"] = climate.index.to_numpy()
    if "date" not in c:
        raise ValueError("The climate needs the columns date, prcp and tmean or both tmax and tmin")
    latitude = getattr(climate, "attrs", {}).get("latitude")
    return {"date": _days(c["date"]), "tmean": _reals(c, "tmean"), "tmax": _reals(c, "tmax"),
            "tmin": _reals(c, "tmin"), "prcp": _reals(c, "prcp"),
            "latitude": None if latitude is None or (isinstance(latitude, float) and math.isnan(latitude))
            else float(latitude)}


def _whole(values, what):
    array = np.asarray(values)
    if array.dtype.kind in "iu":
        return array.astype(np.int32)
    reals = array.astype(np.float64)
    if np.any(reals != np.round(reals)):
        raise ValueError(f"{what} must be whole numbers")
    return reals.astype(np.int32)


def _chronology(chronology):
    path = _path(chronology)
    if path is not None:
        return path
    c = _columns(chronology)
    if "year" in c and "index" in c:
        return {"year": _whole(c["year"], "the chronology's years"), "index": _reals(c, "index")}
    if _pd is not None and isinstance(chronology, _pd.DataFrame) and len(chronology.columns):
        # A dplR-style crn: the years as the index, the chronology in the first column.
        return {"year": _whole(chronology.index.to_numpy(), "the chronology's years"),
                "index": chronology.iloc[:, 0].to_numpy(dtype=np.float64)}
    raise ValueError("The chronology needs the columns year and index, or the years as its index")


def _named(values, what):
    if values is None:
        return []
    items = values.items() if isinstance(values, Mapping) else values
    out = []
    for name, value in items:
        out.append((str(name), float(value)))
    return out


def _parameters(parameters):
    path = _path(parameters)
    if path is not None:
        return path
    return _named(parameters, "parameters")


def _typed(value):
    """A number as the command line takes it typed: the shortest text that reads back."""
    if value is None:
        return ""
    if isinstance(value, str):
        return value
    if isinstance(value, (int, np.integer)):
        return str(int(value))
    return _arbolab.number_text(float(value))


def _site(parameters, climate, chronology, end_year, latitude, first_year, tuned, climate_units,
          soil_melting, mean_rates, chronology_series, detrend, min_depth, climate_columns=None):
    return {
        "parameters": _parameters(parameters),
        "climate": _climate(climate),
        "chronology": _chronology(chronology),
        "end_year": _typed(end_year),
        "latitude": _typed(latitude),
        "first_year": None if first_year is None else int(first_year),
        "tuned": _named(tuned, "tuned"),
        "soil_melting": bool(soil_melting),
        "mean_rates": bool(mean_rates),
        "climate_units": climate_units or "",
        "climate_columns": _climate_columns(climate_columns),
        "chronology_series": "" if chronology_series is None else str(chronology_series),
        "detrend": detrend,
        "min_depth": int(min_depth),
    }


def _climate_columns(columns):
    """A CSV's columns by header name, as ``--climate-columns`` takes them:
    a mapping ``{"date": "DATE", "tmax": "TMAX"}`` or the text itself."""
    if columns is None:
        return ""
    if isinstance(columns, Mapping):
        return ",".join(f"{k}={v}" for k, v in columns.items())
    return str(columns)


def _run_result(d) -> RunResult:
    return RunResult(yearly=_table(d["yearly"]), daily=_table(d["daily"]), r=d["r"],
                     synchronicity=d["synchronicity"], site=d["site"])


def run(parameters, climate, chronology, end_year, latitude=None, first_year=None, tuned=None,
        climate_units=None, *, soil_melting=False, mean_rates=False, chronology_series=None,
        detrend="spline", min_depth=3, daily=True, climate_columns=None) -> RunResult:
    """Run the model over every year of a site and compare it with the chronology.

    Parameters
    ----------
    parameters : str, path or mapping
        A parameter file (``.par``), or every value of a set by name
        (``P1``..``P31``, ``K1``..``K20``, ``KC1``..``KC10``,
        ``PC1``..``PC20``, ``PS1``..``PS10``, ``KS1``..``KS10``), as
        :func:`read_parameters` gives them.
    climate : str, path, DataFrame or mapping
        Any climate file ``arbolab-cli`` reads (the per-year file of the
        first year, a GHCN-Daily ``.dly`` or station CSV, a NOAA CDO daily
        CSV, a plain CSV), or daily columns ``date``, ``prcp`` (mm) and
        ``tmean`` or ``tmax`` and ``tmin`` (°C), NaN where missing, as
        :func:`read_climate` gives them. Each value is taken as its
        shortest decimal text and rounded once to tenths, as the plain CSV
        written from it reads.
    chronology : str, path, DataFrame or mapping
        A chronology file (year-index lines, Tucson ``.crn``, CSV, or
        Tucson ``.rwl`` ring widths, made a chronology), columns ``year``
        and ``index``, or a dplR-style crn DataFrame (the years as its
        index, the chronology in its first column).
    end_year : int
        The last year of the period.
    latitude : float, optional
        Degrees north. Default: the station file's, or the ``latitude`` in
        ``climate.attrs`` that :func:`read_climate` sets.
    first_year : int, optional
        Default: the climate file's year, or a station record's first whole
        year (not before the chronology, at most 100 years before
        ``end_year``).
    tuned : mapping, optional
        Tuned values by key (``{"P1": 4}``), as a trackbar sets them; a
        calibration's ``tuned``.
    climate_units : {"metric", "standard"}, optional
        The units of a NOAA Climate Data Online CSV.
    climate_columns : mapping or str, optional
        The columns of a CSV climate file by their header names, as
        ``--climate-columns`` takes them: ``{"date": "DATE", "tmax":
        "TMAX", "tmin": "TMIN", "prcp": "PRCP"}`` (``year``, ``month``,
        ``day`` instead of ``date``; any of them).
    soil_melting, mean_rates : bool
        The "Soil Melting" and "Mean of total integral growth rates" boxes.
    chronology_series : str or int, optional
        Which chronology of a file that holds several.
    detrend : {"spline", "negexp"}
        Detrending of ring widths.
    min_depth : int
        Years of a ring-width chronology with fewer series are left out.
    daily : bool
        Keep the daily protocol (about 18,000 rows for 50 years).

    Returns
    -------
    RunResult
        ``yearly``, ``daily``, ``r``, ``synchronicity`` and ``site``.

    Raises
    ------
    ValueError
        Inputs that cannot make a run, with the text ``arbolab-cli`` prints.
    OSError
        A file that cannot be read.

    References
    ----------
    Eckstein, D. & Bauch, J. (1969). Beitrag zur Rationalisierung eines
    dendrochronologischen Verfahrens und zur Analyse seiner Aussagesicherheit.
    Forstwissenschaftliches Centralblatt 88, 230-250. The synchronicity
    (Gleichläufigkeit).
    Menne, M. J., Durre, I., Vose, R. S., Gleason, B. E. & Houston, T. G.
    (2012). An overview of the Global Historical Climatology Network-Daily
    database. J. Atmos. Oceanic Technol. 29, 897-910. The station forms.

    Examples
    --------
    >>> result = arbolab.run("sample.par", "site1950.cli", "sample.crn", 1999, latitude=55.0)
    >>> result.r, result.yearly[["year", "simulated", "observed"]].head()
    """
    site = _site(parameters, climate, chronology, end_year, latitude, first_year, tuned, climate_units,
                 soil_melting, mean_rates, chronology_series, detrend, min_depth, climate_columns)
    return _run_result(_arbolab.run(site, bool(daily)))


def calibrate(parameters, climate, chronology, end_year, latitude=None, first_year=None, tuned=None,
              climate_units=None, calibration=None, verification=None, free=None, budget=None, seed=1,
              threads=None, *, soil_melting=False, mean_rates=False, chronology_series=None,
              detrend="spline", min_depth=3, algorithm="gaco", method=None, folds=5,
              climate_columns=None) -> CalibrationResult:
    """Fit the trackbar parameters to the chronology and judge the fit on other years.

    Takes the arguments of :func:`run`, and:

    Parameters
    ----------
    calibration : (int, int), optional
        The years fitted on. Default: the earlier half of the period.
    verification : (int, int) or "none", optional
        The years that judge the fit; ``"none"`` fits on every year.
        Default: the later half.
    free : list of str, optional
        The keys of the parameters to fit. Default: all 21 but the
        soil-thaw ones without ``soil_melting``.
    method : {"sparse", "shrunk", "forward", "full", "start"}, optional
        How to fit: ``sparse`` (the default) moves only the parameters the
        data ask for; ``shrunk`` every parameter, each kept near its start;
        ``forward`` one parameter at a time; ``full`` every parameter
        without restraint; ``start`` no fit, the starting set's figures.
    folds : int
        Contiguous folds of the cross-validation over the calibration
        years that gives ``expected_verification_r``; 0: none.
    budget : int, optional
        Runs the search may spend on each fit, the calibration's and each
        fold's (default 12000).
    seed : int
        Seed of the search: the same seed and thread count give the same
        result as ``arbolab-cli calibrate``.
    threads : int, optional
        Default: every core.
    algorithm : {"gaco", "ihs", "sga", "de"}
        The optimiser of the ``full`` method.

    Returns
    -------
    CalibrationResult
        ``parameters``, ``statistics``, ``expected_verification_r``,
        ``tuned``, ``run`` (the best set's), ``summary``, ``stopped``,
        ``text``, ``notes``.

    Notes
    -----
    Ctrl-C stops the search and returns the best set so far, with
    ``stopped`` True and a warning.

    References
    ----------
    Schlüter, M., Egea, J. A. & Banga, J. R. (2009). Extended ant colony
    optimization for non-convex mixed integer nonlinear programming.
    Computers & Operations Research 36, 2217-2229.
    Biscani, F. & Izzo, D. (2020). A parallel global multiobjective framework
    for optimization: pagmo. Journal of Open Source Software 5(53), 2338.
    Lewis, R. M. & Torczon, V. (2003). Optimization by direct search: new
    perspectives on some classical and modern methods. SIAM Review 45,
    385-482. The compass search.
    Fritts, H. C. (1976). Tree Rings and Climate. Academic Press. RE.
    Snee, R. D. (1977). Validation of regression models: methods and
    examples. Technometrics 19, 415-428.
    Burman, P., Chow, E. & Nolan, D. (1994). A cross-validatory method for
    dependent data. Biometrika 81, 351-358. Blocked cross-validation.
    Meng, X.-L., Rosenthal, R. & Rubin, D. B. (1992). Comparing correlated
    correlation coefficients. Psychological Bulletin 111, 172-175. The sets
    not significantly worse than the best.
    Cook, E. R., Briffa, K. R. & Jones, P. D. (1994). Spatial regression
    methods in dendroclimatology. Int. J. Climatol. 14, 379-402. CE.
    """
    site = _site(parameters, climate, chronology, end_year, latitude, first_year, tuned, climate_units,
                 soil_melting, mean_rates, chronology_series, detrend, min_depth, climate_columns)
    no_verification = isinstance(verification, str) and verification == "none"
    if isinstance(verification, str) and not no_verification:
        raise ValueError(f'verification must be two years or "none", not "{verification}"')
    options = {
        "free": [str(k) for k in (free or [])],
        "calibration": None if calibration is None else tuple(int(y) for y in calibration),
        "verification": None if verification is None or no_verification else tuple(int(y) for y in verification),
        "no_verification": no_verification,
        "budget": 12000 if budget is None else int(budget),
        "seed": int(seed),
        "threads": 0 if threads is None else int(threads),
        "algorithm": algorithm,
        "method": method or "",
        "folds": int(folds),
    }
    d = _arbolab.calibrate(site, options)
    if d["interrupted"]:
        warnings.warn("calibration interrupted: the best set so far", RuntimeWarning, stacklevel=2)
    summary = {name: (values[0].item() if hasattr(values[0], "item") else values[0])
               for name, values in d["summary"].items()}
    summary = {k: (None if isinstance(v, float) and math.isnan(v) and k.startswith("verification_") else v)
               for k, v in summary.items()}
    return CalibrationResult(
        parameters=_table(d["parameters"]), statistics=_table(d["statistics"]),
        expected_verification_r=float(d["expected_verification_r"]),
        tuned=dict(d["tuned"]), run=_run_result(d["run"]), summary=summary, stopped=d["stopped"], text=d["text"],
        notes=list(d["notes"]))


def read_climate(file, units=None, columns=None):
    """Read a climate file as the run reads it.

    Parameters
    ----------
    file : str or path
        The per-year file of the first year (the later years are found by
        name), a GHCN-Daily ``.dly`` or station CSV, a NOAA Climate Data
        Online daily CSV, or a plain CSV.
    units : {"metric", "standard"}, optional
        The units of a NOAA Climate Data Online CSV.
    columns : mapping or str, optional
        The columns of a CSV by their header names, as ``climate_columns``
        of :func:`run`.

    Returns
    -------
    DataFrame or Table
        ``date`` (datetime64), ``tmean`` (°C) and ``prcp`` (mm), one row
        per day from the first to the last, NaN where missing; ``attrs``
        holds ``kind``, ``station`` and ``latitude``.
    """
    d = _arbolab.read_climate(os.fspath(file), units or "", _climate_columns(columns))
    return _table(d["days"], {"kind": d["kind"], "station": d["station"], "latitude": d["latitude"]})


def _ring_widths(rwl):
    path = _path(rwl)
    if path is not None:
        return path
    if _pd is not None and isinstance(rwl, _pd.DataFrame):
        columns = {"year": _whole(rwl.index.to_numpy(), "the ring widths' years")}
        columns.update({str(name): rwl[name].to_numpy(dtype=np.float64) for name in rwl.columns})
        return columns
    c = _columns(rwl)
    if "year" not in c:
        raise ValueError("The ring widths need a year column, or the years as the DataFrame's index")
    out = {"year": _whole(c.pop("year"), "the ring widths' years")}
    out.update({name: np.asarray(v, dtype=np.float64) for name, v in c.items()})
    return out


def build_chronology(rwl, detrend="spline", min_depth=3):
    """Build a standard chronology from ring widths, as the run builds one.

    Each series is detrended, ratio indices are taken and their robust
    mean (Tukey's biweight) per year; years with fewer than ``min_depth``
    series are left out.

    Parameters
    ----------
    rwl : str, path, DataFrame or mapping
        A Tucson ``.rwl`` file (or any chronology file, read as the run
        reads it), or ring widths as dplR keeps them: the years as the
        DataFrame's index (or a ``year`` column), one column per series,
        NaN outside a series.
    detrend : {"spline", "negexp"}
        A cubic smoothing spline with a 50 % response at two thirds of each
        series' length, or a modified negative exponential that falls back
        to a straight line.
    min_depth : int
        The fewest series a year must have.

    Returns
    -------
    DataFrame or Table
        ``year``, ``index`` and ``depth``; ``attrs`` holds ``rbar`` (pairs
        overlapping 30 years or more), ``eps`` (at the mean depth),
        ``series``, ``rbar_pairs``, ``mean_depth`` and ``report``.

    References
    ----------
    Cook, E. R. & Peters, K. (1981). The smoothing spline. Tree-Ring
    Bulletin 41, 45-53.
    Fritts, H. C. (1976). Tree Rings and Climate. Academic Press.
    Wigley, T. M. L., Briffa, K. R. & Jones, P. D. (1984). On the average
    value of correlated time series. J. Climate Appl. Meteor. 23, 201-213.
    Mosteller, F. & Tukey, J. W. (1977). Data Analysis and Regression.
    Addison-Wesley.
    """
    d = _arbolab.build_chronology(_ring_widths(rwl), detrend, int(min_depth), "")
    attrs = {k: d[k] for k in ("kind", "name", "rbar", "eps", "series", "rbar_pairs", "mean_depth", "report")}
    return _table(d["years"], attrs)


def read_rwl(file):
    """Read a Tucson ``.rwl`` ring-width file as dplR's ``read.rwl`` keeps it.

    Returns
    -------
    DataFrame or Table
        One column per series (mm), NaN outside a series or where a ring
        was not measured; the years as the DataFrame's index (a ``year``
        column in a :class:`Table`). ``attrs["notes"]`` says where the file
        was odd and how it was read.
    """
    columns, notes = _arbolab.read_rwl(os.fspath(file))
    return _table(columns, {"notes": notes}, index="year")


def read_parameters(file):
    """Every value of a parameter file by name, in file order.

    Returns
    -------
    dict
        ``P1``..``P31``, ``K1``..``K20``, ``KC1``..``KC10``, ``PC1``..``PC20``,
        ``PS1``..``PS10``, ``KS1``..``KS10``: what :func:`run` takes as
        ``parameters`` once changed.
    """
    return dict(_arbolab.read_parameters(os.fspath(file)))
