"""Decline-curve fits of production data, for pandas and numpy.

The same library as the programs ``declfit-batch`` and ``declfit-forecast``,
in the same process and without text in between:

- :func:`fit_wells` fits every well of a :class:`pandas.DataFrame` and
  returns ``declfit-batch``'s rows, with its columns and, to the last bit,
  its numbers;
- :func:`fit` fits one well given as arrays of times and rates;
- :func:`cashflow` returns the monthly cash flow of every well, as
  ``declfit-batch --cashflow-file`` writes it;
- :func:`forecast` forecasts one curve, :func:`forecast_fits` every fitted
  row of :func:`fit_wells`, as ``declfit-forecast`` does.

Options are the programs' own, with underscores for dashes:
``fit_wells(df, well="well", date="date", volume="oil_bbl",
on_days="days_on", model="all", limit=5, jobs=2)`` is
``declfit-batch --well well --date date --volume oil_bbl --on-days days_on
--model all --limit 5 -j 2``. ``True`` gives a flag (``all_points=True``),
``None`` or ``False`` leaves an option out. A wrong option or a table that
cannot be read raises :class:`ValueError` with the program's message.

Fits run without the global interpreter lock, on ``jobs`` threads of the
library (every processor by default), so other Python threads go on while
a fit runs. Each well's result depends on the well and the options only:
never on ``jobs``, nor on the other wells.

Examples
--------
>>> import declfit, pandas as pd
>>> df = pd.read_csv("production.csv", dtype=str)          # doctest: +SKIP
>>> fits = declfit.fit_wells(df, well="well", date="date",
...                          volume="oil_bbl", on_days="days_on")  # doctest: +SKIP
>>> fits[["well", "model", "q0", "a", "b"]]                # doctest: +SKIP
"""

from __future__ import annotations

import numbers
import re
import sys
import warnings

# The compiled part is built for one minor version of Python, and numpy and
# pandas must be importable by the interpreter that runs it. The build writes
# in which interpreter that was, so that a user of another one is told which
# to run rather than shown a failed import of numpy or of _core.
_BUILT_FOR_VERSION = "@DECLFIT_MODULE_PYTHON_VERSION@"
_BUILT_FOR = "@DECLFIT_MODULE_PYTHON@"


def _wrong_interpreter(what: str, advice: str = "") -> ImportError:
    this = f"Python {sys.version_info[0]}.{sys.version_info[1]} ({sys.executable or 'unknown'})"
    return ImportError(f"declfit was built for Python {_BUILT_FOR_VERSION} ({_BUILT_FOR}), "
                       f"and this is {this}{what}: run {_BUILT_FOR}{advice}")


if f"{sys.version_info[0]}.{sys.version_info[1]}" != _BUILT_FOR_VERSION:
    raise _wrong_interpreter("")
try:
    import numpy as np
    import pandas as pd
except ImportError as error:
    missing = error.name or "numpy and pandas"
    raise _wrong_interpreter(f", which cannot import {missing}",
                             f", or install {missing} for this one") from error
try:
    from . import _core
except ImportError as error:
    raise _wrong_interpreter(f", which cannot load the compiled part ({error})") from error

__all__ = ["cashflow", "fit", "fit_wells", "forecast", "forecast_fits", "format_number"]

__version__ = "@PROJECT_VERSION@"

# Options that would send the rows elsewhere or read the table differently
# from a DataFrame that is already whole in memory.
_NOT_HERE = {
    "output": "the rows are returned as a DataFrame",
    "format": "the rows are returned as a DataFrame",
    "forecast_file": "forecast the fits with declfit.forecast_fits",
    "grouped": "a DataFrame is read whole",
    "cashflow_file": "declfit.cashflow returns the monthly cash flow",
    "group_economics_file": "the economic columns are returned in the DataFrame",
    "group_cashflow_file": "declfit.cashflow returns the wells' monthly cash flow",
    "from": "give the fits to declfit.forecast_fits",
    "help": "see help(declfit)",
    "version": "see declfit.__version__",
}


