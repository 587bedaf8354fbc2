# Signatures of the package declfit, for editors and type checkers.
from typing import Any

import numpy.typing as npt
import pandas as pd

__version__: str

def fit_wells(
    df: pd.DataFrame,
    well: str,
    *,
    date: str | None = ...,
    time: str | None = ...,
    rate: str | None = ...,
    volume: str | None = ...,
    on_days: str | None = ...,
    on_hours: str | None = ...,
    model: str = ...,
    time_unit: str = ...,
    min_points: int = ...,
    all_points: bool = ...,
    keep_nonpositive: bool = ...,
    b_max: float = ...,
    loss: str = ...,
    loss_scale: float = ...,
    limit: float | None = ...,
    horizon: float | None = ...,
    dmin: float | None = ...,
    dmin_effective: float | None = ...,
    date_format: str | None = ...,
    delimiter: str = ...,
    plot_dir: str | None = ...,
    jobs: int | None = ...,
    phase: str | list[str] | tuple[str, ...] | None = ...,
    ratio: str | list[str] | tuple[str, ...] | None = ...,
    **options: Any,
) -> pd.DataFrame: ...
def cashflow(
    df: pd.DataFrame,
    well: str,
    *,
    date: str | None = ...,
    time: str | None = ...,
    rate: str | None = ...,
    volume: str | None = ...,
    on_days: str | None = ...,
    on_hours: str | None = ...,
    **options: Any,
) -> pd.DataFrame: ...
def fit(
    t: npt.ArrayLike,
    q: npt.ArrayLike,
    model: str = ...,
    *,
    well: str = ...,
    **options: Any,
) -> dict[str, Any] | list[dict[str, Any]]: ...
def forecast(
    model: str = ...,
    *,
    q0: float,
    a: float,
    b: float | None = ...,
    limit: float | None = ...,
    horizon: float | None = ...,
    step: float | None = ...,
    dmin: float | None = ...,
    dmin_effective: float | None = ...,
    summary: bool = ...,
    time_unit: str | None = ...,
    **options: Any,
) -> pd.DataFrame: ...
def forecast_fits(
    fits: pd.DataFrame,
    *,
    limit: float | None = ...,
    horizon: float | None = ...,
    step: float | None = ...,
    dmin: float | None = ...,
    dmin_effective: float | None = ...,
    summary: bool = ...,
) -> pd.DataFrame: ...
def format_number(value: float) -> str: ...
