#!/usr/bin/env python3
"""Times declfit.fit_wells on a table already in a DataFrame beside
declfit-batch on the same table as a CSV file, at the same -j.

    bench/fit_wells_benchmark.py BUILD_DIR

BUILD_DIR holds bench/make_wells, batch/declfit-batch and the module
(python/declfit), as the bench preset builds them. make_wells writes WELLS
(default 10000) hyperbolic wells of 120 monthly rates, as for
bench/batch-benchmark. The DataFrame is read once, outside the timing, in two
forms: as text (dtype=str) and typed (dates as datetime64, rates as float64
read to the same doubles). Each line is the median wall time of RUNS
(default 3) runs, the runs of all lines interleaved; the rows of fit_wells
are checked against the program's output first. Beside the wall time, the
processor seconds (of this process's threads, or of the program's), which
vary less on a busy machine. Environment: WELLS, RUNS,
JOBS (default "1 2"), MODEL (default hyperbolic).
"""

import os
import resource
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

build = Path(sys.argv[1]).resolve()
sys.path.insert(0, str(build / "python"))
import declfit  # noqa: E402
import pandas as pd  # noqa: E402

wells = int(os.environ.get("WELLS", "10000"))
runs = int(os.environ.get("RUNS", "3"))
jobs = [int(j) for j in os.environ.get("JOBS", "1 2").split()]
model = os.environ.get("MODEL", "hyperbolic")
batch = build / "batch" / "declfit-batch"
load = " ".join(Path("/proc/loadavg").read_text().split()[:3])

with tempfile.TemporaryDirectory() as tmp:
    table = Path(tmp) / "table.csv"
    with open(table, "wb") as out:
        subprocess.run([build / "bench" / "make_wells", "--wells", str(wells), "--months", "120"],
                       stdout=out, check=True)
    text = pd.read_csv(table, dtype=str, keep_default_na=False)
    typed = pd.read_csv(table, parse_dates=["date"], float_precision="round_trip")
    columns = {"well": "well", "date": "date", "rate": "rate"}

    def program(j):
        done = subprocess.run([batch, "--well", "well", "--date", "date", "--rate", "rate", "--model", model,
                               "-j", str(j), "--quiet", table], capture_output=True)
        assert done.returncode in (0, 3), done.stderr
        return done.stdout

    # The module's rows are the program's, written as the program writes them.
    want = program(jobs[-1]).decode().splitlines()[1:]
    for df in (text, typed):
        got = declfit.fit_wells(df, **columns, model=model, jobs=jobs[-1])
        q0 = [declfit.format_number(v) for v in got["q0"]]
        assert q0 == [line.split(",")[7] for line in want], "the module's q0 differ from the program's"

    lines = {}
    for j in jobs:
        lines[f"declfit-batch -j {j} (CSV file)"] = lambda j=j: program(j)
        lines[f"fit_wells jobs={j} (text DataFrame)"] = lambda j=j: declfit.fit_wells(
            text, **columns, model=model, jobs=j)
        lines[f"fit_wells jobs={j} (typed DataFrame)"] = lambda j=j: declfit.fit_wells(
            typed, **columns, model=model, jobs=j)
    def cpu():
        # Processor seconds of this process (all its threads) and of the
        # programs it ran.
        own = resource.getrusage(resource.RUSAGE_SELF)
        children = resource.getrusage(resource.RUSAGE_CHILDREN)
        return own.ru_utime + own.ru_stime + children.ru_utime + children.ru_stime

    times = {name: [] for name in lines}
    cpus = {name: [] for name in lines}
    for _ in range(runs):
        for name, run in lines.items():
            start, start_cpu = time.perf_counter(), cpu()
            run()
            times[name].append(time.perf_counter() - start)
            cpus[name].append(cpu() - start_cpu)

print(f"{wells} wells of 120 months, --model {model}, median of {runs} runs; load before: {load}")
print(f"  {'':40s} {'wall':>9s} {'ratio':>6s} {'processor':>10s} {'ratio':>6s}")
for j in jobs:
    base = statistics.median(times[f"declfit-batch -j {j} (CSV file)"])
    base_cpu = statistics.median(cpus[f"declfit-batch -j {j} (CSV file)"])
    for name in lines:
        if name.endswith(f"{j} (CSV file)") or f"jobs={j} " in name:
            m, c = statistics.median(times[name]), statistics.median(cpus[name])
            print(f"  {name:40s} {m:7.3f} s {m / base:5.2f}x {c:8.3f} s {c / base_cpu:5.2f}x")
