#!/usr/bin/python3
"""scipy_fit.py MODEL FILE: the fit of declfit done with numpy and scipy.

Reads the two columns of FILE with numpy.loadtxt and fits the curve of MODEL
(1 exponential, 2 hyperbolic, 3 harmonic) with scipy.optimize.curve_fit from
declfit's start (q0 = the first rate, a = b = 1); prints the coefficients.
bench/time-program times this whole process beside declfit's.
"""
import sys

import numpy as np
from scipy.optimize import curve_fit


def exponential(t, q0, a):
    return q0 * np.exp(-t / a)


def hyperbolic(t, q0, a, b):
    return q0 * (1.0 + b * t / a) ** (-1.0 / b)


def harmonic(t, q0, a):
    return q0 / (1.0 + t / a)


def main():
    model = int(sys.argv[1])
    t, q = np.loadtxt(sys.argv[2], usecols=(0, 1), unpack=True)
    curve = {1: exponential, 2: hyperbolic, 3: harmonic}[model]
    start = [q[0], 1.0, 1.0] if model == 2 else [q[0], 1.0]
    coeff, _ = curve_fit(curve, t, q, p0=start)
    print(" ".join("%.15e" % c for c in coeff))


if __name__ == "__main__":
    main()
