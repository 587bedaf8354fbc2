#!/usr/bin/python3
"""The comparison loop of bench/batch-benchmark: scipy's least_squares fits
the hyperbolic decline to every well of a long table, one well after another.

    bench/scipy_batch.py TABLE > results.csv

TABLE is a CSV with the columns well,date,rate (YYYY-MM-DD dates, rates per
day), as bench/make_wells writes it. Each well is prepared and started as
`declfit-batch --well well --date date --rate rate --model hyperbolic`
prepares and starts it, so that the two loops solve the same problems:

- its rows are sorted by date; rates that are missing, zero or negative are
  dropped; the fit starts at the first point with the largest rate; t is in
  years of 365.25 days from that point; a well of fewer than 5 points is
  skipped;
- the problem is scaled, T = t / (last t) and Y = q / (peak q), and solved
  for q0 / (peak q), a / (last t) and b within q0 >= 1e-12, 1e-9 <= a <= 1e9,
  0 <= b <= 2;
- the start is the best, by its sum of squares with q0 solved linearly, of
  the line of ln q against t (b = 0), the line of 1 / q (b = 1), and the line
  of q^-b for b on a grid of 8 steps over (0, 2], drawn from at most 40
  evenly spaced points (robust/decline_fit.cpp, FindStart);
- least_squares runs with method 'trf', the bounds above, the analytic
  Jacobian (declfit-batch's derivatives too) and its default tolerances.

It writes one line per well: well,status,q0,a,b,sse,nfev, status ok (the
solver converged inside the bounds, as declfit-batch's status ok requires),
failed or skipped. This is a benchmark script; the product never uses scipy.
"""
import csv
import datetime
import math
import sys

import numpy as np
from scipy.optimize import least_squares

DAYS_PER_YEAR = 365.25
MIN_POINTS = 5
B_MAX = 2.0
START_GRID = 8
MAX_START_POINTS = 40
MIN_Q0 = 1e-12
MIN_A = 1e-9
MAX_A = 1e9
TINY = sys.float_info.min

# dL/db = (u / (1 + u) - log1p(u)) / b^2 cancels as u -> 0; below |u| = 1e-2
# it is x^2 times this series in u, sum_{k>=2} (-1)^(k+1) (k-1)/k u^(k-2),
# highest power first for numpy.polyval.
SERIES = [(-1.0 if k % 2 == 0 else 1.0) * (k - 1) / k for k in range(10, 1, -1)]


def shape(T, a, b):
    x = T / a
    return np.exp(-x) if b == 0.0 else np.exp(-np.log1p(b * x) / b)


def residuals(p, T, Y):
    return p[0] * shape(T, p[1], p[2]) - Y


def jacobian(p, T, Y):
    q0, a, b = p
    x = T / a
    u = b * x
    log1p_u = np.log1p(u)
    f = np.exp(-x) if b == 0.0 else np.exp(-log1p_u / b)
    small = np.abs(u) < 1e-2
    with np.errstate(divide='ignore', invalid='ignore'):
        direct = (u / (1.0 + u) - log1p_u) / (b * b)
    dLdb = np.where(small, x * x * np.polyval(SERIES, u), direct)
    J = np.empty((T.size, 3))
    J[:, 0] = f
    J[:, 1] = q0 * f * x / (a * (1.0 + u))
    J[:, 2] = -q0 * f * dLdb
    return J


def fit_line(T, y):
    """c, d of the least-squares line y = c + d T, or None."""
    dx = T - T.mean()
    sxx = dx @ dx
    if not sxx > 0.0:
        return None
    d = (dx @ (y - y.mean())) / sxx
    c = y.mean() - d * T.mean()
    return (c, d) if math.isfinite(c) and math.isfinite(d) else None


