"""jobs= runs the library's threads: the same rows for every count; the
interpreter lock is released while the wells are fitted."""

import threading
import time

import numpy as np
import pandas as pd

import declfit


def synthetic_wells(wells, months=60, seed=11):
    """Hyperbolic wells with multiplicative noise, rows of all wells interleaved."""
    rng = np.random.default_rng(seed)
    t = np.arange(months) / 12.0
    frames = []
    for w in range(wells):
        q0, a, b = rng.uniform(200, 2000), rng.uniform(0.5, 3.0), rng.uniform(0.1, 1.2)
        q = q0 * (1.0 + b * t / a) ** (-1.0 / b) * (1.0 + 0.08 * rng.standard_normal(months))
        frames.append(pd.DataFrame({"well": f"W{w:05d}", "t": t, "q": q}))
    return pd.concat(frames).sort_values("t", kind="stable").reset_index(drop=True)


def test_every_thread_count_gives_the_same_rows():
    df = synthetic_wells(120)
    runs = [declfit.fit_wells(df, well="well", time="t", rate="q", model="all", jobs=j)
            for j in (1, 2, 3)]
    runs.append(declfit.fit_wells(df, well="well", time="t", rate="q", model="all"))
    for other in runs[1:]:
        pd.testing.assert_frame_equal(runs[0], other, check_exact=True)
    assert list(runs[0]["well"][::3]) == [f"W{w:05d}" for w in range(120)]


def test_concurrent_calls_from_python_threads_give_the_same_rows():
    df = synthetic_wells(60)
    alone = declfit.fit_wells(df, well="well", time="t", rate="q", jobs=1)
    results = [None] * 3

    def work(k):
        results[k] = declfit.fit_wells(df, well="well", time="t", rate="q", jobs=1)

    threads = [threading.Thread(target=work, args=(k,)) for k in range(3)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for r in results:
        pd.testing.assert_frame_equal(alone, r, check_exact=True)


def test_another_python_thread_runs_during_a_long_fit():
    # A fit of many wells on one thread; meanwhile this thread wakes up every
    # few milliseconds. With the lock held through the fit it could not wake
    # until the fit returned, whatever the fit's length.
    df = synthetic_wells(1500)
    done = threading.Event()

    def work():
        declfit.fit_wells(df, well="well", time="t", rate="q", model="all", jobs=1)
        done.set()

    worker = threading.Thread(target=work)
    worker.start()
    wakeups = 0
    while not done.is_set():
        time.sleep(0.005)
        wakeups += 1
    worker.join()
    # The wrapper's own Python (columns in, DataFrame out) can give way a
    # few times; the fit of 1500 wells and three models lasts for hundreds of
    # these wake-ups.
    assert wakeups >= 50