# An option's name: a lower-case letter, then lower-case letters, digits
# (declfit-forecast's q0) and underscores, so that no key can read as
# another option or carry a value of its own ("jobs=2").
_OPTION_NAME = re.compile(r"[a-z][a-z0-9_]*")


def _word(name: str, value) -> str | None:
    """The word of one value of an option, None for none."""
    if value is None:
        return None
    if isinstance(value, (bool, np.bool_)):
        return name if value else None
    if isinstance(value, numbers.Integral):
        return f"{name}={int(value)}"
    if isinstance(value, numbers.Real):
        # The shortest text that reads back to the same double.
        return f"{name}={float(value)!r}"
    return f"{name}={value}"


def _words(options: dict) -> list[str]:
    """The command-line words of keyword options: ``name=value`` is
    ``--name=value`` with dashes for underscores, ``True`` a flag, a list or
    tuple the option once per value (``phase=["oil=oil_bbl", "gas=gas_mcf"]``)."""
    words = []
    for key, value in options.items():
        if not isinstance(key, str) or not _OPTION_NAME.fullmatch(key):
            raise ValueError(f"option name {key!r}: options are named by lower-case letters, digits "
                             "and underscores, as the program's with underscores for dashes")
        if key in _NOT_HERE:
            raise ValueError(f"{key}= is not an option here: {_NOT_HERE[key]}")
        name = "--" + key.replace("_", "-")
        for v in value if isinstance(value, (list, tuple)) else [value]:
            word = _word(name, v)
            if word is not None:
                words.append(word)
    return words


# What pandas.isna finds missing in an object column besides None and NaN.
_MISSING_OBJECTS = (pd.NA, pd.NaT)


def _column(series: pd.Series):
    """A column as the compiled part takes it: its kind, values and the
    missing rows (pandas.isna), which are written as empty fields; an object
    column's missing values are told by the compiled part."""
    dtype = series.dtype
    if dtype.kind not in "fiuM" or (dtype.kind == "u" and dtype.itemsize == 8):
        return ("O", np.ascontiguousarray(series.to_numpy(dtype=object)), None)
    missing = np.ascontiguousarray(pd.isna(series).to_numpy(dtype=bool))
    if isinstance(dtype, pd.DatetimeTZDtype):
        raise ValueError(f"column {series.name!r}: dates with a time zone; give dates without one")
    # (na_value: pandas' nullable Float64 and Int64 hold <NA>, marked missing.)
    if dtype.kind == "f":
        return ("f", np.ascontiguousarray(series.to_numpy(dtype=np.float64, na_value=np.nan)), missing)
    if dtype.kind in "iu":
        return ("i", np.ascontiguousarray(series.to_numpy(dtype=np.int64, na_value=0)), missing)
    values = series.to_numpy(dtype="datetime64[ns]").view(np.int64)
    return ("M", np.ascontiguousarray(values), missing)


def _frame(columns, cells) -> pd.DataFrame:
    """The compiled part's columns as a DataFrame: float64, nullable Int64
    (integers, <NA> where the program writes nothing) or objects (str, and
    None where the program writes nothing)."""
    data = {}
    for name, cell in zip(columns, cells):
        if cell[0] == "f":
            data[name] = cell[1]
        elif cell[0] == "i":
            data[name] = pd.arrays.IntegerArray(cell[1], cell[2])
        else:
            data[name] = pd.array(cell[1], dtype=object)
    return pd.DataFrame(data, columns=list(columns))


