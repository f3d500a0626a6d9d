#!/usr/bin/env python3
"""Writes savgol_expected.json: what scipy.signal.savgol_coeffs and
savgol_filter give for a table of arguments, for the tests of talmo's calls
of the same names.

Run once by hand (the tests read the file and need no scipy):

    python3 tests/python/savgol_expected.py > tests/python/savgol_expected.json

A case is kept only where scipy's result is right: each is also computed in
rational arithmetic, with the least-squares rows and the filter of
tests/filter/savgol_expected.py, and every case where scipy is further than
5e-13 of the scale (the largest weight, or the largest sample) from that is
dropped and reported on standard error.
"""
import json
import os
import sys
from fractions import Fraction

import numpy as np
import scipy
from scipy.signal import savgol_coeffs, savgol_filter

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "filter"))
from savgol_expected import CVAL, DELTA, MODES, exact_outputs, exact_row  # noqa: E402

KEEP = 5e-13


def default_pos(window):
    half = window // 2
    return Fraction(half) if window % 2 else Fraction(2 * half - 1, 2)


def exact_coeffs(window_length, polyorder, deriv, delta, pos, use):
    place = default_pos(window_length) if pos is None else Fraction(pos)
    row = exact_row(window_length, polyorder, place, deriv)
    row = [w / Fraction(delta) ** deriv for w in row]
    return row[::-1] if use == "conv" else row


def coeff_cases():
    for window in range(2, 16):
        # Off the middle: the first sample, and half a sample before the last.
        off = window - 1.5 if window > 2 else 1
        places = ((None, "conv"), (None, "dot"), (0, "dot"), (off, "conv"))
        for degree in sorted({0 if window < 4 else 1, 1, 2, 4, 6} & set(range(window))):
            # For degrees 0 and 1 the second derivative's weights are zero.
            for deriv in (0, 1, 2):
                for pos, use in places:
                    yield {"window_length": window, "polyorder": degree, "deriv": deriv,
                           "delta": DELTA, "pos": pos, "use": use}


def filter_cases():
    def case(series, window, degree, deriv, mode):
        return {"series": series, "window_length": window, "polyorder": degree, "deriv": deriv,
                "delta": DELTA, "mode": mode, "cval": CVAL}
    for window in (2, 3, 4, 5, 8, 11, 15):
        for degree in sorted({0, 1, 2, 4, 6} & set(range(window))):
            for deriv in (0, 1, 2):
                yield case("long", window, degree, deriv, "interp")
                if window in (2, 4, 5, 15) and degree in (0, 2) and deriv < 2:
                    for mode in MODES[1:]:
                        yield case("long", window, degree, deriv, mode)
    for window in (3, 5, 8):
        for mode in MODES[1:]:
            yield case("short", window, 1, 0, mode)


def kept(kind, cases, outputs, dropped):
    """The cases whose outputs, scipy's and the truth with its scale, agree."""
    out = []
    for case in cases:
        y, truth, scale = outputs(case)
        error = max(abs(a - float(b)) for a, b in zip(y, truth)) / scale
        if error > KEEP:
            print("dropped %s %s: scipy is off by %.2g" % (kind, case, error), file=sys.stderr)
            dropped.append(case)
        else:
            out.append(dict(case, expected=[float(v) for v in y]))
    return out


def coeff_outputs(case):
    truth = exact_coeffs(**case)
    return savgol_coeffs(**case), truth, max(abs(float(w)) for w in truth) or 1.0


def filter_outputs(series):
    def outputs(case):
        x = series[case["series"]]
        names = ("window_length", "polyorder", "deriv", "mode")
        window, degree, deriv, mode = (case[k] for k in names)
        y = savgol_filter(x, window, degree, deriv=deriv, delta=DELTA, mode=mode, cval=CVAL)
        return y, exact_outputs(x, window, degree, deriv, mode), max(abs(x))
    return outputs


def main():
    rng = np.random.default_rng(7)
    series = {
        "long": np.round(np.cos(np.arange(20) * 0.35) * 8 + rng.standard_normal(20), 6),
        "short": np.array([2.0, -1.25, 3.5]),
    }
    dropped = []
    tables = {
        "about": "Outputs of scipy %s's savgol_coeffs and savgol_filter, from savgol_expected.py"
                 % scipy.__version__,
        "series": {name: [float(v) for v in x] for name, x in series.items()},
        "coeffs": kept("savgol_coeffs", coeff_cases(), coeff_outputs, dropped),
        "filter": kept("savgol_filter", filter_cases(), filter_outputs(series), dropped),
    }
    # One case a line, so that a change shows as the cases it touches.
    print("{")
    for i, (key, value) in enumerate(tables.items()):
        end = "," if i + 1 < len(tables) else ""
        if isinstance(value, list):
            print(" %s: [" % json.dumps(key))
            print(",\n".join("  " + json.dumps(case) for case in value))
            print(" ]" + end)
        else:
            print(" %s: %s%s" % (json.dumps(key), json.dumps(value), end))
    print("}")
    print("%d cases dropped" % len(dropped), file=sys.stderr)


if __name__ == "__main__":
    main()
