"""talmo.savgol_coeffs and talmo.savgol_filter: the common routines'
outputs where those are right (stored in savgol_expected.json by
savgol_expected.py), a wide window of high degree where they are not, the
arrays they take and the errors of their arguments."""
import inspect
import json
import os
import re
import tracemalloc
from concurrent.futures import ThreadPoolExecutor
from fractions import Fraction

import numpy
import pytest
from numpy.polynomial import chebyshev

import talmo

with open(os.path.join(os.path.dirname(__file__), "savgol_expected.json")) as f:
    EXPECTED = json.load(f)
SERIES = {name: numpy.array(x) for name, x in EXPECTED["series"].items()}


def name_of(case):
    return "-".join("%s=%s" % (k, v) for k, v in case.items() if k != "expected")


def arguments(case):
    return {k: v for k, v in case.items() if k not in ("expected", "series")}


@pytest.mark.parametrize("case", EXPECTED["coeffs"], ids=name_of)
def test_coeffs_are_those_of_the_common_routine(case):
    expected = numpy.array(case["expected"])
    got = talmo.savgol_coeffs(**arguments(case))
    assert got.dtype == numpy.float64 and got.shape == expected.shape
    numpy.testing.assert_allclose(got, expected, rtol=0, atol=1e-12 * max(1, abs(expected).max()))


@pytest.mark.parametrize("case", EXPECTED["filter"], ids=name_of)
def test_filter_gives_the_common_routines_outputs(case):
    x = SERIES[case["series"]]
    got = talmo.savgol_filter(x, **arguments(case))
    numpy.testing.assert_allclose(got, case["expected"], rtol=0, atol=1e-12 * abs(x).max())


def test_the_names_and_defaults_are_those_of_the_common_routines():
    x = numpy.random.default_rng(1).standard_normal((4, 30))
    assert numpy.array_equal(
        talmo.savgol_filter(x, 6, 2, deriv=1),
        talmo.savgol_filter(x=x, window_length=6, polyorder=2, deriv=1, delta=1.0, axis=-1,
                            mode="interp", cval=0.0, method="auto", threads=None))
    assert numpy.array_equal(
        talmo.savgol_coeffs(6, 2, deriv=1),
        talmo.savgol_coeffs(window_length=6, polyorder=2, deriv=1, delta=1.0, pos=2.5, use="conv"))
    # What help() shows.
    assert (str(inspect.signature(talmo.savgol_coeffs))
            == "(window_length, polyorder, deriv=0, delta=1.0, pos=None, use='conv')")
    assert (str(inspect.signature(talmo.savgol_filter)) == "(x, window_length, polyorder, "
            "deriv=0, delta=1.0, axis=-1, mode='interp', cval=0.0, method='auto', "
            "threads=None, *, t=None, nan_policy='propagate', sigma=None, return_std=False, "
            "min_points=0, keep_gaps=False)")


def test_a_wide_window_of_high_degree_gives_back_its_polynomial():
    # T20 on 1001 samples: a 101-sample window of degree 20 reproduces it,
    # its derivatives and weights that sum to 1.
    x = numpy.linspace(-1, 1, 1001)
    t20 = [0] * 20 + [1]
    y = chebyshev.chebval(x, t20)
    assert abs(talmo.savgol_coeffs(101, 20).sum() - 1) < 1e-15
    for deriv in (0, 1, 2):
        truth = chebyshev.chebval(x, chebyshev.chebder(t20, deriv))
        got = talmo.savgol_filter(y, 101, 20, deriv=deriv, delta=x[1] - x[0])
        assert abs(got - truth).max() < 1e-12 * abs(truth).max()


def test_edge_rows_of_any_conditioning_are_exact_sums():
    # The first rows' weights have a 1-norm of 6e27: a double sum gives 1e13.
    slope = talmo.savgol_filter(numpy.arange(1.0, 301.0), 101, 100, deriv=1)
    assert abs(slope - 1).max() < 1e-12
    assert numpy.isfinite(talmo.savgol_filter(numpy.full(12, 1.7976931348623157e308), 5, 2)).all()


def rows(x, axis, **kw):
    """x filtered one line at a time, through 1-D arrays."""
    moved = numpy.moveaxis(x, axis, -1)
    out = numpy.empty(moved.shape)
    for index in numpy.ndindex(moved.shape[:-1]):
        out[index] = talmo.savgol_filter(numpy.array(moved[index]), **kw)
    return numpy.moveaxis(out, -1, axis)


