"""fit_wells against declfit-batch: the same columns, and the same bytes when
the DataFrame is written with the programs' number format."""

import numpy as np
import pandas as pd
import pytest

import declfit
from conftest import EXAMPLES, batch, to_csv_bytes, words

TABLE = {"well": "well", "date": "date", "volume": "oil_bbl", "on_days": "days_on"}

# Options of the example table, each row a run of declfit-batch.
OPTION_SETS = [
    pytest.param({}, id="defaults"),
    pytest.param({"model": "all", "limit": 5}, id="all-models-limit"),
    pytest.param({"loss": "soft_l1", "limit": 5, "dmin_effective": 0.08}, id="soft-l1-dmin"),
    pytest.param({"model": "hyp", "time_unit": "months", "all_points": True, "min_points": 10},
                 id="months-all-points"),
    pytest.param({"model": "exp", "keep_nonpositive": True, "horizon": 30, "b_max": 1.5}, id="horizon"),
    pytest.param({"shard": "2/3", "model": "har"}, id="shard"),
    pytest.param({"limit": 5, "economics": str(EXAMPLES / "economics.csv"), "oil_price": 70,
                  "discount": [10, 15], "discount_timing": "mid-month"}, id="economics"),
    pytest.param({"overrides": str(EXAMPLES / "overrides.csv"), "limit": 5}, id="overrides"),
]


def expected(table_path, options, table=TABLE):
    out, err, status = batch([*words(table), *words(options), table_path])
    assert status in (0, 3), err
    return out


@pytest.mark.parametrize("options", OPTION_SETS)
def test_example_table_as_text_gives_the_programs_bytes(options):
    df = pd.read_csv(EXAMPLES / "production.csv", dtype=str, keep_default_na=False)
    got = declfit.fit_wells(df, **TABLE, **options, jobs=2)
    assert to_csv_bytes(got) == expected(EXAMPLES / "production.csv", options)


@pytest.mark.parametrize("options", [
    pytest.param({"economics": str(EXAMPLES / "economics.csv"), "oil_price": 70, "discount": [10, 15],
                  "discount_timing": "mid-month"}, id="terms"),
    pytest.param({"model": "all", "oil_price": 55, "as_of": "2021-01-01", "econ_limit": "last-positive"},
                 id="all-models-as-of"),
])
def test_cashflow_gives_the_programs_cashflow_file(tmp_path, options):
    options = {"limit": 5, **options}
    df = pd.read_csv(EXAMPLES / "production.csv", dtype=str, keep_default_na=False)
    path = tmp_path / "cashflow.csv"
    expected(EXAMPLES / "production.csv", {**options, "cashflow_file": str(path)})
    got = declfit.cashflow(df, **TABLE, **options, jobs=2)
    assert len(got) > 12 and set(got["well"]) <= set(df["well"])
    assert to_csv_bytes(got) == path.read_bytes()


def test_cashflow_needs_economics():
    df = pd.read_csv(EXAMPLES / "production.csv", dtype=str, keep_default_na=False)
    with pytest.raises(ValueError, match="^a cash flow needs economics"):
        declfit.cashflow(df, **TABLE, limit=5)


def test_example_table_as_typed_columns_gives_the_programs_bytes():
    # Dates as datetime64, volumes as numbers (pandas reads "2,382" as text
    # unless told about thousands), days on as integers.
    df = pd.read_csv(EXAMPLES / "production.csv", parse_dates=["date"], thousands=",",
                     float_precision="round_trip")
    assert df["date"].dtype.kind == "M" and df["oil_bbl"].dtype.kind in "if"
    got = declfit.fit_wells(df, **TABLE, limit=5)
    assert to_csv_bytes(got) == expected(EXAMPLES / "production.csv", {"limit": 5})


def test_rows_in_input_order_whatever_the_row_order(tmp_path):
    # Rows of the wells shuffled: wells come in the order of their first row,
    # as in the program; the index of the DataFrame plays no part.
    df = pd.read_csv(EXAMPLES / "production.csv", dtype=str)
    shuffled = df.sample(frac=1.0, random_state=7)
    path = tmp_path / "shuffled.csv"
    shuffled.to_csv(path, index=False)
    got = declfit.fit_wells(shuffled, **TABLE)
    assert to_csv_bytes(got) == expected(path, {})
    assert list(got["well"]) == list(dict.fromkeys(shuffled["well"]))


