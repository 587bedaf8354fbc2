"""examples/dask-fit.py on a local cluster of two workers: the same bytes as
declfit-batch on the same table."""

import os
import re
import subprocess
import sys

import pandas as pd
import pytest

from conftest import EXAMPLES, SOURCE_DIR, batch

TABLE = ["--well=well", "--date=date", "--volume=oil_bbl", "--on-days=days_on"]


def shuffled_table(path):
    # Rows of every well scattered over the whole table, so that each block
    # read holds rows of many wells and no well is whole in one block.
    df = pd.read_csv(EXAMPLES / "production.csv", dtype=str, keep_default_na=False)
    df.sample(frac=1.0, random_state=3).to_csv(path, index=False)
    return path


@pytest.mark.parametrize("table, options", [
    pytest.param(None, ["--limit=5"], id="example"),
    pytest.param("shuffled", ["--model=all", "--loss=huber"], id="shuffled-all-models"),
])
def test_dask_example_gives_declfit_batch_rows(tmp_path, table, options):
    path = EXAMPLES / "production.csv" if table is None else shuffled_table(tmp_path / "t.csv")
    out = tmp_path / "fits.csv"
    done = subprocess.run(
        [sys.executable, SOURCE_DIR / "examples" / "dask-fit.py", path, out, *TABLE, *options,
         "--workers=2", "--blocksize=3000"],
        capture_output=True, text=True, timeout=300, cwd=tmp_path, env=os.environ)
    assert done.returncode == 3, done.stderr  # the example's last well is too short
    # Several blocks, each fitted on its own partition.
    blocks = re.search(r"(\d+) blocks read, (\d+) partitions fitted", done.stderr)
    assert blocks and int(blocks[1]) >= 3 and int(blocks[2]) >= 3, done.stderr
    want, err, status = batch([*TABLE, *options, path])
    assert status == 3, err
    assert out.read_bytes() == want