@pytest.mark.parametrize("mode", ["interp", "mirror", "wrap"])
@pytest.mark.parametrize("axis", [0, 1, 2, -1, -3])
def test_filter_runs_along_any_axis(mode, axis):
    x = numpy.random.default_rng(5).standard_normal((3, 4, 11))
    kw = dict(window_length=3, polyorder=1, deriv=1, delta=0.5, mode=mode)
    got = talmo.savgol_filter(x, axis=axis, **kw)
    assert got.shape == x.shape
    assert numpy.array_equal(got, rows(x, axis, **kw))


BASE = numpy.random.default_rng(3).standard_normal(60)


def unaligned(x):
    raw = numpy.zeros(x.nbytes + 1, numpy.uint8)
    view = raw[1:].view(numpy.float64)
    view[:] = x
    return view


@pytest.mark.parametrize("x", [
    BASE[::-1], BASE[::3], unaligned(BASE), BASE.astype(">f8"),
    numpy.asfortranarray(BASE.reshape(6, 10)), BASE.reshape(10, 6).T, list(BASE),
], ids=["reversed", "strided", "unaligned", "big-endian", "fortran", "transposed", "list"])
def test_filter_reads_any_layout(x):
    contiguous = numpy.ascontiguousarray(x, dtype=numpy.float64)
    for mode in ("interp", "nearest"):
        got = talmo.savgol_filter(x, 5, 2, mode=mode)
        assert got.dtype == numpy.float64
        assert numpy.array_equal(got, talmo.savgol_filter(contiguous, 5, 2, mode=mode))


def test_filter_keeps_float32_and_turns_other_numbers_into_float64():
    single = BASE.astype(numpy.float32)
    got = talmo.savgol_filter(single, 7, 3)
    assert got.dtype == numpy.float32
    numpy.testing.assert_allclose(got, talmo.savgol_filter(single.astype(numpy.float64), 7, 3),
                                  rtol=1e-6)
    whole = numpy.arange(12) ** 2
    assert numpy.allclose(talmo.savgol_filter(whole, 5, 2), whole, rtol=0, atol=1e-12)


@pytest.mark.parametrize("x, axis", [
    (numpy.ones(10 ** 6), -1),                       # contiguous
    (numpy.ones((10 ** 3, 10 ** 3)), 0),             # lines strided through the array
], ids=["contiguous", "strided"])
def test_filter_reads_float64_without_copying_it(x, axis):
    # numpy reports its arrays' memory to tracemalloc: only the result is new.
    tracemalloc.start()
    try:
        talmo.savgol_filter(x, 21, 3, axis=axis)
        peak = tracemalloc.get_traced_memory()[1]
    finally:
        tracemalloc.stop()
    assert peak < 1.5 * x.nbytes


@pytest.mark.parametrize("change", [
    dict(window_length=7), dict(polyorder=3), dict(deriv=2), dict(delta=0.25), dict(mode="wrap"),
    dict(cval=1.0),
])
def test_a_design_that_differs_in_one_value_is_another(change):
    # The filters of recent calls are kept: each must be found by every value.
    base = dict(window_length=5, polyorder=2, deriv=1, delta=0.5, mode="constant", cval=2.0)
    first = talmo.savgol_filter(BASE, **base)
    assert not numpy.array_equal(talmo.savgol_filter(BASE, **dict(base, **change)), first)
    assert numpy.array_equal(talmo.savgol_filter(BASE, **base), first)


def test_the_fft_and_the_direct_sums_agree_and_auto_is_one_of_them():
    x = numpy.random.default_rng(4).standard_normal(50_000) + 100
    direct = talmo.savgol_filter(x, 201, 3, mode="mirror", method="direct")
    fft = talmo.savgol_filter(x, 201, 3, mode="mirror", method="fft")
    numpy.testing.assert_allclose(fft, direct, rtol=0, atol=2e-14 * abs(x).max())
    assert not numpy.array_equal(fft, direct)
    assert numpy.array_equal(talmo.savgol_filter(x, 201, 3, mode="mirror"), fft)
    assert numpy.array_equal(talmo.savgol_filter(x, 21, 3, mode="mirror"),
                             talmo.savgol_filter(x, 21, 3, mode="mirror", method="direct"))


