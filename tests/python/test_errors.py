"""Bad options and bad tables raise ValueError with declfit-batch's message;
memory that runs out raises MemoryError; a call that fails or is
interrupted leaves nothing behind."""

import _thread
import os
import shutil
import subprocess
import sys
import threading
import time
from pathlib import Path

import pandas as pd
import pytest

import declfit
from conftest import EXAMPLES, batch, words

TABLE = {"well": "well", "date": "date", "volume": "oil_bbl", "on_days": "days_on"}


def program_message(args):
    out, err, status = batch(args)
    assert status == 1 and out == b""
    return err.decode().splitlines()[0].removeprefix("declfit-batch: ")


@pytest.fixture(scope="module")
def production():
    return pd.read_csv(EXAMPLES / "production.csv", dtype=str)


# Wrong options: the message is the program's, word for word.
@pytest.mark.parametrize("options", [
    pytest.param({"model": "quadratic"}, id="model"),
    pytest.param({"jobs": 0}, id="jobs"),
    pytest.param({"loss": "l3"}, id="loss"),
    pytest.param({"b_max": -1}, id="negative-number"),
    pytest.param({"limit": float("inf")}, id="infinite-number"),
    pytest.param({"time_unit": "weeks"}, id="time-unit"),
    pytest.param({"dmin_effective": 1.5}, id="dmin-effective"),
    pytest.param({"all_points": "yes"}, id="flag-with-value"),
    pytest.param({"no_such_option": 1}, id="unknown"),
    pytest.param({"rate": "oil_bbl"}, id="rate-and-volume"),
    pytest.param({"time": "date"}, id="date-and-time"),
    pytest.param({"delimiter": "ab"}, id="delimiter"),
])
def test_wrong_options_give_the_programs_message(production, options):
    with pytest.raises(ValueError) as raised:
        declfit.fit_wells(production, **{**TABLE, **options})
    assert str(raised.value) == program_message(
        [*words(TABLE), *words(options), EXAMPLES / "production.csv"])


# A table the reader refuses: the program's message, with the DataFrame's
# row (counted from 0) where the program names the file's line.
@pytest.mark.parametrize("row, column, value", [
    pytest.param(3, "date", "2010-13-01", id="date"),
    pytest.param(0, "well", "  ", id="no-identifier"),
    pytest.param(70, "date", "someday", id="later-row"),
])
def test_bad_rows_give_the_programs_message_with_the_row(tmp_path, production, row, column, value):
    df = production.copy()
    df.loc[row, column] = value
    path = tmp_path / "bad.csv"
    df.to_csv(path, index=False)
    with pytest.raises(ValueError) as raised:
        declfit.fit_wells(df, **TABLE)
    want = program_message([*words(TABLE), path])
    prefix = f"{path}:{row + 2}:"
    assert want.startswith(prefix)
    assert str(raised.value) == f"DataFrame row {row}:" + want[len(prefix):]


def test_a_row_after_a_line_break_in_a_field_is_named_by_its_position():
    df = pd.DataFrame({"well": ["a\nb", "a\nb", "c"], "date": ["2020-01", "2020-02", "bad"],
                       "rate": [1.0, 2.0, 3.0]})
    with pytest.raises(ValueError, match=r'^DataFrame row 2: not a date in column "date": "bad"$'):
        declfit.fit_wells(df, well="well", date="date", rate="rate")


def test_a_missing_column_is_named_with_the_frames_columns(production):
    with pytest.raises(ValueError) as raised:
        declfit.fit_wells(production, **{**TABLE, "volume": "gas"})
    assert str(raised.value) == ('DataFrame column names: no column "gas"; the header\'s columns are '
                                 '"well", "date", "oil_bbl", "days_on"')


def test_dates_with_a_time_of_day_are_refused():
    df = pd.DataFrame({"well": ["w", "w"], "date": pd.to_datetime(["2020-01-01", "2020-02-01 12:00"]),
                       "rate": [1.0, 2.0]})
    with pytest.raises(ValueError, match=r"^DataFrame row 1: .*time of day"):
        declfit.fit_wells(df, well="well", date="date", rate="rate")


# An option's name is a word of lower-case letters, digits and underscores
# that starts with a letter; any other is refused before it could read as
# another option or a value.
@pytest.mark.parametrize("key", ["Limit", "limit-5", "b max", "jobs=2", "1x", "_limit", "é"])
def test_option_names_are_checked(production, key):
    with pytest.raises(ValueError, match=f"^option name {key!r}: "):
        declfit.fit_wells(production, **TABLE, **{key: 5})


@pytest.mark.parametrize("option", ["output", "format", "forecast_file", "grouped"])
def test_options_without_meaning_here_are_refused(production, option):
    with pytest.raises(ValueError, match=f"^{option}= is not an option here"):
        declfit.fit_wells(production, **TABLE, **{option: "x"})


def test_fit_refuses_arrays_of_different_lengths():
    with pytest.raises(ValueError, match="same length"):
        declfit.fit([0, 1, 2], [1, 2])


def test_a_frame_without_columns_is_an_empty_table(tmp_path):
    path = tmp_path / "empty.csv"
    path.write_bytes(b"")
    want = program_message([*words(TABLE), path])
    assert want.startswith(f"{path}: ")
    with pytest.raises(ValueError) as raised:
        declfit.fit_wells(pd.DataFrame(), **TABLE)
    assert str(raised.value) == "DataFrame" + want[len(str(path)):]