def complete(T, Y, a, b):
    """The start (sse, q0, a, b) of given a and b, q0 solved linearly."""
    a = min(max(a, MIN_A), MAX_A)
    with np.errstate(all='ignore'):
        f = shape(T, a, b)
        sff, syf, syy = f @ f, Y @ f, Y @ Y
        q0 = max(syf / sff, MIN_Q0) if sff > 0.0 and syf > 0.0 else 1.0
        sse = syy - 2.0 * q0 * syf + q0 * q0 * sff
    return (sse if math.isfinite(sse) else math.inf, q0, a, b)


def find_start(T, Y):
    n = len(T)
    if n > MAX_START_POINTS:  # evenly spaced points, the first and last included
        some = [k * (n - 1) // (MAX_START_POINTS - 1) for k in range(MAX_START_POINTS)]
        T, Y = T[some], Y[some]
    positive = np.where(Y > 0.0, Y, TINY)
    line = fit_line(T, np.log(positive))
    a_exponential = -1.0 / line[1] if line and line[1] < 0.0 else 10.0
    line = fit_line(T, 1.0 / positive)
    a_harmonic = line[0] / line[1] if line and line[0] > 0.0 and line[1] > 0.0 else a_exponential
    best = complete(T, Y, a_exponential, 0.0)
    candidates = [(a_harmonic, 1.0)]
    for j in range(1, START_GRID + 1):
        b = B_MAX * j / START_GRID
        with np.errstate(all='ignore'):
            line = fit_line(T, positive ** -b)
        if line and line[0] > 0.0 and line[1] > 0.0:
            candidates.append((b * line[0] / line[1], b))
    for a, b in candidates:
        if b <= B_MAX:
            start = complete(T, Y, a, b)
            if start[0] < best[0]:
                best = start
    return best[1:]


def fit(days, rates):
    """status, q0, a, b, sse, nfev of one well's (day, rate) rows."""
    order = sorted(range(len(days)), key=days.__getitem__)
    kept = [i for i in order if rates[i] is not None and rates[i] > 0.0]
    if not kept:
        return ('skipped',)
    peak = 0
    for k in range(1, len(kept)):
        if rates[kept[k]] > rates[kept[peak]]:
            peak = k
    kept = kept[peak:]
    if len(kept) < MIN_POINTS:
        return ('skipped',)
    t = np.array([(days[i] - days[kept[0]]) / DAYS_PER_YEAR for i in kept])
    q = np.array([rates[i] for i in kept])
    t_span = t.max() if t.max() > 0.0 else 1.0
    q_peak = np.abs(q).max()
    T, Y = t / t_span, q / q_peak
    result = least_squares(residuals, find_start(T, Y), jac=jacobian, args=(T, Y),
                           bounds=([MIN_Q0, MIN_A, 0.0], [np.inf, MAX_A, B_MAX]), method='trf')
    q0, a, b = result.x
    ok = (result.success and np.all(np.isfinite(result.x)) and q0 > MIN_Q0 and MIN_A < a < MAX_A)
    sse = 2.0 * result.cost * q_peak * q_peak
    return ('ok' if ok else 'failed', q0 * q_peak, a * t_span, b, sse, result.nfev)


def main():
    if len(sys.argv) != 2:
        sys.exit('usage: scipy_batch.py TABLE')
    wells = {}  # well -> (days, rates), in the order wells first appear
    with open(sys.argv[1], newline='') as table:
        reader = csv.reader(table)
        header = next(reader)
        well_col, date_col, rate_col = (header.index(c) for c in ('well', 'date', 'rate'))
        for row in reader:
            days, rates = wells.setdefault(row[well_col], ([], []))
            days.append(datetime.date.fromisoformat(row[date_col]).toordinal())
            try:
                rates.append(float(row[rate_col]))
            except ValueError:
                rates.append(None)
    out = csv.writer(sys.stdout, lineterminator='\n')
    out.writerow(['well', 'status', 'q0', 'a', 'b', 'sse', 'nfev'])
    for well, (days, rates) in wells.items():
        out.writerow([well, *fit(days, rates)])


if __name__ == '__main__':
    main()