@pytest.mark.parametrize("shape, axis, kind, mode, method", [
    ((300_000,), -1, numpy.float64, "interp", "direct"),   # the blocks of one long line
    ((2, 200_001), -1, numpy.float64, "wrap", "fft"),
    ((400, 700), 0, numpy.float64, "mirror", "auto"),      # many short lines, across
    ((300, 1000), -1, numpy.float32, "nearest", "direct"),
])
def test_any_number_of_threads_gives_the_result_of_one(shape, axis, kind, mode, method):
    x = numpy.random.default_rng(6).standard_normal(shape).astype(kind)
    one = talmo.savgol_filter(x, 101, 4, axis=axis, mode=mode, method=method, threads=1)
    for threads in (2, 7, None):
        assert numpy.array_equal(
            talmo.savgol_filter(x, 101, 4, axis=axis, mode=mode, method=method, threads=threads),
            one), threads


def test_filters_run_side_by_side_in_threads():
    x = numpy.random.default_rng(9).standard_normal(200_000)
    designs = [(w, d, k) for w in (5, 21, 51) for d in (2, 4) for k in (0, 1)]
    alone = [talmo.savgol_filter(x, w, d, deriv=k) for w, d, k in designs]
    with ThreadPoolExecutor(4) as pool:
        together = list(pool.map(lambda a: talmo.savgol_filter(x, *a[:2], deriv=a[2]), designs))
    assert all(numpy.array_equal(a, b) for a, b in zip(alone, together))


X = numpy.arange(10.0)


@pytest.mark.parametrize("call, error, name", [
    (lambda: talmo.savgol_coeffs(5, 5), ValueError, "polyorder"),
    (lambda: talmo.savgol_coeffs(5, -1), ValueError, "polyorder"),
    (lambda: talmo.savgol_coeffs(5, 2.0), TypeError, "polyorder"),
    (lambda: talmo.savgol_coeffs(0, 0), ValueError, "window_length"),
    (lambda: talmo.savgol_coeffs(10 ** 9, 2), ValueError, "window_length"),
    (lambda: talmo.savgol_coeffs(5.5, 2), ValueError, "window_length"),
    (lambda: talmo.savgol_coeffs("5", 2), TypeError, "window_length"),
    (lambda: talmo.savgol_coeffs(5, 2, deriv=-1), ValueError, "deriv"),
    (lambda: talmo.savgol_coeffs(5, 2, deriv=1.5), TypeError, "deriv"),
    (lambda: talmo.savgol_coeffs(5, 2, deriv=1, delta=0), ZeroDivisionError, "delta"),
    (lambda: talmo.savgol_filter(X, 5, 2, deriv=2, delta=0.0), ZeroDivisionError, "delta"),
    (lambda: talmo.savgol_coeffs(5, 2, deriv=1, delta=float("nan")), ValueError, "delta"),
    (lambda: talmo.savgol_coeffs(201, 200, deriv=200, delta=5e-324), ValueError, "delta"),
    (lambda: talmo.savgol_coeffs(5, 2, delta="1"), TypeError, "delta"),
    (lambda: talmo.savgol_coeffs(5, 2, pos=5), ValueError, "pos"),
    (lambda: talmo.savgol_coeffs(5, 2, pos=-0.5), ValueError, "pos"),
    (lambda: talmo.savgol_coeffs(5, 2, pos=[1]), TypeError, "pos"),
    (lambda: talmo.savgol_coeffs(5, 2, pos=Fraction(1, 3 ** 30000)), ValueError,
     "pos is too long for polyorder 2"),
    (lambda: talmo.savgol_coeffs(5, 2, use="corr"), ValueError, "use"),
    (lambda: talmo.savgol_coeffs(5, 2, use=None), TypeError, "use"),
    (lambda: talmo.savgol_filter(X, 5, 2, mode="reflect"), ValueError, "mode"),
    (lambda: talmo.savgol_filter(X, 5, 2, method="fast"), ValueError, "method"),
    (lambda: talmo.savgol_filter(X, 5, 2, threads=0), ValueError, "threads"),
    (lambda: talmo.savgol_filter(X, 5, 2, threads=2.0), TypeError, "threads"),
    (lambda: talmo.savgol_filter(X, 5, 2, axis=1), numpy.AxisError, "axis"),
    (lambda: talmo.savgol_filter(X, 5, 2, axis=-2), IndexError, "axis"),
    (lambda: talmo.savgol_filter(X, 5, 2, axis="0"), TypeError, "axis"),
    (lambda: talmo.savgol_filter(X[:4], 5, 2), ValueError, "window_length"),
    (lambda: talmo.savgol_filter(["a", "b"], 1, 0), ValueError, "x"),
    (lambda: talmo.savgol_filter(X, 5, 2, mode="constant", cval="0"), TypeError, "cval"),
    (lambda: talmo.savgol_filter(X, 5, 6), ValueError, "polyorder"),
])
def test_a_bad_argument_is_named(call, error, name):
    with pytest.raises(error, match=r"\b%s\b" % re.escape(name)):
        call()


