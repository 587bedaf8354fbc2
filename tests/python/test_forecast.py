"""forecast and forecast_fits against declfit-forecast's bytes."""

import pandas as pd
import pytest

import declfit
from conftest import EXAMPLES, program, run, to_csv_bytes, words


def forecast_program(args):
    return run(program("DECLFIT_FORECAST"), args)


@pytest.mark.parametrize("options", [
    pytest.param({"model": "exp", "q0": 1000, "a": 8, "limit": 5, "step": 10}, id="table"),
    pytest.param({"model": "hyp", "q0": 1000, "a": 8, "b": 0.5, "limit": 5, "horizon": 37,
                  "summary": True}, id="summary"),
    pytest.param({"model": "hyperbolic", "q0": 812.5, "a": 1.7, "b": 1.3, "dmin_effective": 0.1,
                  "time_unit": "years", "limit": 2, "step": 0.5}, id="terminal-decline"),
    pytest.param({"model": "har", "q0": 50, "a": 0.3, "horizon": 12, "summary": True,
                  "time_unit": "months"}, id="harmonic-horizon"),
    pytest.param({"model": "hyp", "q0": 300, "a": 6, "b": 0.8, "limit": 5, "time_unit": "months",
                  "oil_price": 70, "as_of": "2027-01-01", "discount": [10, 15], "summary": True},
                 id="economics-summary"),
    pytest.param({"model": "exp", "q0": 300, "a": 30, "limit": 5, "time_unit": "months",
                  "oil_price": 70, "as_of": "2027-01-15", "discount_timing": "mid-month"},
                 id="economics-cash-flow"),
])
def test_one_curve_gives_the_programs_bytes(options):
    out, err, status = forecast_program(words(options))
    assert status == 0, err
    assert to_csv_bytes(declfit.forecast(**options)) == out


@pytest.mark.parametrize("options", [
    pytest.param({"model": "hyp", "q0": 1000, "a": 8, "b": 1.2}, id="no-eur"),
    pytest.param({"model": "exp", "q0": 10, "a": 8, "limit": 50}, id="limit-above-q0"),
    pytest.param({"model": "exp", "q0": 10, "a": -8, "limit": 5}, id="negative-a"),
    pytest.param({"model": "cubic", "q0": 10, "a": 8}, id="model"),
    pytest.param({"model": "exp", "q0": 10, "a": 8, "limit": 1, "step": 0}, id="step"),
])
def test_a_forecast_that_cannot_be_made_gives_the_programs_message(options):
    out, err, status = forecast_program(words(options))
    assert status == 1 and out == b""
    want = err.decode().splitlines()[0].removeprefix("declfit-forecast: ")
    with pytest.raises(ValueError) as raised:
        declfit.forecast(**options)
    assert str(raised.value) == want


@pytest.mark.parametrize("options", [
    pytest.param({"limit": 20, "summary": True}, id="summary"),
    pytest.param({"horizon": 3, "step": 0.25}, id="table"),
])
def test_fits_give_declfit_forecast_from_bytes(tmp_path, options):
    table = {"well": "well", "date": "date", "volume": "oil_bbl", "on_days": "days_on"}
    df = pd.read_csv(EXAMPLES / "production.csv", dtype=str)
    fits = declfit.fit_wells(df, **table, model="all")
    path = tmp_path / "fits.csv"
    path.write_bytes(to_csv_bytes(fits))
    out, err, status = forecast_program(["--from", path, *words(options)])
    assert status == 0, err
    assert to_csv_bytes(declfit.forecast_fits(fits, **options)) == out


def test_a_fit_row_that_cannot_be_forecast_warns_and_is_left_out():
    fits = pd.DataFrame({"well": ["a", "b"], "model": ["exponential"] * 2, "status": ["ok"] * 2,
                         "q0": [100.0, 10.0], "a": [2.0, 2.0], "b": [0.0, 0.0],
                         "time_unit": ["years"] * 2})
    with pytest.warns(UserWarning, match="^row 1: well b: "):
        got = declfit.forecast_fits(fits, limit=20, summary=True)
    assert list(got["well"]) == ["a"]


def test_fitted_rows_are_not_priced_here_as_the_program_refuses_them(tmp_path):
    fits = pd.DataFrame({"well": ["a"], "model": ["exponential"], "status": ["ok"], "q0": [100.0],
                         "a": [2.0], "b": [0.0], "time_unit": ["years"]})
    path = tmp_path / "fits.csv"
    path.write_bytes(to_csv_bytes(fits))
    options = {"limit": 5, "oil_price": 70, "as_of": "2027-01-01"}
    out, err, status = forecast_program(["--from", path, *words(options)])
    assert status == 1
    want = err.decode().splitlines()[0].removeprefix(f"declfit-forecast: {path}: ")
    with pytest.raises(ValueError) as raised:
        declfit.forecast_fits(fits, **options)
    assert str(raised.value) == want
