"""savgol_filter on dask arrays: lazy, and computed on a cluster of worker
processes equal to the in-memory call on the whole array."""
import os
import subprocess
import sys
import warnings

import numpy
import pytest

import talmo

dask_array = pytest.importorskip("dask.array")
pytest.importorskip("distributed")


RNG = numpy.random.default_rng(23)
# Time × y × x, with gaps of NaN.
CUBE = RNG.standard_normal((200, 6, 5))
CUBE[RNG.random(CUBE.shape) < 0.01] = numpy.nan
LINES = RNG.standard_normal((7, 500)).astype(numpy.float32)


@pytest.mark.parametrize("x, chunks, axis", [
    (CUBE, (50, 3, 5), 0),       # along chunks of the filtered axis
    (CUBE, (7, 6, 5), 0),        # chunks shorter than the window
    (CUBE, ((150, 3, 47), 2, 5), 0),  # uneven, one shorter than the window
    (CUBE, (200, 2, 2), 0),      # one chunk along the axis
    (CUBE, (40, 6, 2), -1),      # a short axis
    (LINES, (3, 64), 1),         # float32
], ids=["chunked", "short-chunks", "uneven", "whole-axis", "short-axis", "float32"])
@pytest.mark.parametrize("mode", ["interp", "mirror", "nearest", "wrap", "constant"])
@pytest.mark.parametrize("method", ["direct", "fft"])
def test_a_dask_array_gives_the_in_memory_result(cluster, x, chunks, axis, mode, method):
    kw = dict(window_length=5 if x.shape[axis] < 11 else 11, polyorder=3, deriv=1, delta=0.5,
              axis=axis, mode=mode, cval=0.25, method=method)
    lazy = talmo.savgol_filter(dask_array.from_array(x, chunks=chunks), **kw)
    assert isinstance(lazy, dask_array.Array) and lazy.shape == x.shape
    got = lazy.compute()
    expected = talmo.savgol_filter(x, **kw)
    assert got.dtype == expected.dtype
    assert numpy.array_equal(got, expected, equal_nan=True)


TIMES = numpy.cumsum(RNG.uniform(0.2, 3.0, 200))  # uneven acquisition times
SIGMA = RNG.uniform(0.5, 2.0, CUBE.shape)


@pytest.mark.parametrize("chunks", [
    (50, 3, 5),              # along the filtered axis
    (7, 6, 5),               # chunks shorter than the window
    ((150, 3, 47), 2, 5),    # uneven, one shorter than the window
    (200, 2, 2),             # across it only
], ids=["chunked", "short-chunks", "uneven", "whole-axis"])
@pytest.mark.parametrize("kw", [
    dict(t=TIMES),
    dict(t=TIMES, nan_policy="omit", deriv=1, return_std=True),
    dict(nan_policy="omit", keep_gaps=True, min_points=8, delta=0.5, deriv=2),
    dict(sigma=SIGMA, nan_policy="omit", return_std=True),
    dict(sigma=SIGMA[:, 0, 0], t=TIMES, nan_policy="omit"),
    dict(return_std=True),     # the uniform filter's values beside the fits' errors
], ids=["t", "omit-std", "keep-gaps", "sigma", "sigma-of-axis", "std"])
def test_fitted_outputs_of_a_dask_array_are_the_in_memory_ones(cluster, chunks, kw):
    kw = dict(window_length=11, polyorder=3, axis=0, **kw)
    if isinstance(kw.get("sigma"), numpy.ndarray) and kw["sigma"].shape == CUBE.shape:
        kw["sigma"] = dask_array.from_array(kw["sigma"], chunks=(40, 6, 5))  # chunked otherwise
    lazy = talmo.savgol_filter(dask_array.from_array(CUBE, chunks=chunks), **kw)
    expected = talmo.savgol_filter(CUBE, **dict(kw, sigma=numpy.asarray(kw.get("sigma"))
                                                if "sigma" in kw else None))
    if not kw.get("return_std"):
        lazy, expected = (lazy,), (expected,)
    assert len(lazy) == len(expected)
    for got, want in zip(lazy, expected):
        assert isinstance(got, dask_array.Array) and got.shape == CUBE.shape
        assert numpy.array_equal(got.compute(), want, equal_nan=True)


@pytest.mark.parametrize("kw", [
    dict(t=numpy.cumsum(RNG.uniform(0.5, 1.5, 500)), nan_policy="omit", return_std=True),
    dict(sigma=RNG.uniform(0.5, 2.0, 500), deriv=1),
], ids=["t", "sigma-of-axis"])
def test_fitted_outputs_along_another_axis_are_the_in_memory_ones(cluster, kw):
    x = LINES.copy()
    x[RNG.random(x.shape) < 0.02] = numpy.nan
    kw = dict(window_length=9, polyorder=2, axis=1, **kw)
    lazy = talmo.savgol_filter(dask_array.from_array(x, chunks=(3, 64)), **kw)
    expected = talmo.savgol_filter(x, **kw)
    for got, want in zip(*((lazy, expected) if kw.get("return_std") else ((lazy,), (expected,)))):
        got = got.compute()
        assert got.dtype == want.dtype == numpy.float32
        assert numpy.array_equal(got, want, equal_nan=True)