def fit_wells(
    df: pd.DataFrame,
    well: str,
    *,
    date: str | None = None,
    time: str | None = None,
    rate: str | None = None,
    volume: str | None = None,
    on_days: str | None = None,
    on_hours: str | None = None,
    **options,
) -> pd.DataFrame:
    """Fit every well of a production table.

    Parameters
    ----------
    df : pandas.DataFrame
        The table, one row per period of a well, as ``declfit-batch`` reads
        a CSV file: rows of a well may come anywhere, in any order.
    well : str
        The column of the well identifiers.
    date, time : str
        The column of the dates (text ``YYYY-MM-DD``, ``YYYY-MM``,
        ``YYYYMM`` or as ``date_format``, or ``datetime64`` at midnight), or
        of plain times already in the time unit. Exactly one.
    rate, volume : str
        The column of rates per day, or of the volumes of each period.
        Exactly one.
    on_days, on_hours : str, optional
        The column of the days or hours on production, with ``volume``.
    **options
        Any other option of ``declfit-batch``, named with underscores for
        dashes: ``model``, ``time_unit``, ``min_points``, ``all_points``,
        ``keep_nonpositive``, ``b_max``, ``loss``, ``loss_scale``, ``limit``,
        ``horizon``, ``dmin``, ``dmin_effective``, ``date_format``,
        ``delimiter``, ``plot_dir``, ``shard``, ``jobs`` (threads; every
        processor by default), ... (``man declfit-batch``). Not ``output``,
        ``format``, ``forecast_file`` or ``grouped``. An option given more
        than once takes a list: ``phase=["oil=oil_bbl", "gas=gas_mcf"]``
        (instead of ``rate`` or ``volume``), ``ratio=["gas:oil"]``.
        Economics as the program's: ``economics="terms.csv"``,
        ``prices="prices.csv"`` or ``oil_price=70``, ``discount=[10, 15]``,
        ``econ_limit``, ``as_of``...; their columns come last, as the
        program writes them (not ``cashflow_file`` or
        ``group_economics_file``).

    Returns
    -------
    pandas.DataFrame
        ``declfit-batch``'s rows: one per well (three per well with
        ``model="all"``), wells in the order of their first row, with the
        program's columns. Numbers are float64 (NaN where the program writes
        an empty field), counts nullable ``Int64``, text ``str`` (None where
        the program writes nothing). A failed or skipped well is a row with
        its ``status`` and ``reason``, never an exception.

    Raises
    ------
    ValueError
        A wrong option (its name not lower-case letters, digits and
        underscores too), or a table that cannot be read (a date that is not
        one, a missing column, ...): the program's message, with the row as
        ``DataFrame row K`` (K counted from 0, as by ``iloc``); a DataFrame
        with columns and no rows.
    KeyboardInterrupt
        Ctrl-C during the fit: it stops within a few wells and leaves
        nothing (no plot).
    MemoryError
        The run needs more memory than there is (a large ``uncertainty``,
        say), on whichever thread it ran out.

    Notes
    -----
    The table is read as ``declfit-batch`` reads ``df.to_csv(index=False)``
    with the same delimiter: text as it is (a quoted ``"2,382"`` is 2382),
    floats as the shortest text that reads back to the same double, missing
    values (NaN, None) as empty fields. For the program's numbers to the last
    bit from a CSV file, read it with ``dtype=str`` (or
    ``float_precision="round_trip"``): pandas' default float parser may round
    differently from the program's.

    Examples
    --------
    >>> fits = declfit.fit_wells(df, well="well", date="date", rate="rate",
    ...                          model="hyperbolic", jobs=2)  # doctest: +SKIP
    """
    table = {"well": well, "date": date, "time": time, "rate": rate, "volume": volume,
             "on_days": on_days, "on_hours": on_hours}
    return _fit_table("fit_wells", df, table, options, cashflow=False)


def cashflow(
    df: pd.DataFrame,
    well: str,
    *,
    date: str | None = None,
    time: str | None = None,
    rate: str | None = None,
    volume: str | None = None,
    on_days: str | None = None,
    on_hours: str | None = None,
    **options,
) -> pd.DataFrame:
    """The monthly cash flow of every well of a production table.

    The rows ``declfit-batch --cashflow-file`` writes for the same table and
    options: one per well, model and month from the as-of date to the
    economic limit, wells in the order of their first row, with the file's
    columns (``well, model, month, date, gross_oil, ..., ncf, cum_ncf,
    discount_factor, discounted_ncf, cum_discounted_ncf``), to the last bit.
    The parameters, errors and warnings are :func:`fit_wells`'; the options
    must ask for economics (``oil_price=70``, ``economics="terms.csv"``,
    ...). A well without a cash flow (no forecast, never economic) has no
    row: its ``reason`` in :func:`fit_wells` says why.

    Examples
    --------
    >>> months = declfit.cashflow(df, well="well", date="date", volume="oil_bbl",
    ...                           limit=5, oil_price=70)  # doctest: +SKIP
    >>> months.groupby("well")["ncf"].sum()                # doctest: +SKIP
    """
    table = {"well": well, "date": date, "time": time, "rate": rate, "volume": volume,
             "on_days": on_days, "on_hours": on_hours}
    return _fit_table("cashflow", df, table, options, cashflow=True)


