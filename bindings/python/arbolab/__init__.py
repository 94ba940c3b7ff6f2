"""Arbolab from Python: a daily process model of tree radial growth, run and
calibrated against a tree-ring chronology.

The functions take file paths or data in memory (pandas DataFrames, or
dicts of numpy arrays) and give their results in memory: pandas DataFrames
where pandas is installed, otherwise :class:`Table` dicts of numpy arrays.
They run the same code as ``arbolab-cli``, so a run here equals the
command's run to the last digit.

Errors from bad input raise :class:`ValueError`, files that cannot be read
raise :class:`OSError`, each with the text ``arbolab-cli`` prints, its
options named as these functions' arguments (``climate_units``, not
``--climate-units``).

Periods (``calibration``, ``verification``) are ``"1970-2000"`` or two
years, ``(1970, 2000)`` or ``[1970, 2000]``. A chronology is a file, a
pandas Series indexed by year, a DataFrame, a mapping of ``year`` and
``index`` columns, or a numpy array of two columns (year, index).
"""

from __future__ import annotations

import math
import numbers
import os
import re
import warnings
from dataclasses import dataclass, field
from typing import Any, Mapping

import numpy as np

from . import _arbolab

__all__ = ["run", "calibrate", "pseudo_proxy", "scenario", "sensitivity", "read_climate", "build_chronology", "read_rwl",
           "read_parameters", "RunResult", "CalibrationResult", "PseudoProxyResult", "Table"]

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


def _fixed(value, decimals):
    return "NaN" if value is None or (isinstance(value, float) and math.isnan(value)) else f"{value:.{decimals}f}"


def _p_text(p):
    if p is None or math.isnan(p):
        return "p undefined"
    return "p < 0.001" if p < 0.001 else f"p = {p:.3f}"


def _rows(table):
    if table is None:
        return 0
    if USE_PANDAS and isinstance(table, _pd.DataFrame):
        return len(table)
    return len(next(iter(table.values()))) if len(table) else 0