Y = numpy.random.default_rng(11).standard_normal((3, 40))


@pytest.mark.parametrize("deriv", [0, 1, 2, 3])
@pytest.mark.parametrize("mode", ["interp", "mirror", "wrap"])
def test_a_negative_delta_runs_the_abscissa_backwards(deriv, mode):
    sign = (-1) ** deriv
    assert numpy.array_equal(talmo.savgol_coeffs(7, 3, deriv=deriv, delta=-0.5),
                             sign * talmo.savgol_coeffs(7, 3, deriv=deriv, delta=0.5))
    assert numpy.array_equal(talmo.savgol_filter(Y, 7, 3, deriv=deriv, delta=-0.5, mode=mode),
                             sign * talmo.savgol_filter(Y, 7, 3, deriv=deriv, delta=0.5, mode=mode))


@pytest.mark.parametrize("same, as_", [
    # A whole number given as a float, as numpy's routines often give one.
    (dict(window_length=5.0), dict(window_length=5)),
    (dict(window_length=numpy.float64(8.0)), dict(window_length=8)),
    # The spacing matters only to a derivative of the polynomial's degree or below.
    (dict(delta=0), dict(delta=1)),
    (dict(delta=-2.0), dict(delta=1)),
    (dict(deriv=4, delta=0), dict(deriv=4)),
], ids=str)
def test_arguments_that_give_the_same_weights(same, as_):
    base = dict(window_length=9, polyorder=3)
    assert numpy.array_equal(talmo.savgol_coeffs(**dict(base, **same)),
                             talmo.savgol_coeffs(**dict(base, **as_)))
    assert numpy.array_equal(talmo.savgol_filter(Y, **dict(base, **same)),
                             talmo.savgol_filter(Y, **dict(base, **as_)))


@pytest.mark.parametrize("x", [Y, Y.astype(numpy.float32), numpy.arange(4)], ids=str)
@pytest.mark.parametrize("mode", ["interp", "wrap"])
def test_a_window_of_one_sample_gives_the_samples_or_a_zero_derivative(x, mode):
    assert numpy.array_equal(talmo.savgol_coeffs(1, 0), [1.0])
    assert numpy.array_equal(talmo.savgol_coeffs(1, 0, deriv=1, pos=0.5), [0.0])
    got = talmo.savgol_filter(x, 1, 0, mode=mode)
    assert got.dtype == (numpy.float32 if x.dtype == numpy.float32 else numpy.float64)
    assert numpy.array_equal(got, x) and got is not x
    assert numpy.array_equal(talmo.savgol_filter(x, 1, 0, deriv=1, mode=mode), numpy.zeros(x.shape))


# A series at uneven abscissae with a gap: a line comes back exactly, the gap
# filled or kept, the standard error propagated from sigma; bad abscissae
# are refused with their index.
def test_uneven_filter():
    t = numpy.array([0.0, 0.3, 1.0, 1.1, 2.5, 4.0, 4.2])
    y = 2 * t + 1
    y[3] = numpy.nan
    out = talmo.uneven_filter(y, t, 5, 1)
    numpy.testing.assert_allclose(out, 2 * t + 1, rtol=1e-14)
    assert numpy.isnan(talmo.uneven_filter(y, t, 5, 1, keep_gaps=True)[3])
    slope = talmo.uneven_filter(y, t, span=3.2, polyorder=1, deriv=1)
    numpy.testing.assert_allclose(slope, 2.0, rtol=1e-13)
    out, std = talmo.uneven_filter(y, t, 7, 0, sigma=numpy.full(7, 0.6), return_std=True)
    numpy.testing.assert_allclose(std, 0.6 / numpy.sqrt(6), rtol=1e-14)
    with pytest.raises(ValueError, match=r"t\[2\] is not above t\[1\]"):
        talmo.uneven_filter([1, 2, 3], [0, 1, 1], 3, 1)
    with pytest.raises(ValueError, match=r"sigma\[0\] must be"):
        talmo.uneven_filter([1, 2, 3], [0, 1, 2], 3, 1, sigma=[0, 1, 1])