def _fit_table(caller: str, df, table: dict, options: dict, *, cashflow: bool) -> pd.DataFrame:
    """declfit-batch's rows, or its cash-flow rows, for a DataFrame."""
    if not isinstance(df, pd.DataFrame):
        raise TypeError(f"{caller} needs a pandas.DataFrame")
    words = _words({**table, **options})
    # Only the columns the options name (as the program reads the options:
    # the phases' too) are handed over; the others are empty fields, so that
    # the reader still sees every column name.
    needed = {name.strip() for name in _core.table_columns(words)}
    names = [str(c) for c in df.columns]
    columns = [
        _column(df.iloc[:, j]) if names[j].strip() in needed else None for j in range(len(names))
    ]
    if table["date"] is not None and options.get("date_format") is not None:
        for j, name in enumerate(names):
            if columns[j] is not None and columns[j][0] == "M":
                raise ValueError(f"column {name!r} holds datetime64 values: date_format is for text dates")
    result_columns, cells, notes = _core.fit_table(words, names, columns, len(df), _MISSING_OBJECTS, cashflow)
    for note in notes.splitlines():
        warnings.warn(note, stacklevel=3)
    return _frame(result_columns, cells)


def fit(t, q, model: str = "best", *, well: str = "well", **options):
    """Fit one well given as arrays of times and rates.

    Parameters
    ----------
    t : array_like
        Times, already in the time unit (years unless ``time_unit`` says
        otherwise); need not be sorted.
    q : array_like
        Rates per day at those times; NaN is a missing rate.
    model : str
        ``"exponential"``, ``"hyperbolic"``, ``"harmonic"`` (``"exp"``,
        ``"hyp"``, ``"har"``), ``"best"`` by AICc, or ``"all"``.
    well : str
        The identifier written in the row's ``well`` value.
    **options
        Options of ``declfit-batch`` as for :func:`fit_wells`.

    Returns
    -------
    dict
        The row's values by column name, as :func:`fit_wells` gives them
        (a list of three such dicts with ``model="all"``).

    Raises
    ------
    ValueError
        A wrong option, or times that are not finite numbers.

    Examples
    --------
    >>> r = declfit.fit([0, 1, 2, 3, 4, 5], [100, 61, 37, 22, 14, 8],
    ...                 model="exp")                       # doctest: +SKIP
    >>> r["status"], r["q0"], r["a"]                       # doctest: +SKIP
    """
    t = np.asarray(t, dtype=np.float64)
    q = np.asarray(q, dtype=np.float64)
    if t.ndim != 1 or t.shape != q.shape:
        raise ValueError("t and q need to be one-dimensional and of the same length")
    df = pd.DataFrame({"well": np.full(len(t), well, dtype=object), "t": t, "q": q})
    rows = fit_wells(df, well="well", time="t", rate="q", model=model, **options)
    if len(rows) == 0:
        raise ValueError("no rows: t and q are empty")
    records = [{k: (None if v is pd.NA else v) for k, v in r.items()} for r in rows.to_dict("records")]
    return records if model == "all" else records[0]