@dataclass(repr=False)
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
    n : int
        The years compared (with both a simulated and an observed index).
    p : float
        Two-sided p of ``r`` against no correlation (Student's t on
        ``n - 2`` degrees of freedom, the years taken as independent); NaN
        for fewer than 3 years.
    site : dict
        What reading the inputs found: ``climate_kind``,
        ``chronology_kind``, ``station``, ``latitude``,
        ``latitude_from_station``, ``first_year``, ``last_year``,
        ``chronology_report`` and ``gaps`` (lines of text), ``warnings``
        (what looks wrong but did not stop the run: a latitude far from the
        metadata's, chronologies whose stands lie far apart) and
        ``climate_adjustment`` (the lapse-rate adjustment from station to
        stand as ``arbolab-cli`` prints it, or why none; empty: nothing to say).
    chronologies : list of dict
        With several chronologies (their paths in one text separated by
        ``;``): per chronology its ``chronology``, ``r`` and
        ``synchronicity``, the first the run's own; empty for one.
    """

    yearly: Any
    daily: Any
    r: float
    synchronicity: float
    site: dict = field(default_factory=dict)
    n: int = 0
    p: float = math.nan
    chronologies: list = field(default_factory=list)

    def __repr__(self):
        s = self.site or {}
        where = ", ".join(x for x in (s.get("climate_kind"), s.get("chronology_kind"),
                                       f"latitude {s['latitude']}" if s.get("latitude") else "") if x)
        lines = [f"<arbolab RunResult {s.get('first_year', '?')}-{s.get('last_year', '?')}"
                 + (f" ({where})" if where else "") + ">",
                 f"  r = {_fixed(self.r, 3)} (n = {self.n}, {_p_text(self.p)}), "
                 f"synchronicity {_fixed(self.synchronicity, 1)} %",
                 f"  yearly: {_rows(self.yearly)} years; daily: {_rows(self.daily)} days"]
        if s.get("gaps"):
            lines.append(f"  climate gaps: {len(s['gaps'])} (site['gaps'])")
        return "\n".join(lines)


@dataclass(repr=False)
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
        The run of the best set. With ``method="posterior"`` its ``yearly``
        also holds the posterior's index beside each year, standardised
        over the calibration years: ``posterior_median_set`` (the answer's
        index, the draw nearest the predictive mean; named for the earlier
        answer, the median),
        ``posterior_mean`` (the posterior-predictive mean),
        ``posterior_mean_low`` and ``posterior_mean_high`` (the 90 % band of
        that mean), ``posterior_predictive_low`` and
        ``posterior_predictive_high`` (the 90 % band with the AR(1) noise).
    summary : dict
        The periods, the search's settings, runs, seconds, ``stopped``,
        ``overfitted`` and ``posterior_predictive_verification_r`` (NaN but
        for ``method="posterior"``).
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

    def __repr__(self):
        m = self.summary
        period = f"calibration {m.get('calibration_first')}-{m.get('calibration_last')}"
        if m.get("verification_first") is not None:
            period += f", verification {m['verification_first']}-{m['verification_last']}"
        lines = [f"<arbolab CalibrationResult {period}: method {m.get('method')}, "
                 f"{int(m.get('runs', 0))} runs in {m.get('seconds', 0):.1f} s"
                 + (", stopped: the best set so far" if self.stopped else "") + ">"]
        stats = _records(self.statistics)
        best = next((row for row in stats if row.get("set") == "best"), None)
        if best is not None:
            lines.append(f"  {'best set':<12} {'r':>7} {'n':>4}  {'p':<10} synchronicity")
            for part, label in (("calibration", "calibration "), ("verification", "verification"), ("all", "all years   ")):
                n = best.get(f"{part}_years")
                r = best.get(f"{part}_r")
                if n is None or (isinstance(n, float) and math.isnan(n)) or (r is not None and math.isnan(r) and part == "verification"):
                    continue
                p = _arbolab.correlation_p(float(r), int(n))
                lines.append(f"  {label} {_fixed(r, 3):>7} {int(n):>4}  {_p_text(p):<10} "
                             f"{_fixed(best.get(f'{part}_synchronicity'), 1)} %")
            if not math.isnan(best.get("RE", math.nan)):
                lines.append(f"  RE {_fixed(best['RE'], 3)}, CE {_fixed(best['CE'], 3)}")
        lines.append("  expected verification r (cross-validated): "
                     + (_fixed(self.expected_verification_r, 3) if not math.isnan(self.expected_verification_r)
                        else "not computed (folds=0)"))
        params = _records(self.parameters)
        if params:
            # Every free parameter while they are few, else the ones the fit moved.
            few = len(params) <= 6
            shown = [row for row in params if few or row["start"] != row["best"]]
            moved = ", ".join(f"{row['key']} {row['start']:g} -> {row['best']:g}" for row in shown)
            lines.append(f"  {len(params)} free: {moved}" if few else
                         f"  {len(params)} free, {len(shown)} moved" + (f": {moved}" if shown else ""))
        if self.notes:
            lines.append(f"  {len(self.notes)} note(s): see .notes")
        return "\n".join(lines)


@dataclass(repr=False)
class PseudoProxyResult:
    """The findings of a pseudo-proxy study: what a site's data let a
    calibration pin down.

    Attributes
    ----------
    summary : dict
        ``cases`` (finished), ``noise_r`` and ``noise_r_from`` (how it was
        chosen), ``mean_start_r``, ``mean_truth_r`` and ``mean_fitted_r``
        (mean verification r of the starting set, the truths and the fits),
        ``share_of_gain`` ((fitted - start) / (truth - start) of the means;
        NaN where the truths verify no better than the start),
        ``below_start`` (fits more than 0.05 below the start),
        ``truth_below_start`` (truths themselves more than 0.05 below it),
        ``kept_start``, ``without_r`` (cases left out of the means),
        ``estimate_error`` (mean |expected - verification r|; NaN with
        ``folds=0``), ``estimate_floor`` (the mean of the cases'
        ``verification_r_floor``), ``not_converged`` (posteriors with R-hat 1.1 or
        above), ``seconds`` and ``stopped``.
    parameters : DataFrame or Table
        Per free parameter: ``key``, ``span_low``, ``span_high``, ``moved``
        (cases whose truth moved it), ``recovered`` (of those, the fit within
        a tenth of its span of the truth and nearer than the start) and
        ``moved_wrongly`` (cases whose truth left it and the fit moved it by
        more than a tenth of its span).
    cases : DataFrame or Table
        Per case: ``truth`` (from 1), ``swapped`` (the halves swapped), the
        ``calibration_first``/``_last`` and ``verification_first``/``_last``
        years, ``moved`` (the keys its truth moved, joined by commas),
        ``start_r``, ``truth_r``, ``fitted_r`` and ``expected_r``
        (verification r of each set, and the calibration's expected one),
        ``truth_period_r``, ``truth_calibration_r``, ``kept_start``,
        ``r_hat`` (the posterior's, inf where the budget left its chains
        too short to judge; NaN otherwise), ``predictive_r`` (the
        verification r of the posterior-predictive mean; NaN otherwise),
        ``verification_r_floor`` (the least mean |estimate - verification
        r| of any estimate of the answer's verification r made from the
        calibration years, even one told the truth and the noise's law),
        ``seconds``, and every
        free parameter's value in the truth (``truth_P1``, ...) and in the
        fit (``fitted_P1``, ...).
    stopped : bool
        True when the study was interrupted: the cases finished so far.
    text : str
        The study as ``arbolab-cli pseudo-proxy`` prints it.
    site : dict
        What reading the site found, as a calibration's ``run.site``: its
        ``warnings`` and ``climate_adjustment`` among it; ``first_year`` and
        ``last_year`` span the cases' halves.
    """

    summary: dict
    parameters: Any
    cases: Any
    stopped: bool
    text: str
    site: dict = field(default_factory=dict)

    def __repr__(self):
        m = self.summary
        share = m.get("share_of_gain", math.nan)
        lines = [f"<arbolab PseudoProxyResult {m.get('cases')} cases, noise r {_fixed(m.get('noise_r'), 2)} "
                 f"({m.get('noise_r_from')}), {m.get('seconds', 0):.1f} s"
                 + (", stopped: the cases finished" if self.stopped else "") + ">",
                 f"  mean verification r: start {_fixed(m.get('mean_start_r'), 3)}, truth {_fixed(m.get('mean_truth_r'), 3)}, "
                 f"fitted {_fixed(m.get('mean_fitted_r'), 3)}",
                 "  share of the attainable gain: " + (f"{100 * share:.0f} %" if not math.isnan(share)
                                                       else "undefined (the truths verify no better than the start)"),
                 f"  below start - 0.05: {m.get('below_start')}; start kept: {m.get('kept_start')}"
                 + (f"; not converged: {m['not_converged']}" if m.get("not_converged") else ""),
                 "  mean |expected - verification r|: "
                 + (_fixed(m.get("estimate_error"), 3) if not math.isnan(m.get("estimate_error", math.nan))
                    else "not computed (folds=0)")
                 + f" (floor {_fixed(m.get('estimate_floor'), 3)})"]
        params = _records(self.parameters)
        moved = [row for row in params if row["moved"]]
        if moved:
            lines.append("  recovered: " + ", ".join(f"{row['key']} {row['recovered']}/{row['moved']}" for row in moved))
        return "\n".join(lines)


def _records(table):
    """The rows of a DataFrame or a Table as dicts of plain values."""
    if table is None:
        return []
    if USE_PANDAS and isinstance(table, _pd.DataFrame):
        return [{k: (v.item() if hasattr(v, "item") else v) for k, v in row.items()}
                for row in table.to_dict("records")]
    names = list(table)
    count = _rows(table)
    return [{k: (table[k][i].item() if hasattr(table[k][i], "item") else table[k][i]) for k in names}
            for i in range(count)]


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
    if name not in columns:
        return None
    values = np.asarray(columns[name])
    if values.dtype.kind not in "iuf":
        raise ValueError(f"climate: the column {name} must be numbers, not {values.dtype}")
    return values.astype(np.float64)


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


_INT32 = (-(2**31), 2**31 - 1)


def _index_values(values):
    array = np.asarray(values)
    if array.dtype.kind not in "iufb":
        raise ValueError(f"chronology: the index values must be numbers, not {array.dtype}")
    return array.astype(np.float64)


def _whole(values, what):
    """Whole numbers for int32 columns; a fraction or a value beyond 32 bits is
    refused, never rounded or wrapped."""
    array = np.asarray(values)
    if array.dtype.kind not in "iuf":  # booleans ("b") and texts among them
        raise ValueError(f"{what} must be whole numbers, not {array.dtype}")
    if array.dtype.kind in "iu":
        if array.size and (array.min() < _INT32[0] or array.max() > _INT32[1]):
            raise ValueError(f"{what} must lie within {_INT32[0]} to {_INT32[1]}")
        return array.astype(np.int32)
    reals = array.astype(np.float64)
    if np.any(~np.isfinite(reals)) or np.any(reals != np.round(reals)):
        raise ValueError(f"{what} must be whole numbers")
    if reals.size and (reals.min() < _INT32[0] or reals.max() > _INT32[1]):
        raise ValueError(f"{what} must lie within {_INT32[0]} to {_INT32[1]}")
    return reals.astype(np.int32)


def _integer(value, name, low=_INT32[0], high=_INT32[1]):
    """One whole number for the argument `name`: an int (or numpy integer),
    never a float, which would be rounded or cut silently."""
    if isinstance(value, (bool, np.bool_)) or not isinstance(value, numbers.Integral):
        what = type(value).__name__
        shown = f" {value!r}" if isinstance(value, (numbers.Number, str)) else ""
        raise ValueError(f"{name} must be a whole number (an int), not the {what}{shown}")
    v = int(value)
    if v < low or v > high:
        raise ValueError(f"{name} {v} is out of range: it must lie within {low} to {high}")
    return v


def _year_text(value, name):
    """A year as the command line takes it typed; text passes as typed."""
    if value is None:
        return ""
    if isinstance(value, str):
        return value
    return str(_integer(value, name))


_PERIOD = re.compile(r"\s*(-?\d+)\s*-\s*(-?\d+)\s*")


def _period(value, name):
    """A period as "1970-2000", (1970, 2000) or [1970, 2000]."""
    if value is None:
        return None
    if isinstance(value, str):
        m = _PERIOD.fullmatch(value)
        if not m:
            raise ValueError(f'{name} "{value}" is not Y1-Y2: give "1970-2000" or two years, (1970, 2000)')
        return _integer(int(m.group(1)), name), _integer(int(m.group(2)), name)
    try:
        years = list(value)
    except TypeError:
        raise ValueError(f'{name} must be "Y1-Y2" or two years, such as (1970, 2000), not {value!r}') from None
    if len(years) != 2:
        raise ValueError(f'{name} must be two years, (first, last), or "Y1-Y2"; got {len(years)} values')
    return _integer(years[0], f"{name}'s first year"), _integer(years[1], f"{name}'s last year")


def _chronology(chronology):
    path = _path(chronology)
    if path is not None:
        return path
    if _pd is not None and isinstance(chronology, _pd.Series):
        # A chronology as a Series: the years as its index.
        return {"year": _whole(chronology.index.to_numpy(), "the chronology's years (the Series' index)"),
                "index": _index_values(chronology.to_numpy())}
    if isinstance(chronology, np.ndarray):
        if chronology.ndim != 2 or chronology.shape[1] != 2:
            raise ValueError("chronology: a numpy array needs two columns, year and index (shape (n, 2)), not shape "
                             f"{chronology.shape}; or give a pandas Series indexed by year")
        return {"year": _whole(chronology[:, 0], "the chronology's years (the array's first column)"),
                "index": _index_values(chronology[:, 1])}
    c = _columns(chronology)
    if "year" in c and "index" in c:
        return {"year": _whole(c["year"], "the chronology's years"), "index": _index_values(c["index"])}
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
        if isinstance(value, (bool, np.bool_)) or not isinstance(value, numbers.Real):
            raise ValueError(f"{what}: {name} must be a number, not the {type(value).__name__} {value!r}")
        v = float(value)
        if not math.isfinite(v):
            raise ValueError(f"{what}: {name} is {v}, not a finite number")
        out.append((str(name), v))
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


def _more(**settings):
    """The given settings as (name, text) pairs: a text as it is, a number
    as its shortest text, a list of texts or numbers joined by commas."""
    out = []
    for name, value in settings.items():
        if value is None:
            continue
        if isinstance(value, (bool, np.bool_)):
            raise ValueError(f"{name} must be a text or a number, not {value!r}")
        if isinstance(value, (list, tuple)):
            text = ",".join(_typed(v) for v in value)
        elif isinstance(value, (str, numbers.Real)):
            if isinstance(value, numbers.Real) and not math.isfinite(float(value)):
                raise ValueError(f"{name} is {float(value)}, not a finite number")
            text = _typed(value)
        else:
            raise ValueError(f"{name} must be a text or a number, not the {type(value).__name__} {value!r}")
        out.append((name, text))
    return out


def _site(parameters, climate, chronology, end_year, latitude, first_year, tuned, climate_units,
          soil_melting, mean_rates, chronology_series, detrend, min_depth, climate_columns=None, more=()):
    return {
        "more": list(more),
        "parameters": _parameters(parameters),
        "climate": _climate(climate),
        "chronology": _chronology(chronology),
        "end_year": _year_text(end_year, "end_year"),
        "latitude": _latitude(latitude),
        "first_year": None if first_year is None else _integer(first_year, "first_year"),
        "tuned": _named(tuned, "tuned"),
        "soil_melting": bool(soil_melting),
        "mean_rates": bool(mean_rates),
        "climate_units": climate_units or "",
        "climate_columns": _climate_columns(climate_columns),
        "chronology_series": "" if chronology_series is None else str(chronology_series),
        "detrend": detrend,
        "min_depth": _integer(min_depth, "min_depth"),
    }


def _latitude(value):
    if isinstance(value, numbers.Real) and not isinstance(value, (bool, np.bool_)) and not math.isfinite(float(value)):
        raise ValueError(f"latitude is {float(value)}, not a finite number")
    return _typed(value)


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
                     synchronicity=d["synchronicity"], site=d["site"], n=int(d["n"]), p=float(d["p"]),
                     chronologies=list(d.get("chronologies", [])))


def run(parameters, climate, chronology, end_year, latitude=None, first_year=None, tuned=None,
        climate_units=None, *, soil_melting=False, mean_rates=False, chronology_series=None,
        detrend="spline", min_depth=3, daily=True, climate_columns=None, chronology_type=None, spline_nyrs=None, rbar=None, eps_n=None, tree_ids=None,
        zero_rings=None, pith_offsets=None, stand_elevation=None, station_elevation=None, lapse_rate=None) -> RunResult:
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
        Tucson ``.rwl`` ring widths, made a chronology; several files as
        one text of paths separated by ``;``, each one's r in
        ``chronologies``), columns ``year``
        and ``index``, a dplR-style crn DataFrame (the years as its
        index, the chronology in its first column), a pandas Series
        indexed by year, or a numpy array of two columns (year, index).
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
    detrend : {"spline", "negexp", "ads", "rcs", "signal-free"}
        Detrending of ring widths (as ``import-chronology --detrend``).
    min_depth : int
        Years of a ring-width chronology with fewer series are left out.
    daily : bool
        Keep the daily protocol (about 18,000 rows for 50 years).
    chronology_type, spline_nyrs, rbar, eps_n, tree_ids, zero_rings, pith_offsets : str or number, optional
        How ring widths are made a chronology, as ``import-chronology``'s
        options of the same names take them: ``chronology_type`` standard or
        residual (pre-whitened series), ``spline_nyrs`` the spline's
        stiffness in years, ``rbar`` and ``eps_n`` how the statistics are
        taken, ``tree_ids``, ``zero_rings`` and ``pith_offsets`` as the
        command line takes them. Given as text (numbers are typed for you).
    stand_elevation, station_elevation : number or str, optional
        Metres; with ``stand_elevation`` the station's temperatures are
        moved by ``lapse_rate`` (°C per km, default -6.5) over the height
        between them. ``stand_elevation`` defaults to the elevation the
        ITRDB metadata beside the chronology file gives; ``"none"`` leaves
        the station's temperatures as they are.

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
                 soil_melting, mean_rates, chronology_series, detrend, min_depth, climate_columns,
                 _more(chronology_type=chronology_type, spline_nyrs=spline_nyrs, rbar=rbar, eps_n=eps_n, tree_ids=tree_ids, zero_rings=zero_rings, pith_offsets=pith_offsets, stand_elevation=stand_elevation, station_elevation=station_elevation, lapse_rate=lapse_rate))
    return _run_result(_arbolab.run(site, bool(daily)))


def calibrate(parameters, climate, chronology, end_year, latitude=None, first_year=None, tuned=None,
              climate_units=None, calibration=None, verification=None, free=None, budget=None, seed=1,
              threads=None, *, soil_melting=False, mean_rates=False, chronology_series=None,
              detrend="spline", min_depth=3, algorithm="gaco", method=None, folds=5,
              climate_columns=None, chronology_type=None, spline_nyrs=None, rbar=None, eps_n=None, tree_ids=None,
              zero_rings=None, pith_offsets=None, stand_elevation=None, station_elevation=None, lapse_rate=None, decision=None, prior_width=None) -> CalibrationResult:
    """Fit the trackbar parameters to the chronology and judge the fit on other years.

    Takes the arguments of :func:`run`, and:

    Parameters
    ----------
    decision : {"cv", "significant", "none"}, optional
        Between the starting set and the fit: ``"cv"`` (the default) keeps
        the fit only where its cross-validated r beats the start's,
        ``"significant"`` only where it beats it significantly (one-sided,
        5 %), ``"none"`` takes the fit.
    prior_width : number or str, optional
        With ``method="posterior"``: the prior's deviation about the start in
        spans of each trackbar (0: uniform; default 0.1).
    calibration : "Y1-Y2" or (int, int), optional
        The years fitted on, ``"1950-1979"`` or ``(1950, 1979)``. Default:
        the earlier half of the period.
    verification : "Y1-Y2", (int, int) or "none", optional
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
        Model runs the whole calibration may make: each fit, the
        calibration's and each fold's, 8 %, the ranges the rest
        (default 150000).
    seed : int
        0 to 2**64 - 1. Seed of the search: the same seed and thread count give the same
        result as ``arbolab-cli calibrate``.
    threads : int, optional
        1 to 1024. Default: every core.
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
                 soil_melting, mean_rates, chronology_series, detrend, min_depth, climate_columns,
                 _more(chronology_type=chronology_type, spline_nyrs=spline_nyrs, rbar=rbar, eps_n=eps_n, tree_ids=tree_ids, zero_rings=zero_rings, pith_offsets=pith_offsets, stand_elevation=stand_elevation, station_elevation=station_elevation, lapse_rate=lapse_rate, decision=decision, prior_width=prior_width))
    options = _calibration_options(calibration, verification, free, budget, seed, threads, algorithm, method, folds)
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


def pseudo_proxy(parameters, climate, chronology, end_year, latitude=None, first_year=None, tuned=None,
                 climate_units=None, calibration=None, verification=None, free=None, budget=None, seed=1,
                 threads=None, *, cases=20, moved=4, move=None, noise_r=None, persistence=0.4, both_halves=False,
                 free_moved=False, start_at_truth=False, study_seed=1, soil_melting=False, mean_rates=False, chronology_series=None,
                 detrend="spline", min_depth=3, algorithm="gaco", method=None, folds=5, climate_columns=None,
                 chronology_type=None, spline_nyrs=None, rbar=None, eps_n=None, tree_ids=None, zero_rings=None,
                 pith_offsets=None, stand_elevation=None, station_elevation=None, lapse_rate=None, decision=None,
                 prior_width=None) -> PseudoProxyResult:
    """What this site's climate and years let a calibration pin down.

    Takes the arguments of :func:`calibrate`, and studies, as ``arbolab-cli
    pseudo-proxy`` does, ``cases`` hidden truth sets: the starting set with
    parameters moved, its simulated index plus AR(1) noise scaled so that
    the truth reaches ``noise_r`` with it over all years, each calibrated
    exactly as :func:`calibrate` would and verified on the held-out years,
    where the truth's own r is the ceiling of any fit.

    Parameters
    ----------
    cases : int
        Hidden truths (1 to 100000).
    moved : int
        Parameters each truth moves, chosen at random among the free ones.
    move : list of str or str, optional
        Exactly the parameters every truth moves (``["P1", "P22"]`` or
        ``"P1,P22"``), instead of ``moved``.
    noise_r : float, optional
        r of a truth with its pseudo-chronology over all years, between 0
        and 1. Default: the starting set's r with this site's chronology, or
        0.55 where that is below 0.2 or above 0.9.
    persistence : float
        AR(1) coefficient of the noise, between -1 and 1.
    both_halves : bool
        Fit each truth on the calibration years and again with the halves
        swapped.
    free_moved : bool
        Each case frees exactly the parameters its truth moved: what a fit
        could recover if it knew them.
    start_at_truth : bool
        Each case's calibration starts from its truth instead of the starting
        set (the start's r stays the starting set's): what a fit keeps of the
        gain from the best place there is.
    study_seed : int
        Seed of the truths and their noise (``seed`` is the search's).
    threads : int, optional
        Cases calibrated at once, one core each. Default: every core.

    Returns
    -------
    PseudoProxyResult
        ``summary``, ``parameters``, ``cases``, ``stopped``, ``text``.

    Notes
    -----
    Ctrl-C stops the study with the cases finished so far, ``stopped``
    True and a warning.

    References
    ----------
    Mann, M. E. & Rutherford, S. (2002). Climate reconstruction using
    'pseudoproxies'. Geophysical Research Letters 29, 1501.
    Smerdon, J. E. (2012). Climate models as a test bed for climate
    reconstruction methods: pseudoproxy experiments. WIREs Climate Change
    3, 63-77.

    Examples
    --------
    >>> s = arbolab.pseudo_proxy("sample.par", "site1950.cli", "sample.crn", 1999, latitude=55.0,
    ...                          free=["P1", "P22", "P18"], cases=4, moved=1, budget=2000)
    >>> s.summary["share_of_gain"], s.parameters
    """
    site = _site(parameters, climate, chronology, end_year, latitude, first_year, tuned, climate_units,
                 soil_melting, mean_rates, chronology_series, detrend, min_depth, climate_columns,
                 _more(chronology_type=chronology_type, spline_nyrs=spline_nyrs, rbar=rbar, eps_n=eps_n, tree_ids=tree_ids,
                       zero_rings=zero_rings, pith_offsets=pith_offsets, stand_elevation=stand_elevation,
                       station_elevation=station_elevation, lapse_rate=lapse_rate, decision=decision,
                       prior_width=prior_width))
    options = _calibration_options(calibration, verification, free, budget, seed, threads, algorithm, method, folds)
    if isinstance(move, str):
        move = [k.strip() for k in move.split(",")]
    study = {
        "cases": _integer(cases, "cases"),
        "moved": _integer(moved, "moved"),
        "move": [str(k) for k in (move or [])],
        "noise_r": 0.0 if noise_r is None else _fraction(noise_r, "noise_r"),
        "persistence": _fraction(persistence, "persistence"),
        "both_halves": bool(both_halves),
        "free_moved": bool(free_moved),
        "start_at_truth": bool(start_at_truth),
        "study_seed": _integer(study_seed, "study_seed", 0, 2**64 - 1),
    }
    d = _arbolab.pseudo_proxy(site, options, study)
    if d["interrupted"]:
        warnings.warn("pseudo-proxy study interrupted: the cases finished so far", RuntimeWarning, stacklevel=2)
    summary = {name: (values[0].item() if hasattr(values[0], "item") else values[0])
               for name, values in d["summary"].items()}
    return PseudoProxyResult(summary=summary, parameters=_table(d["parameters"]), cases=_table(d["cases"]),
                             stopped=d["stopped"], text=d["text"], site=d["site"])


def _fraction(value, name):
    """One finite number for the argument `name` (its bounds are the core's)."""
    if isinstance(value, (bool, np.bool_)) or not isinstance(value, numbers.Real) or not math.isfinite(float(value)):
        raise ValueError(f"{name} must be one finite number, not {value!r}")
    return float(value)


def _calibration_options(calibration, verification, free, budget, seed, threads, algorithm, method, folds):
    """The search's settings as the module takes them, each checked under its argument's name."""
    no_verification = isinstance(verification, str) and verification.strip() == "none"
    if isinstance(free, str):
        free = [k.strip() for k in free.split(",")]
    return {
        "free": [str(k) for k in (free or [])],
        "calibration": _period(calibration, "calibration"),
        "verification": None if no_verification else _period(verification, "verification"),
        "no_verification": no_verification,
        "budget": 150000 if budget is None else _integer(budget, "budget", 1, 2**63 - 1),
        "seed": _integer(seed, "seed", 0, 2**64 - 1),
        "threads": 0 if threads is None else _integer(threads, "threads", 1, 1024),
        "algorithm": algorithm,
        "method": method or "",
        "folds": _integer(folds, "folds"),
    }


def _renamed(old, new, value, given):
    """The value of an argument given under its old name, with a warning."""
    if given is None:
        return value
    warnings.warn(f"{old}= is now {new}=, as run() and calibrate() call it; {old}= will go",
                  DeprecationWarning, stacklevel=3)
    if value is not None:
        raise ValueError(f"give {new} or {old}, not both")
    return given


def scenario(parameters, climate, chronology, end_year, latitude=None, first_year=None, tuned=None,
             climate_units=None, *, delta_t=(0,), precip_factor=(1,), months=None, ensemble=None, ensemble_sets=200,
             seed=1, threads=None, soil_melting=False, mean_rates=False, chronology_series=None, detrend="spline",
             min_depth=3, climate_columns=None, chronology_type=None, spline_nyrs=None, rbar=None, eps_n=None, tree_ids=None,
             zero_rings=None, pith_offsets=None, stand_elevation=None, station_elevation=None, lapse_rate=None):
    """Run a site under climate scenarios made from its own daily record.

    Takes the arguments of :func:`run`, and runs every combination of a
    temperature shift and a precipitation factor (delta change, Maraun
    2016), as ``arbolab-cli scenario`` does; ΔT 0 with factor 1, the
    baseline, is added where the lists lack it.

    Parameters
    ----------
    delta_t : sequence of float
        Shifts of every day's temperature, °C.
    precip_factor : sequence of float
        Factors of every day's precipitation, above 0.
    months : str, optional
        The months the deltas apply to: ``"6-8"``, ``"12-2"`` or ``"7"``.
        Default: the whole year.
    ensemble : sequence of mappings, DataFrame, str or path, optional
        Further parameter sets, tuned values by key on top of ``tuned``
        (``[{"P1": 5}, {"P1": 7, "P22": 100}]``, or a DataFrame with a
        column per key and a row per set, NaN keeping the site's value): each
        figure gets ``low``, ``median`` and ``high`` (5 %, 50 % and 95 %
        over them). A path is read as ``arbolab-cli scenario --ensemble``
        reads it: a CSV of sets, or a calibration's JSON report
        (``arbolab-cli calibrate --report``), whose ranges ``ensemble_sets``
        sets are drawn within.
    ensemble_sets : int
        The sets drawn within a calibration report's ranges (1 to 100000).
    seed : int
        Seed of those draws: the same seed, the same sets as the command's.
    threads : int, optional
        Default: every core.

    Returns
    -------
    DataFrame
        One row per scenario and figure: ``delta_t``, ``precip_factor``,
        ``months``, ``figure``, ``value`` (and ``sets``, ``low``,
        ``median``, ``high`` with an ensemble). The figures: ``r``,
        ``mean_growth``, ``relative_growth`` (against the baseline of the
        same set), ``season_start``, ``season_end``, ``season_length``
        (days), ``share_temperature_limited``, ``share_too_dry``,
        ``share_too_wet`` (of the growth-season days), ``index_sd``,
        ``mean_sensitivity`` and ``month_MM_<class>`` (per month, the share
        of its days by what limits them).

    Raises
    ------
    ValueError
        A factor at or below 0, a month outside 1-12, a key that is not a
        parameter's, or inputs that cannot make a run.

    References
    ----------
    Maraun, D. (2016). Bias correcting climate change simulations - a
    critical review. Current Climate Change Reports 2, 211-220.
    Fritts, H. C. (1976). Tree Rings and Climate. Academic Press. Mean
    sensitivity.

    Examples
    --------
    >>> s = arbolab.scenario("sample.par", "site1950.cli", "sample.crn", 1999, latitude=55.0,
    ...                      delta_t=[0, 2], precip_factor=[0.8, 1])
    >>> s[s.figure == "relative_growth"]
    """
    site = _site(parameters, climate, chronology, end_year, latitude, first_year, tuned, climate_units,
                 soil_melting, mean_rates, chronology_series, detrend, min_depth, climate_columns,
                 _more(chronology_type=chronology_type, spline_nyrs=spline_nyrs, rbar=rbar, eps_n=eps_n, tree_ids=tree_ids, zero_rings=zero_rings, pith_offsets=pith_offsets, stand_elevation=stand_elevation, station_elevation=station_elevation, lapse_rate=lapse_rate))
    ensemble_file = os.fspath(ensemble) if isinstance(ensemble, (str, os.PathLike)) else ""
    options = {
        "delta_t": [float(v) for v in delta_t],
        "precip_factor": [float(v) for v in precip_factor],
        "months": "" if months is None else str(months),
        "ensemble": [] if ensemble_file else _ensemble_sets(ensemble),
        "ensemble_file": ensemble_file,
        "ensemble_sets": _integer(ensemble_sets, "ensemble_sets", 1, 100000),
        "seed": _integer(seed, "seed", 0, 2**64 - 1),
        "threads": 0 if threads is None else _integer(threads, "threads", 1, 1024),
    }
    return _table(_arbolab.scenario(site, options))


def _ensemble_sets(ensemble):
    """The sets of `ensemble` given in memory: mappings, or a DataFrame's rows."""
    if ensemble is None:
        return []
    if _pd is not None and isinstance(ensemble, _pd.DataFrame):
        return [_named({k: v for k, v in row.items() if not _pd.isna(v)}, "ensemble")
                for _, row in ensemble.iterrows()]
    return [_named(s, "ensemble") for s in ensemble]


def sensitivity(parameters, climate, chronology, end_year, latitude=None, first_year=None, tuned=None,
                climate_units=None, *, free=None, range=1.0, trajectories=20, sobol=0, seed=1, threads=None,
                soil_melting=False, mean_rates=False, chronology_series=None, detrend="spline", min_depth=3,
                climate_columns=None, chronology_type=None, spline_nyrs=None, rbar=None, eps_n=None, tree_ids=None,
                zero_rings=None, pith_offsets=None, stand_elevation=None, station_elevation=None, lapse_rate=None):
    """How much a site's answer hangs on each of its parameters.

    Takes the arguments of :func:`run`, and measures, as ``arbolab-cli
    sensitivity`` does, the elementary effects (Morris 1991, radial design
    of Campolongo et al. 2007) of r, the growth relative to the site's set
    and the season length to each parameter over its trackbar span, and
    with ``sobol`` the first-order and total Sobol' indices (Saltelli et
    al. 2010).

    Parameters
    ----------
    free : sequence of str, optional
        The parameters varied (``["P1", "P22"]``); default all 21.
    range : float
        Each parameter within this share of its trackbar span on either
        side of its value, above 0 and at most 1 (the whole trackbar).
    trajectories : int
        Radial rows of the elementary effects (2 to 100000).
    sobol : int
        Base rows of the Sobol' indices; 0, the default: none.
    seed : int
        Seed of the design: the same seed, the command's table.
    threads : int, optional
        Default: every core.

    Returns
    -------
    DataFrame
        ``method`` (morris, sobol), ``output`` (r, relative_growth,
        season_length), ``key``, ``statistic`` (mu_star, mu, sigma per
        whole span; first, total) and ``value``: the command's
        ``sensitivity.csv`` to the last digit.

    Raises
    ------
    ValueError
        A key that is not a parameter's, a range, row count or thread count
        out of bounds, or inputs that cannot make a run.

    References
    ----------
    Morris, M. D. (1991). Factorial sampling plans for preliminary
    computational experiments. Technometrics 33, 161-174.
    Campolongo, F., Cariboni, J., Saltelli, A. (2007). An effective screening
    design for sensitivity analysis of large models. Environmental Modelling
    & Software 22, 1509-1518.
    Saltelli, A. et al. (2010). Variance based sensitivity analysis of model
    output. Computer Physics Communications 181, 259-270.

    Examples
    --------
    >>> s = arbolab.sensitivity("sample.par", "site1950.cli", "sample.crn", 1999, latitude=55.0,
    ...                         free=["P1", "P22"], trajectories=10)
    >>> s[(s.output == "r") & (s.statistic == "mu_star")]
    """
    site = _site(parameters, climate, chronology, end_year, latitude, first_year, tuned, climate_units,
                 soil_melting, mean_rates, chronology_series, detrend, min_depth, climate_columns,
                 _more(chronology_type=chronology_type, spline_nyrs=spline_nyrs, rbar=rbar, eps_n=eps_n, tree_ids=tree_ids, zero_rings=zero_rings, pith_offsets=pith_offsets, stand_elevation=stand_elevation, station_elevation=station_elevation, lapse_rate=lapse_rate))
    if isinstance(free, str):
        free = [k.strip() for k in free.split(",")]
    if isinstance(range, bool) or not isinstance(range, numbers.Real):
        raise ValueError(f"range must be a number above 0 and at most 1, not the {type(range).__name__}")
    options = {
        "free": [str(k) for k in (free or [])],
        "range": float(range),
        "trajectories": _integer(trajectories, "trajectories", 2, 100000),
        "sobol": _integer(sobol, "sobol", 0, 1000000),
        "seed": _integer(seed, "seed", 0, 2**64 - 1),
        "threads": 0 if threads is None else _integer(threads, "threads", 1, 1024),
    }
    return _table(_arbolab.sensitivity(site, options))


def read_climate(file, climate_units=None, climate_columns=None, *, units=None, columns=None):
    """Read a climate file as the run reads it.

    Parameters
    ----------
    file : str or path
        The per-year file of the first year (the later years are found by
        name), a GHCN-Daily ``.dly`` or station CSV, a NOAA Climate Data
        Online daily CSV, or a plain CSV.
    climate_units : {"metric", "standard"}, optional
        The units of a NOAA Climate Data Online CSV, as :func:`run` takes
        them. ``units=`` is its old name, still taken with a
        DeprecationWarning.
    climate_columns : mapping or str, optional
        The columns of a CSV by their header names, as :func:`run` takes
        them. ``columns=`` is its old name, still taken with a
        DeprecationWarning.

    Returns
    -------
    DataFrame or Table
        ``date`` (datetime64), ``tmean`` (°C) and ``prcp`` (mm), one row
        per day from the first to the last, NaN where missing; ``attrs``
        holds ``kind``, ``station`` and ``latitude``.
    """
    climate_units = _renamed("units", "climate_units", climate_units, units)
    climate_columns = _renamed("columns", "climate_columns", climate_columns, columns)
    d = _arbolab.read_climate(os.fspath(file), climate_units or "", _climate_columns(climate_columns))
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


def build_chronology(rwl, detrend="spline", min_depth=3, *, chronology_type=None, spline_nyrs=None, rbar=None, eps_n=None,
                     tree_ids=None, zero_rings=None, pith_offsets=None):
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
    detrend : {"spline", "negexp", "ads", "rcs", "signal-free"}
        A cubic smoothing spline with a 50 % response at two thirds of each
        series' length, a modified negative exponential that falls back
        to a straight line, the age-dependent spline (Melvin et al. 2007),
        regional curve standardisation with cambial age counted from each
        series' first ring (Briffa et al. 1992), or signal-free detrending
        (Melvin & Briffa 2008).
    min_depth : int
        The fewest series a year must have.
    chronology_type, spline_nyrs, rbar, eps_n, tree_ids, zero_rings, pith_offsets : str or number, optional
        How ring widths are made a chronology, as ``import-chronology``'s
        options of the same names take them: ``chronology_type`` standard or
        residual (pre-whitened series), ``spline_nyrs`` the spline's
        stiffness in years, ``rbar`` and ``eps_n`` how the statistics are
        taken, ``tree_ids``, ``zero_rings`` and ``pith_offsets`` as the
        command line takes them. Given as text (numbers are typed for you).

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
    more = _more(chronology_type=chronology_type, spline_nyrs=spline_nyrs, rbar=rbar, eps_n=eps_n, tree_ids=tree_ids, zero_rings=zero_rings, pith_offsets=pith_offsets)
    d = _arbolab.build_chronology(_ring_widths(rwl), detrend, _integer(min_depth, "min_depth"), "", more)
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
