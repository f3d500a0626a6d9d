#!/usr/bin/env python3
"""Writes savgol_expected.txt: what scipy.signal.savgol_filter gives for a
table of windows, degrees, derivatives and edge modes, on two fixed series.

Run once by hand (the tests read the file, not Python):

    python3 tests/filter/savgol_expected.py > tests/filter/savgol_expected.txt

A case is kept only where scipy's own result is right: the script computes
each output exactly, in rational arithmetic, from the least-squares
polynomial of the same window, and drops (and reports on standard error)
every case where scipy is further than 5e-13 of the data's scale from it.
"""
import math
import os
import sys
from fractions import Fraction

import numpy as np
import scipy
from scipy.signal import savgol_filter

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import least_squares  # noqa: E402

MODES = ["interp", "mirror", "nearest", "wrap", "constant"]
CVAL = 2.5
DELTA = 0.5
KEEP = 5e-13  # of the data's scale: half the tests' tolerance


def exact_row(window, degree, pos, deriv):
    """Least-squares weights of window samples at 0, 1, ..., window - 1 for
    the deriv-th derivative at pos (a Fraction), unit spacing."""
    xs = [Fraction(i) - pos for i in range(window)]
    return least_squares.weights(xs, degree, lambda j: math.factorial(deriv) if j == deriv else 0)


def source(mode, t, n):
    """The sample at index t of the series extended as scipy.ndimage does."""
    if 0 <= t < n:
        return t
    if mode == "mirror":
        if n == 1:
            return 0
        period = 2 * (n - 1)
        r = t % period
        return r if r < n else period - r
    if mode == "nearest":
        return 0 if t < 0 else n - 1
    if mode == "wrap":
        return t % n
    return None  # constant


def exact_outputs(x, window, degree, deriv, mode):
    n = len(x)
    xf = [Fraction(v) for v in x]
    scale = Fraction(DELTA) ** deriv
    half = window // 2
    # An even window's interior output lies half-way between its two
    # middle samples; its window starts (window + 1) // 2 - 1 samples before.
    pos = Fraction(half) if window % 2 else Fraction(2 * half - 1, 2)
    before = (window + 1) // 2 - 1
    centre = exact_row(window, degree, pos, deriv)
    out = []
    for i in range(n):
        if mode == "interp" and i < half:
            row, start = exact_row(window, degree, Fraction(i), deriv), 0
        elif mode == "interp" and i >= n - half:
            row, start = exact_row(window, degree, Fraction(i - (n - window)), deriv), n - window
        else:
            row, start = centre, i - before
        total = Fraction(0)
        for k, w in enumerate(row):
            s = source(mode, start + k, n)
            total += w * (Fraction(CVAL) if s is None else xf[s])
        out.append(float(total / scale))
    return out


def cases():
    for window in range(2, 16):
        for degree in sorted({0, 1, 2, 4, 6} & set(range(window))):
            for deriv in (0, 1, 2):
                yield "long", window, degree, deriv, "interp"
                # The other modes for a spread of windows.
                if window in (2, 4, 7, 12) and deriv < 2:
                    for mode in MODES[1:]:
                        yield "long", window, degree, deriv, mode
    for window in (3, 5, 8):
        for mode in MODES[1:]:
            yield "short", window, 1, 0, mode


def main():
    rng = np.random.default_rng(13)
    series = {
        "long": np.round(np.sin(np.arange(20) * 0.4) * 10 + rng.standard_normal(20), 6),
        "short": np.array([1.5, -2.0, 4.25]),
    }
    print("# Outputs of scipy.signal.savgol_filter (scipy %s), from savgol_expected.py." % scipy.__version__)
    print("# series NAME N X...; case SERIES WINDOW DEGREE DERIV DELTA MODE CVAL : Y...")
    for name, x in series.items():
        print("series", name, len(x), " ".join(repr(float(v)) for v in x))
    dropped = 0
    for name, window, degree, deriv, mode in cases():
        x = series[name]
        y = savgol_filter(x, window, degree, deriv=deriv, delta=DELTA, mode=mode, cval=CVAL)
        truth = exact_outputs(x, window, degree, deriv, mode)
        error = max(abs(a - b) for a, b in zip(y, truth)) / max(abs(x))
        if error > KEEP:
            print("dropped %s %d %d %d %s: scipy is off by %.2g" % (name, window, degree, deriv, mode, error),
                  file=sys.stderr)
            dropped += 1
            continue
        print("case", name, window, degree, deriv, repr(DELTA), mode, repr(CVAL), ":",
              " ".join(repr(float(v)) for v in y))
    print("%d cases dropped" % dropped, file=sys.stderr)


if __name__ == "__main__":
    main()