def forecast(model: str = "hyperbolic", *, q0: float, a: float, b: float | None = None,
             **options) -> pd.DataFrame:
    """Forecast one decline curve, as ``declfit-forecast`` does.

    Parameters
    ----------
    model : str
        ``"exponential"``, ``"hyperbolic"`` or ``"harmonic"`` (or their
        short names).
    q0, a, b : float
        The rate at t = 0, the time constant in the time unit, and for the
        hyperbolic curve the exponent.
    **options
        ``limit``, ``horizon``, ``step``, ``dmin``, ``dmin_effective``,
        ``summary`` (one row of reserves instead of the table), ``time_unit``
        (rates per day and volumes in rate x days, as :func:`fit_wells`
        writes them). The economics options of ``declfit-forecast``
        (``as_of``, ``oil_price``, ``economics``, ``discount``, ...) price
        the curve from its t = 0 on the as-of date.

    Returns
    -------
    pandas.DataFrame
        The table ``t, rate, volume, cumulative``, or with ``summary=True``
        the row ``model, q0, a, b, dmin, t_switch, q_switch, t_limit, eur,
        np_horizon``; NaN where a value does not apply. With economics, the
        summary goes on with the economic columns and a ``reason``, and the
        table is the monthly cash flow.

    Warns
    -----
    UserWarning
        With economics and without ``summary``: what they say of the curve
        (never economic, no rate of return).

    Raises
    ------
    ValueError
        A wrong option, or a forecast that cannot be made (an EUR that does
        not exist, a limit above q0, ...): the program's message.

    Examples
    --------
    >>> declfit.forecast("exp", q0=1000, a=8, limit=5, step=10)  # doctest: +SKIP
    """
    words = _words({"model": model, "q0": q0, "a": a, "b": b, **options})
    result_columns, cells, note = _core.forecast_curve(words)
    if note:
        warnings.warn(note, stacklevel=2)
    return _frame(result_columns, cells)


def forecast_fits(fits: pd.DataFrame, **options) -> pd.DataFrame:
    """Forecast every ``ok`` row of :func:`fit_wells`' result.

    The vectorised form of :func:`forecast`, as ``declfit-forecast --from``
    reads ``declfit-batch``'s CSV: each row in its own time unit, the rows
    that are not ``ok`` passed over; under the same limit, the limit times
    and EURs are ``fit_wells``' ``t_limit`` and ``curve_eur`` to the last bit
    wherever the limit ended its forecast (not its horizon, nor its
    ``max_life``, which its ``reason`` tells).

    Parameters
    ----------
    fits : pandas.DataFrame
        With the columns ``well``, ``model``, ``status``, ``q0``, ``a``,
        ``b`` and ``time_unit``, as :func:`fit_wells` returns them.
    **options
        As for :func:`forecast`, without the curve.

    Returns
    -------
    pandas.DataFrame
        ``well, model, t, rate, volume, cumulative`` for every curve, or with
        ``summary=True`` ``well, model, q0, ...`` one row per curve.

    Warns
    -----
    UserWarning
        For each row whose forecast cannot be made (its rows are left out),
        with the reason.
    """
    # The fits are what declfit-forecast --from reads; the name is not opened.
    words = _words(options) + ["--from=DataFrame"]
    need = ["well", "model", "status", "q0", "a", "b", "time_unit"]
    missing = [c for c in need if c not in fits.columns]
    if missing:
        raise ValueError(f"no column {', '.join(missing)}: not a result of declfit.fit_wells")

    def text(name):
        return ["" if v is None or v is pd.NA or (isinstance(v, float) and np.isnan(v)) else str(v)
                for v in fits[name].tolist()]

    result_columns, cells, notes = _core.forecast_fits(
        words, text("well"), text("model"), text("status"),
        fits["q0"].to_numpy(dtype=np.float64), fits["a"].to_numpy(dtype=np.float64),
        fits["b"].to_numpy(dtype=np.float64), text("time_unit"))
    for note in notes:
        warnings.warn(note, stacklevel=2)
    return _frame(result_columns, cells)


def format_number(value: float) -> str:
    """The text the programs write for a number: the shortest decimal that
    reads back to the same double (``"0.1"``, ``"1e+300"``), and ``""`` for
    a value that is not finite. Writing :func:`fit_wells`' floats with it
    gives ``declfit-batch``'s bytes."""
    return _core.format_number(float(value))