# A table that tries every rule of reading: quoted numbers with thousands,
# text that is not a number, blanks, shut-ins, a zero and a negative volume,
# rows of a well scattered and out of date order, identifiers with a comma, a
# quote, a line end and bytes that are not UTF-8, white space around fields,
# monthly dates without a day, a well too short to fit, extra columns.
HOSTILE = (
    b'id,note,month,vol,on\r\n'
    b'"A,1",x,2020-01,"1,000",31\r\n'
    b'B "q",y,2020-03,900,31\r\n'
    b'"A,1",,2020-03,"  950 ",31\r\n'
    b'"A,1",,2020-02,980,0\r\n'
    b'"line\nbreak",z,2021-01,50,31\r\n'
    b'"A,1",,2020-04,NR,30\r\n'
    b'B "q",,2020-04,850,30\r\n'
    b'\xe9t\xe9,,2020-01,700,31\r\n'
    b'B "q",,2020-05,-5,31\r\n'
    b'"A,1",,2020-05,900,31\r\n'
    b'B "q",,2020-06,0,30\r\n'
    b'"A,1",,2020-06,870,\r\n'
    b'\xe9t\xe9,,2020-02,650,29\r\n'
    b'"A,1",,2020-07,840,31\r\n'
    b'\xe9t\xe9,,2020-03,600,31\r\n'
    b'"A,1",,2020-08,800,31\r\n'
    b'\xe9t\xe9,,2020-04,560,30\r\n'
    b'B "q",,2020-07,780,31\r\n'
    b'\xe9t\xe9,,2020-05,"1,5e2",31\r\n'
    b'B "q",,2020-08,700,31\r\n'
    b'\xe9t\xe9,,2020-06,500,30\r\n'
    b'"A,1",,2020-09,770,30\r\n'
    b'B "q",,2020-09,650,30\r\n'
    b'\xe9t\xe9,,2020-07,470,31\r\n'
    b' B "q" ,,2020-10,600,31\r\n'
)


@pytest.mark.parametrize("options", [{}, {"model": "all", "limit": 10}, {"keep_nonpositive": True}])
def test_hostile_table_gives_the_programs_bytes(tmp_path, options):
    path = tmp_path / "hostile.csv"
    path.write_bytes(HOSTILE)
    table = {"well": "id", "date": "month", "volume": "vol", "on_days": "on"}
    df = pd.read_csv(path, dtype=str, keep_default_na=False, encoding="utf-8",
                     encoding_errors="surrogateescape")
    got = declfit.fit_wells(df, **table, **options)
    want = expected(path, options, table)
    assert to_csv_bytes(got) == want
    assert len(got) == (12 if options.get("model") == "all" else 4)


def test_floats_and_missing_values_read_as_the_program_reads_their_text(tmp_path):
    # Floats of 17 significant digits (pandas writes the shortest text that
    # reads back to the same double, as the module does); NaN and None read
    # as the program reads empty fields.
    df = pd.DataFrame({
        "well": ["W"] * 8,
        "t": np.arange(8, dtype=float) / 12.0,
        "q": np.array([100.0, np.nan, 80.0, 70.0, np.nan, 55.0, 50.0, 45.0]) * np.pi,
    })
    df.loc[4, "q"] = None
    path = tmp_path / "gaps.csv"
    df.to_csv(path, index=False)
    got = declfit.fit_wells(df, well="well", time="t", rate="q")
    assert to_csv_bytes(got) == expected(path, {}, {"well": "well", "time": "t", "rate": "q"})
    assert got.loc[0, "n_missing"] == 2


def test_nullable_columns_read_as_their_values_and_empty_fields(tmp_path):
    # pandas' nullable Int64 and Float64 hold <NA>: an empty field each.
    df = pd.DataFrame({
        "well": pd.array(["W"] * 7 + [None], dtype="string"),
        "t": pd.array([0, 1, 2, 3, 4, 5, 6, 7], dtype="Int64"),
        "q": pd.array([100.5, None, 80.25, 70.0, 61.0, 55.0, 50.0, 45.0], dtype="Float64"),
        "on": pd.array([30, 30, None, 31, 30, 31, 30, 31], dtype="Int64"),
    }).iloc[:7]
    path = tmp_path / "nullable.csv"
    df.to_csv(path, index=False)
    table = {"well": "well", "time": "t", "volume": "q", "on_days": "on"}
    got = declfit.fit_wells(df, **table, all_points=np.True_)
    assert to_csv_bytes(got) == expected(path, {"all_points": True}, table)
    # The empty rate is missing; so is the volume without days on, which has
    # no rate but was produced.
    assert (got.loc[0, "n_missing"], got.loc[0, "n_shut_in"]) == (2, 0)