def test_a_bad_sigma_of_a_dask_array_is_named_by_its_index_when_computed():
    sigma = numpy.ones(CUBE.shape)
    sigma[130, 4, 2] = 0
    lazy = talmo.savgol_filter(dask_array.from_array(CUBE, chunks=(50, 3, 5)), 11, 3, axis=0,
                               sigma=dask_array.from_array(sigma, chunks=(50, 3, 5)))
    with pytest.raises(ValueError, match=r"sigma\[130, 4, 2\] must be"):
        lazy.compute(scheduler="sync")


# Long enough for several FFT blocks a chunk, with gaps of NaN.
SERIES = RNG.standard_normal((50_003, 2))
SERIES[RNG.random(SERIES.shape) < 1e-4] = numpy.nan


@pytest.mark.parametrize("chunks", [
    ((9001, 12_345, 28_657), 1),   # cutting through the FFT's blocks
    (20_011, 2),
], ids=["uneven", "even"])
@pytest.mark.parametrize("mode, nan_policy", [("interp", "propagate"), ("mirror", "propagate"),
                                              ("wrap", "propagate"), ("interp", "omit")])
@pytest.mark.parametrize("window", [101, 201])
def test_a_long_window_on_chunks_gives_the_in_memory_result(cluster, chunks, mode, nan_policy,
                                                            window):
    kw = dict(window_length=window, polyorder=3, axis=0, mode=mode, nan_policy=nan_policy)
    got = talmo.savgol_filter(dask_array.from_array(SERIES, chunks=chunks), **kw).compute()
    expected = talmo.savgol_filter(SERIES, **kw)
    assert not numpy.array_equal(expected, talmo.savgol_filter(SERIES, method="direct", **kw),
                                 equal_nan=True)  # auto chose the FFT
    assert numpy.array_equal(got, expected, equal_nan=True)


# Zeros but for 1e300 at index 26, and gaps at 3 and 29: the slopes either
# side of it at a spacing of 1e-10 are beyond the doubles, their windows
# without a gap.
STEP = numpy.zeros(40)
STEP[26] = 1e300
STEP[[3, 29]] = numpy.nan


@pytest.mark.parametrize("kw", [
    dict(delta=1e-10),
    dict(delta=1e-10, nan_policy="omit"),
    dict(t=numpy.arange(40) * 1e-10),
], ids=["uniform", "gappy", "t"])
def test_outputs_beyond_the_doubles_range_are_told_with_their_index_in_the_whole(kw):
    lazy = talmo.savgol_filter(dask_array.from_array(STEP, chunks=10), 3, 1, deriv=1, **kw)
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        lazy.compute(scheduler="sync")
    assert [str(w.message) for w in caught if w.category is RuntimeWarning] == [
        "overflow: 2 outputs are beyond the doubles' range, from finite samples; the first at "
        "index 25"]


def explode(block):
    raise AssertionError("computed")


def test_a_dask_array_is_filtered_only_when_computed():
    x = dask_array.zeros((4, 100), chunks=(2, 30)).map_blocks(explode, dtype=float)
    lazy = talmo.savgol_filter(x, 9, 2)
    with pytest.raises(AssertionError, match="computed"):
        lazy.compute(scheduler="sync")


@pytest.mark.parametrize("kw, error", [
    (dict(window_length=301, polyorder=2), ValueError),   # interp, longer than the axis
    (dict(window_length=5, polyorder=2, axis=2), numpy.AxisError),
    (dict(window_length=5, polyorder=2, mode="reflect"), ValueError),
    (dict(window_length=5, polyorder=5), ValueError),
    (dict(window_length=5, polyorder=2, t=numpy.arange(300.0)[::-1]), ValueError),
    (dict(window_length=5, polyorder=2, nan_policy="omit", mode="mirror"), ValueError),
])
def test_a_dask_arrays_bad_arguments_are_told_at_once(kw, error):
    with pytest.raises(error):
        talmo.savgol_filter(dask_array.zeros((4, 300), chunks=(2, 30)), **kw)


def test_talmo_imports_no_dask_for_other_arrays():
    code = ("import sys, numpy, talmo; talmo.savgol_filter(numpy.ones(20), 5, 2); "
            "print(sorted(m for m in sys.modules if m.split('.')[0] in ('dask', 'distributed')))")
    env = dict(os.environ, PYTHONPATH=os.path.dirname(os.path.dirname(talmo.__file__)))
    out = subprocess.run([sys.executable, "-c", code], env=env, capture_output=True, text=True,
                         check=True).stdout
    assert out == "[]\n"
