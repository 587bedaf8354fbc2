#!/usr/bin/env python3
"""Fits every well of a large production table on a Dask cluster.

    dask-fit.py TABLE OUT.csv --well=COL --date=COL --volume=COL ... [OPTION]...

TABLE is read with dask.dataframe in blocks; each well's rows are gathered
into one partition (a well is never split), each partition is fitted by
declfit.fit_wells on a worker, and the rows are written to OUT.csv in the
order of each well's first row in TABLE, with declfit-batch's columns and
number format: the same bytes as `declfit-batch ... TABLE -o OUT.csv`.

Options of declfit-batch are given as --name=value (--model=all, --limit=5,
--on-days=days_on) or --name for a flag (--all-points). Options of this
script:
  --scheduler=ADDRESS   a running cluster's scheduler (tcp://host:8786);
                        without it, a LocalCluster on this machine
  --workers=N           the LocalCluster's worker processes (default 2)
  --blocksize=BYTES     bytes of TABLE per partition read (default 64 MB)

The table is read as text (dtype=str), so that every value reaches the
program's reader as written. Quoted fields holding line ends cannot be split
into blocks by dask.dataframe: give such a table whole (--blocksize=0).
"""

import sys

import dask
import dask.dataframe as dd
import numpy as np
import pandas as pd
from distributed import Client, LocalCluster

import declfit

# The white space that declfit's reader trims from identifiers: " x" and "x"
# are one well, and must land in one partition.
WHITE_SPACE = " \t\n\v\f\r"
ROW = "_declfit_row"
WELL = "_declfit_well"


def parse_arguments(argv):
    own = {"scheduler": None, "workers": "2", "blocksize": str(64 * 2**20)}
    options = {}
    paths = []
    for word in argv:
        if not word.startswith("--"):
            paths.append(word)
            continue
        name, has_value, value = word[2:].partition("=")
        key = name.replace("-", "_")
        if key in own:
            own[key] = value
        else:
            options[key] = value if has_value else True
    if len(paths) != 2 or "well" not in options:
        sys.exit(__doc__)
    return paths, own, options


def fit_partition(part, well, options):
    """The rows of the wells of one partition, each with the table position
    of its well's first row."""
    part = part.sort_values(ROW, kind="stable")
    first = part.groupby(WELL, sort=False)[ROW].min()
    fits = declfit.fit_wells(part.drop(columns=[ROW, WELL]), well=well, **options)
    fits[ROW] = fits["well"].map(first).to_numpy()
    return fits


def write_csv(fits, path):
    """declfit-batch's CSV: numbers as the shortest text that reads back to
    the same double, text quoted where RFC 4180 asks, missing values empty."""
    def field(value):
        if value is None or value is pd.NA:
            return ""
        if isinstance(value, (float, np.floating)):
            return declfit.format_number(value)
        text = str(value)
        if any(c in text for c in ',"\r\n'):
            text = '"' + text.replace('"', '""') + '"'
        return text

    with open(path, "w", encoding="utf-8", errors="surrogateescape", newline="") as out:
        out.write(",".join(field(c) for c in fits.columns) + "\n")
        for row in fits.itertuples(index=False):
            out.write(",".join(field(v) for v in row) + "\n")


def main(argv):
    (table, output), own, options = parse_arguments(argv)
    well = options.pop("well")
    options.setdefault("jobs", 1)  # the workers are the parallelism

    if own["scheduler"]:
        client = Client(own["scheduler"])
    else:
        cluster = LocalCluster(n_workers=int(own["workers"]), threads_per_worker=1,
                               host="127.0.0.1", dashboard_address=None)
        client = Client(cluster)
    with client:
        blocksize = int(own["blocksize"]) or None
        rows = dd.read_csv(table, dtype=str, keep_default_na=False, blocksize=blocksize,
                           encoding_errors="surrogateescape")
        # Each row's position in the table, to put rows and wells back in order.
        lengths = rows.map_partitions(len).compute()
        offsets = np.concatenate([[0], np.cumsum(lengths)[:-1]])
        rows = rows.map_partitions(
            lambda part, offsets, partition_info=None: part.assign(
                **{ROW: offsets[partition_info["number"]] + np.arange(len(part), dtype=np.int64)}),
            offsets, meta={**rows.dtypes.to_dict(), ROW: "int64"})
        rows = rows.assign(**{WELL: rows[well].str.strip(WHITE_SPACE)})
        # Every row of a well into one partition.
        grouped = rows.shuffle(on=WELL, npartitions=max(1, rows.npartitions))
        parts = [dask.delayed(fit_partition)(p, well, options) for p in grouped.to_delayed()]
        fits = pd.concat(client.gather(client.compute(parts)), ignore_index=True)
        print(f"dask-fit.py: {len(lengths)} blocks read, {len(parts)} partitions fitted, "
              f"{len(fits)} rows", file=sys.stderr)
    fits = fits.sort_values(ROW, kind="stable").drop(columns=[ROW])
    write_csv(fits, output)
    ok = (fits["status"] == "ok").all()
    return 0 if ok else 3


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
