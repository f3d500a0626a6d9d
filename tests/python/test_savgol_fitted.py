"""savgol_filter's abscissae (t=), gaps (nan_policy='omit') and uncertainties
(sigma=, return_std=True): each line along the axis the uneven filter's, a
NaN spread over its windows by default, and the uniform filter's fast path
kept where none of them is asked for."""
import re
import warnings

import numpy
import pytest

import talmo

RNG = numpy.random.default_rng(24)
# Time × y × x at uneven times, with gaps.
CUBE = RNG.standard_normal((60, 4, 3))
CUBE[RNG.random(CUBE.shape) < 0.05] = numpy.nan
TIMES = numpy.cumsum(RNG.uniform(0.1, 2.0, 60))
SIGMA = RNG.uniform(0.5, 2.0, CUBE.shape)


def line_by_line(x, axis, **kw):
    """uneven_filter on each line of x along axis, as savgol_filter's
    keywords ask it, the outputs whose windows hold a NaN made NaN unless
    they are omitted."""
    omit = kw.pop("nan_policy", "propagate") == "omit"
    sigma = kw.pop("sigma", None)
    window, degree, deriv = kw.pop("window_length"), kw.pop("polyorder"), kw.pop("deriv", 0)
    t = kw.pop("t")
    moved = numpy.moveaxis(x, axis, -1)
    if sigma is not None and sigma.shape != x.shape:  # one a position along the axis
        sigma = numpy.broadcast_to(sigma, moved.shape)
    elif sigma is not None:
        sigma = numpy.moveaxis(sigma, axis, -1)
    values, errors = numpy.empty(moved.shape), numpy.empty(moved.shape)
    for i in numpy.ndindex(moved.shape[:-1]):
        v, e = talmo.uneven_filter(moved[i], t, window, degree, deriv=deriv,
                                   sigma=None if sigma is None else sigma[i], return_std=True,
                                   **kw)
        if not omit:
            nan = numpy.isnan(moved[i])
            for j in range(len(t)):
                first = min(max(j - (window - 1) // 2, 0), len(t) - window)
                if nan[first:first + window].any():
                    v[j] = e[j] = numpy.nan
        values[i], errors[i] = v, e
    return numpy.moveaxis(values, -1, axis), numpy.moveaxis(errors, -1, axis)


@pytest.mark.parametrize("axis", [0, 1, -1])
@pytest.mark.parametrize("kw", [
    dict(),
    dict(nan_policy="omit"),
    dict(nan_policy="omit", keep_gaps=True, deriv=1),
    dict(nan_policy="omit", min_points=6, deriv=2),
    dict(sigma=SIGMA),
    dict(sigma=SIGMA, nan_policy="omit"),
    dict(sigma="of the axis", nan_policy="omit"),
], ids=["propagate", "omit", "keep-gaps", "min-points", "sigma", "sigma-omit", "sigma-of-axis"])
def test_each_line_is_the_uneven_filters(axis, kw):
    x = numpy.moveaxis(CUBE, 0, axis)
    n = x.shape[axis]
    t = TIMES[:n]
    if isinstance(kw.get("sigma"), str):
        kw = dict(kw, sigma=numpy.linspace(0.5, 2, n))
    elif "sigma" in kw:
        kw = dict(kw, sigma=numpy.moveaxis(SIGMA, 0, axis))
    window = 3 if n < 5 else 7
    values, errors = talmo.savgol_filter(x, window, 2, axis=axis, t=t, return_std=True, **kw)
    expected = line_by_line(x, axis, window_length=window, polyorder=2, t=t, **kw)
    assert numpy.array_equal(values, expected[0], equal_nan=True)
    assert numpy.array_equal(errors, expected[1], equal_nan=True)
    alone = talmo.savgol_filter(x, window, 2, axis=axis, t=t, **kw)
    assert numpy.array_equal(alone, values, equal_nan=True)


def test_a_polynomial_at_uneven_times_comes_back_with_its_derivatives():
    t = TIMES[:30]
    y = 0.5 * t ** 3 - t ** 2 + 3
    y[[4, 11, 12]] = numpy.nan
    for deriv, exact in enumerate([0.5 * t ** 3 - t ** 2 + 3, 1.5 * t ** 2 - 2 * t, 3 * t - 2]):
        got = talmo.savgol_filter(y, 9, 3, deriv=deriv, t=t, nan_policy="omit")
        numpy.testing.assert_allclose(got, exact, rtol=1e-9, atol=1e-9 * abs(exact).max())


Y = RNG.standard_normal((3, 40))


def test_the_uniform_path_is_kept_bit_for_bit():
    plain = talmo.savgol_filter(Y, 9, 3, deriv=1, delta=0.5)
    values, errors = talmo.savgol_filter(Y, 9, 3, deriv=1, delta=0.5, return_std=True)
    assert numpy.array_equal(values, plain)
    # The errors are those of the fits at the samples' places, one delta apart.
    expected = line_by_line(Y, -1, window_length=9, polyorder=3, deriv=1, t=numpy.arange(40) * 0.5)
    assert numpy.array_equal(errors, expected[1])
    # Without a gap, leaving the gaps out changes nothing.
    for window in (9, 8, 101):
        x = numpy.tile(Y, 3)
        plain = talmo.savgol_filter(x, window, 3, deriv=1, delta=0.5)
        omitted = talmo.savgol_filter(x, window, 3, deriv=1, delta=0.5, nan_policy="omit")
        assert numpy.array_equal(omitted, plain)


@pytest.mark.parametrize("window, method", [(9, "auto"), (8, "direct"), (101, "auto"),
                                            (11, "fft")])
def test_evenly_spaced_gaps_are_fitted_and_the_other_windows_are_the_uniform_filters(window,
                                                                                   method):
    x = numpy.tile(Y, 4)
    x[0, [3, 50, 51, 52]] = x[2, 70] = numpy.nan
    kw = dict(window_length=window, polyorder=3, deriv=1, delta=0.5, method=method)
    got = talmo.savgol_filter(x, nan_policy="omit", **kw)
    spread = talmo.savgol_filter(x, **kw)
    whole = ~numpy.isnan(spread)
    # By FFT the sums are those of the samples with the gaps taken as 0.
    uniform = talmo.savgol_filter(numpy.nan_to_num(x), **kw)
    assert numpy.array_equal(got[whole], uniform[whole])
    assert numpy.array_equal(uniform[whole], spread[whole]) == (method != "fft" and window < 90)
    # The others are the fits of their windows' other samples (of an odd
    # window, at the output's own sample).
    if window % 2 == 1:
        fits = line_by_line(x, -1, window_length=window, polyorder=3, deriv=1,
                            t=numpy.arange(x.shape[1]) * 0.5, nan_policy="omit")[0]
        numpy.testing.assert_allclose(got[~whole], fits[~whole], rtol=0, atol=1e-11)
    assert not numpy.isnan(got).any()


def test_a_nan_spreads_over_its_windows_unless_it_is_left_out():
    x = Y.copy()
    x[1, 20] = numpy.nan
    spread = talmo.savgol_filter(x, 7, 2, sigma=numpy.ones(40))
    assert numpy.array_equal(numpy.isnan(spread), numpy.isnan(talmo.savgol_filter(x, 7, 2)))
    omitted = talmo.savgol_filter(x, 7, 2, sigma=numpy.ones(40), nan_policy="omit")
    assert not numpy.isnan(omitted).any()
    assert numpy.array_equal(omitted[~numpy.isnan(spread)], spread[~numpy.isnan(spread)])


@pytest.mark.parametrize("call, told", [
    (lambda x: talmo.savgol_filter(x, 3, 1, nan_policy="omit"), "3 outputs are NaN.*index 3"),
    (lambda x: talmo.savgol_filter(x, 3, 1, nan_policy="omit", keep_gaps=True),
     "1 output is NaN.*index 3"),
    (lambda x: talmo.uneven_filter(x, T, 3, 1), "3 outputs are NaN.*index 3"),
    (lambda x: talmo.savgol_filter(numpy.stack([X, x]), 3, 1, t=T, nan_policy="omit"),
     r"index \(1, 3\)"),
])
def test_outputs_with_too_few_samples_are_told(call, told):
    x = X.copy()
    x[[2, 4, 5]] = numpy.nan
    with pytest.warns(RuntimeWarning, match=told):
        call(x)


# Zeros but for 1e300 at index 6: the slopes either side of it at a spacing
# of 1e-10, -+5e309, are beyond the doubles; with gaps, the windows of the
# last three outputs hold one sample.
STEP = numpy.zeros(12)
STEP[6] = 1e300
GAPPY_STEP = STEP.copy()
GAPPY_STEP[[1, 9, 10]] = numpy.nan
SLOPE = dict(window_length=3, polyorder=1, deriv=1)
BEYOND = "overflow: {} outputs are beyond {} range, from finite samples; the first at index {}"
UNFIT = ("{} NaN, their windows holding too few present samples (or one not finite); the first "
         "at index {}")


@pytest.mark.parametrize("call, told", [
    (lambda: talmo.savgol_filter(STEP, delta=1e-10, **SLOPE),
     [BEYOND.format(2, "the doubles'", 5)]),
    (lambda: talmo.savgol_filter((STEP * 1e-270).astype(numpy.float32), delta=1e-10, **SLOPE),
     [BEYOND.format(2, "float32's", 5)]),
    (lambda: talmo.savgol_filter(numpy.stack([STEP * 0, STEP]), delta=1e-10, **SLOPE),
     [BEYOND.format(2, "the doubles'", (1, 5))]),
    (lambda: talmo.savgol_filter(STEP, delta=1.0, **SLOPE), []),
    (lambda: talmo.savgol_filter(GAPPY_STEP, delta=1e-10, **SLOPE),
     [BEYOND.format(2, "the doubles'", 5)]),
    (lambda: talmo.savgol_filter(GAPPY_STEP, delta=1e-10, mode="wrap", **SLOPE),
     [BEYOND.format(2, "the doubles'", 5)]),
    (lambda: talmo.savgol_filter(STEP, delta=1e-10, mode="constant", cval=1e300, **SLOPE),
     [BEYOND.format(4, "the doubles'", 0)]),
    (lambda: talmo.savgol_filter(GAPPY_STEP, t=numpy.arange(12) * 1e-10, **SLOPE),
     [BEYOND.format(2, "the doubles'", 5)]),
    (lambda: talmo.savgol_filter(STEP, delta=1e-10, sigma=numpy.ones(12), **SLOPE),
     [BEYOND.format(2, "the doubles'", 5)]),
    (lambda: talmo.savgol_filter(GAPPY_STEP, delta=1e-10, nan_policy="omit", **SLOPE),
     [UNFIT.format("3 outputs are", 9), BEYOND.format(2, "the doubles'", 5)]),
    (lambda: talmo.savgol_filter(GAPPY_STEP, delta=1e-10, nan_policy="omit", keep_gaps=True,
                                 **SLOPE),
     [UNFIT.format("1 output is", 11), BEYOND.format(2, "the doubles'", 5)]),
    (lambda: talmo.savgol_filter(numpy.zeros(12), t=numpy.arange(12) * 1e-300,
                                 sigma=numpy.full(12, 1e308), return_std=True, **SLOPE),
     [BEYOND.format(12, "the doubles'", 0)]),
    # The errors of windows of polyorder + 1 samples without sigma are NaN.
    (lambda: talmo.savgol_filter(numpy.zeros(12), 2, 1, deriv=1, t=numpy.arange(12) * 1e-300,
                                 return_std=True), []),
    (lambda: talmo.savgol_filter(numpy.zeros(12), 3, 1, deriv=1, delta=1e-300, return_std=True,
                                 nan_policy="omit", sigma=numpy.full(12, 1e308)),
     [BEYOND.format(12, "the doubles'", 0)]),
    (lambda: talmo.uneven_filter(GAPPY_STEP, numpy.arange(12) * 1e-10, 3, 1, deriv=1),
     [UNFIT.format("3 outputs are", 9), BEYOND.format(2, "the doubles'", 5)]),
    (lambda: talmo.uneven_filter(GAPPY_STEP, numpy.arange(12) * 1e-10, span=2.5e-10,
                                 polyorder=1, deriv=1),
     [UNFIT.format("4 outputs are", 0), BEYOND.format(2, "the doubles'", 5)]),
], ids=["uniform", "float32", "2-d", "in-range", "nan-samples", "wrap", "constant", "t", "sigma",
        "gappy", "kept-gaps", "errors", "errors-nan", "errors-omit", "uneven", "span"])
def test_outputs_beyond_the_doubles_range_are_told_apart_from_those_with_too_few_samples(
        call, told):
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        call()
    assert [str(w.message) for w in caught if w.category is RuntimeWarning] == told


@pytest.mark.parametrize("deriv", [0, 1, 2])
def test_a_negative_delta_runs_the_abscissa_backwards(deriv):
    kw = dict(window_length=7, polyorder=3, deriv=deriv, nan_policy="omit")
    assert numpy.array_equal(talmo.savgol_filter(Y, delta=-0.5, **kw),
                             (-1) ** deriv * talmo.savgol_filter(Y, delta=0.5, **kw))


def test_float32_stays_float32():
    values, errors = talmo.savgol_filter(Y.astype(numpy.float32), 7, 2, t=TIMES[:40],
                                         return_std=True)
    assert values.dtype == errors.dtype == numpy.float32


X = numpy.arange(10.0)
T = numpy.arange(10.0) ** 1.5


@pytest.mark.parametrize("kw, message", [
    (dict(t=T, mode="mirror"), "mode must be 'interp' with t=, not 'mirror'"),
    (dict(nan_policy="omit", mode="wrap"), "mode must be 'interp' with nan_policy='omit', not 'wrap'"),
    (dict(sigma=numpy.ones(10), mode="nearest"), "mode must be 'interp' with sigma="),
    (dict(return_std=True, mode="constant"), "mode must be 'interp' with return_std=True"),
    (dict(t=T, delta=0.5), "delta must be 1.0 with t="),
    (dict(nan_policy="raise"), "nan_policy must be 'propagate' or 'omit', not 'raise'"),
    (dict(keep_gaps=True), "keep_gaps is taken with nan_policy='omit'"),
    (dict(min_points=4), "min_points is taken with nan_policy='omit'"),
    (dict(nan_policy="omit", min_points=-1), "min_points must be"),
    (dict(t=T[::-1]), "t must increase: t[1] = 22.6"),
    (dict(t=numpy.r_[T[:5], T[4:9]]), r"t[5] = 8.0 is not above t[4] = 8.0"),
    (dict(t=numpy.r_[T[:3], numpy.nan, T[4:]]), "t[3] must be a finite number, not nan"),
    (dict(t=T[:9]), "t must be one-dimensional, as long as x along axis 0 (10), not of shape (9,)"),
    (dict(t=["a"] * 10), "t must be an array of numbers"),
    (dict(sigma=numpy.r_[numpy.ones(6), 0.0, numpy.ones(3)]), "sigma[6] must be a finite number "
                                                              "greater than 0 where x is given"),
    (dict(sigma=numpy.ones(9)), "sigma must have x's shape (10,)"),
    (dict(t=T, window_length=1, polyorder=0), "window_length must be at least 2 with t=, not 1"),
    (dict(return_std=True, window_length=4), "window_length must be odd with return_std=True "
                                             "without t= or sigma="),
    (dict(t=T, window_length=11), "window_length must be less than or equal to the length of x"),
    (dict(t=T, window_length="auto"), "window_length 'auto' is chosen for evenly spaced samples"),
], ids=lambda v: v if isinstance(v, str) else None)
def test_bad_input_is_refused_with_its_index(kw, message):
    kw = dict(dict(window_length=5, polyorder=2), **kw)
    with pytest.raises(ValueError, match=re.escape(message)):
        talmo.savgol_filter(X, **kw)


def test_a_bad_sigma_is_named_by_its_index_in_x():
    sigma = numpy.ones(CUBE.shape)
    sigma[17, 2, 1] = -1
    sigma[3, 0, 0] = numpy.nan  # where x is missing it is not looked at
    x = CUBE.copy()
    x[3, 0, 0] = numpy.nan
    with pytest.raises(ValueError, match=re.escape("sigma[17, 2, 1] must be a finite number")):
        talmo.savgol_filter(x, 5, 2, axis=0, sigma=sigma, nan_policy="omit")