def test_missing_objects_read_as_empty_fields(tmp_path):
    # An object column holding text, floats, ints and every missing value
    # pandas knows: None, NaN, pandas.NA and pandas.NaT.
    q = ["1,000", None, 950.5, np.nan, 900, pd.NA, " 850 ", pd.NaT, "800", 770.25, "NR"]
    df = pd.DataFrame({"well": "W", "t": np.arange(len(q)), "q": pd.Series(q, dtype=object)})
    path = tmp_path / "objects.csv"
    path.write_text("well,t,q\n" + "".join(
        f"W,{t},{v}\n" for t, v in zip(range(len(q)), ['"1,000"', "", "950.5", "", "900", "", " 850 ",
                                                       "", "800", "770.25", "NR"])))
    table = {"well": "well", "time": "t", "rate": "q"}
    got = declfit.fit_wells(df, **table)
    assert to_csv_bytes(got) == expected(path, {}, table)
    assert (got.loc[0, "n_points"], got.loc[0, "n_missing"]) == (6, 5)


# Columns without rows: the message says the DataFrame has none (the
# program's "no row after the header" would name the column names).
def test_an_empty_table_is_refused_saying_it_has_no_rows():
    df = pd.DataFrame({"well": [], "date": [], "rate": []})
    with pytest.raises(ValueError, match="^the DataFrame has no rows: no well to fit$"):
        declfit.fit_wells(df, well="well", date="date", rate="rate", limit=5)


def test_fit_of_arrays_is_the_row_of_fit_wells():
    t = np.linspace(0.0, 5.0, 40)
    q = 1000.0 * (1.0 + 0.5 * t / 1.5) ** (-1.0 / 0.5) * (1.0 + 0.03 * np.sin(7.0 * t))
    row = declfit.fit(t, q, model="hyp", limit=5)
    frame = declfit.fit_wells(pd.DataFrame({"well": "well", "t": t, "q": q}),
                              well="well", time="t", rate="q", model="hyp", limit=5)
    assert row["status"] == "ok"
    for key, value in frame.iloc[0].items():
        if isinstance(value, float):
            assert np.float64(row[key]).tobytes() == np.float64(value).tobytes(), key
        else:
            assert row[key] == (None if value is pd.NA else value), key
    rows = declfit.fit(t, q, model="all")
    assert [r["model"] for r in rows] == ["exponential", "hyperbolic", "harmonic"]


# The reader takes a column whose trimmed name is the one asked for; the
# module hands over the columns it chooses by the same rule, so names with
# white space around them are read, as the program reads them.
def test_column_names_are_matched_trimmed_as_the_program_does():
    clean = pd.DataFrame({"well": ["A"] * 6, "t": [0.0, 1, 2, 3, 4, 5], "q": [100.0, 61, 37, 22, 14, 8]})
    spaced = clean.rename(columns={"well": " well ", "t": "t\t", "q": " q"})
    want = declfit.fit_wells(clean, well="well", time="t", rate="q", model="exp")
    got = declfit.fit_wells(spaced, well="well", time="t", rate="q", model="exp")
    assert got.loc[0, "status"] == "ok"
    pd.testing.assert_frame_equal(got, want)
# Phases: every column an option names reaches the program (the phases'
# columns too), and a repeatable option takes a list.
@pytest.mark.parametrize("options", [
    pytest.param({"phase": "oil=oil_bbl"}, id="one-phase"),
    pytest.param({"phase": ["oil=oil_bbl", "gas=gas_mcf", "water=water_bbl"], "limit": 5}, id="three-phases"),
    pytest.param({"phase": ("oil=oil_bbl", "gas=gas_mcf", "water=water_bbl"), "ratio": ["gas:oil", "water:oil"],
                  "limit": 5, "dmin": 0.1}, id="ratios"),
])
def test_phases_give_the_programs_bytes(options):
    df = pd.read_csv(EXAMPLES / "three_phase.csv", dtype=str)
    table = {"well": "well", "date": "date"}
    got = declfit.fit_wells(df, **table, **options, jobs=2)
    as_lists = {k: list(v) if isinstance(v, tuple) else v for k, v in options.items()}
    assert to_csv_bytes(got) == expected(EXAMPLES / "three_phase.csv", as_lists, table)
    assert (got["status"] == "ok").all(), got[["well", "phase", "reason"]]