@pytest.mark.parametrize("missing", [None, float("nan"), pd.NA], ids=["None", "NaN", "NA"])
def test_a_missing_identifier_is_the_programs_empty_one(tmp_path, missing):
    df = pd.DataFrame({"well": pd.Series(["w", missing], dtype=object), "t": [0.0, 1.0], "q": [2.0, 1.0]})
    path = tmp_path / "no-id.csv"
    path.write_text("well,t,q\nw,0,2\n,1,1\n")
    want = program_message(["--well=well", "--time=t", "--rate=q", path])
    with pytest.raises(ValueError) as raised:
        declfit.fit_wells(df, well="well", time="t", rate="q")
    assert str(raised.value) == "DataFrame row 1:" + want[len(f"{path}:3:"):]


def memory_files():
    """The DataFrame's in-memory copies this process holds open."""
    fds = Path("/proc/self/fd")
    names = []
    for fd in fds.iterdir():
        try:
            names.append(os.readlink(fd))
        except OSError:
            pass
    return [n for n in names if n.startswith("/memfd:DataFrame")]


# A call that fails, whatever the failure, closes the in-memory copy of the
# DataFrame it made.
def test_a_failed_call_closes_the_dataframes_copy(production):
    before = memory_files()
    df = production.copy()
    df.loc[3, "date"] = "2010-13-01"
    for _ in range(3):
        with pytest.raises(ValueError):
            declfit.fit_wells(df, **TABLE)
    assert memory_files() == before


# Ctrl-C stops a long fit while it runs: KeyboardInterrupt is raised from
# the call, nothing of the fit is left (no plot, no folder made for them, no
# in-memory copy). The interrupt is sent once the first plot is being
# drawn, so the fit is under way; a fit that ran to its end before the
# interrupt acted would leave every plot.
def test_ctrl_c_stops_a_long_fit(tmp_path, production):
    if shutil.which("gnuplot") is None:
        pytest.skip("gnuplot is not installed")
    many = []
    for k in range(60):
        copy = production.copy()
        copy["well"] = copy["well"].str.replace("NS-", f"NS{k}-", regex=False)
        many.append(copy)
    df = pd.concat(many, ignore_index=True)
    plots = tmp_path / "plots"
    before = memory_files()

    def interrupt_once_drawing():
        for _ in range(2000):
            if plots.is_dir() and any(plots.iterdir()):
                _thread.interrupt_main()
                return
            time.sleep(0.005)

    watcher = threading.Thread(target=interrupt_once_drawing)
    watcher.start()
    try:
        with pytest.raises(KeyboardInterrupt):
            declfit.fit_wells(df, **TABLE, limit=5, plot_dir=str(plots), jobs=2)
    finally:
        watcher.join()
    assert not plots.exists() or list(plots.iterdir()) == []
    assert memory_files() == before


# A quoted field may hold line ends (an identifier "A\nB"): the row named in
# a message is still the DataFrame's, counted from 0.
def test_a_row_after_line_ends_in_quoted_fields_is_named_by_its_position():
    df = pd.DataFrame({"well": ["A\nB", "A\nB", "C", "C"],
                       "date": ["2020-01", "2020-02", "2020-13", "2020-03"],
                       "rate": ["10", "9", "8", "7"]})
    with pytest.raises(ValueError) as raised:
        declfit.fit_wells(df, well="well", date="date", rate="rate")
    assert str(raised.value) == 'DataFrame row 2: not a date in column "date": "2020-13"'
def test_memory_that_runs_out_on_a_worker_thread_is_a_memory_error(tmp_path):
    # In a child interpreter whose address space is held to 100 MB above
    # what it uses once the module is loaded: a million refits of a well do
    # not fit, and the allocation that fails on a library thread raises
    # MemoryError in the interpreter, which goes on.
    script = tmp_path / "refits.py"
    script.write_text(f"""
import resource
import pandas as pd
import declfit
df = pd.read_csv({str(EXAMPLES / "production.csv")!r}, dtype=str)
with open("/proc/self/status") as status:
    used = next(int(line.split()[1]) for line in status if line.startswith("VmSize:")) * 1024
resource.setrlimit(resource.RLIMIT_AS, (used + 100 * 2**20, resource.RLIM_INFINITY))
try:
    declfit.fit_wells(df, well="well", date="date", volume="oil_bbl", on_days="days_on",
                      limit=5, uncertainty=1000000, jobs=2)
except MemoryError:
    print("MemoryError")
print("alive")
""")
    done = subprocess.run([sys.executable, str(script)], capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    assert done.stdout == "MemoryError\nalive\n"


@pytest.mark.parametrize("option, text", [
    ("overrides", "well,model\nNS-01,exp\nNS-99,exp\n"),
    ("economics", "well,wi\n*,1\nNS-99,0.5\n"),
])
def test_a_well_of_a_file_the_table_does_not_hold_is_refused(tmp_path, production, option, text):
    path = tmp_path / "wells.csv"
    path.write_text(text)
    extra = {"oil_price": 70, "limit": 5} if option == "economics" else {}
    with pytest.raises(ValueError, match=r'wells\.csv:3: well "NS-99" (of the economics file )?is not in the input'):
        declfit.fit_wells(production, **TABLE, **{option: str(path)}, **extra)
