"""talmo.xarray.savgol: a DataArray filtered along a named dimension, its
coordinate giving the spacing, equal in NumPy and on a cluster of worker
processes to the plain call on its values."""
import os
import subprocess
import sys

import numpy
import pytest

import talmo

xr = pytest.importorskip("xarray")
dask_array = pytest.importorskip("dask.array")
pytest.importorskip("distributed")
import talmo.xarray  # noqa: E402

RNG = numpy.random.default_rng(26)
DAY = 86400.0


def datacube():
    """Time × y × x, one sample every five days, with gaps of NaN."""
    values = RNG.standard_normal((120, 8, 6))
    values[RNG.random(values.shape) < 0.01] = numpy.nan
    return xr.DataArray(
        values, dims=("time", "y", "x"), name="ndvi", attrs={"units": "1", "source": "test"},
        coords={"time": numpy.datetime64("2024-01-01") + numpy.arange(120) * numpy.timedelta64(5, "D"),
                "y": 50.0 - 0.25 * numpy.arange(8), "x": 7.0 + 0.25 * numpy.arange(6),
                "quality": (("y", "x"), RNG.integers(0, 3, (8, 6)))})


CUBE = datacube()


@pytest.mark.parametrize("dim, chunks, delta", [
    ("time", None, 5 * DAY),                      # NumPy-backed
    ("time", {"time": 30, "y": 4}, 5 * DAY),      # chunked along the filtered dimension
    ("time", {"time": 7, "x": 2}, 5 * DAY),       # chunks shorter than the window
    ("time", {"y": 1}, 5 * DAY),                  # one chunk along it
    ("y", {"time": 40, "y": 3}, -0.25),           # a decreasing coordinate
    ("x", {"x": 2}, 0.25),
], ids=["numpy", "chunked", "short-chunks", "whole-axis", "decreasing", "x"])
@pytest.mark.parametrize("mode", ["interp", "mirror", "nearest", "wrap", "constant"])
@pytest.mark.parametrize("method", ["direct", "fft"])
def test_a_dataarray_gives_the_plain_calls_result(cluster, dim, chunks, delta, mode, method):
    da = CUBE if chunks is None else CUBE.chunk(chunks)
    window = 5 if CUBE.sizes[dim] < 11 else 11
    kw = dict(deriv=1, mode=mode, cval=0.5, method=method)
    got = talmo.xarray.savgol(da, dim, window, 3, **kw)
    assert (got.chunks is None) == (chunks is None)  # lazy when da is
    # The gaps are left out where the edges are fitted, and spread elsewhere.
    expected = talmo.savgol_filter(CUBE.values, window, 3, delta=delta,
                                   axis=CUBE.get_axis_num(dim),
                                   nan_policy="omit" if mode == "interp" else "propagate", **kw)
    got = got.compute()
    assert numpy.array_equal(got.values, expected, equal_nan=True)
    xr.testing.assert_identical(got.copy(data=CUBE.values), CUBE)  # coordinates, name, attrs


TIME = numpy.datetime64("2024-03-01T00") + numpy.arange(30) * numpy.timedelta64(6, "h")
HOURS = numpy.arange(30) * 6.0


# Samples every 6 hours; hours is how many hours one unit of the coordinate stands for.
@pytest.mark.parametrize("coord, unit, hours", [
    (None, None, 6.0),                             # no coordinate: a spacing of 1
    (numpy.linspace(0.0, 2.9, 30), None, 60.0),    # steps of 0.1, not exactly equal as doubles
    (numpy.linspace(2.9, 0.0, 30), None, -60.0),
    (TIME, None, 1 / 3600),                        # datetimes in seconds by default
    (TIME, "h", 1.0),
    (TIME, "D", 24.0),
], ids=["index", "numbers", "decreasing", "seconds", "hours", "days"])
def test_a_derivative_is_per_the_coordinates_unit(coord, unit, hours):
    da = xr.DataArray(HOURS ** 2, dims="t", coords=None if coord is None else {"t": coord})
    got = talmo.xarray.savgol(da, "t", 7, 2, deriv=1, unit=unit)
    numpy.testing.assert_allclose(got.values, 2 * HOURS * hours, rtol=1e-9, atol=1e-9)


# Uneven times: a missing one, then a gap of two days, six-hourly otherwise.
UNEVEN = TIME[numpy.r_[0:7, 8:14, 22:30]]


@pytest.mark.parametrize("coord, unit, hours", [
    (UNEVEN, None, 1 / 3600),
    (UNEVEN, "h", 1.0),
    (UNEVEN, "D", 24.0),
    (UNEVEN[::-1], "h", 1.0),                      # decreasing, the derivative along it
    (HOURS[numpy.r_[0:7, 8:14, 22:30]] * 0.1, None, 10.0),
], ids=["seconds", "hours", "days", "decreasing", "numbers"])
def test_an_uneven_coordinate_gives_the_abscissae(coord, unit, hours):
    hour = (coord - coord.min()) / numpy.timedelta64(1, "h") if coord.dtype.kind == "M" \
        else coord * 10.0
    y = hour ** 2
    y[[3, 15]] = numpy.nan
    da = xr.DataArray(y, dims="t", coords={"t": coord})
    got = talmo.xarray.savgol(da, "t", 7, 2, deriv=1, unit=unit)
    numpy.testing.assert_allclose(got.values, 2 * hour * hours, rtol=1e-9, atol=1e-9)


@pytest.mark.parametrize("coord, dim, unit, mode, match", [
    ([0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0], "t", None, "interp", "values 0 and 1 are equal"),
    ([0.0, 1.0, 2.5, 2.0, 4.0, 5.0, 6.0], "t", None, "interp", "values 2 and 3 are out of order"),
    ([0.0, 1.0, 2.5, 3.0, 4.0, 5.0, 6.0], "t", None, "mirror", "mode must be 'interp' along"),
    (numpy.arange(7.0), "time", None, "interp", "dimensions"),
    (numpy.arange(7.0), "t", "s", "interp", "not one of datetimes"),
    (None, "t", "s", "interp", "no coordinate"),
], ids=["repeated", "out-of-order", "uneven-mirror", "no-such-dim", "unit-for-numbers",
        "unit-no-coord"])
def test_bad_coordinates_and_arguments_are_refused(coord, dim, unit, mode, match):
    da = xr.DataArray(numpy.ones(7), dims="t", coords=None if coord is None else {"t": coord})
    with pytest.raises(ValueError, match=match):
        talmo.xarray.savgol(da, dim, 5, 2, unit=unit, mode=mode)


def uneven_datacube():
    """CUBE at its dates with some left out: acquisitions 5, 10 or 15 days apart."""
    kept = numpy.sort(RNG.choice(120, 90, replace=False))
    return CUBE.isel(time=kept)


UNEVEN_CUBE = uneven_datacube()


@pytest.mark.parametrize("chunks", [None, {"time": 20, "y": 4}, {"time": 6, "x": 2}, {"y": 2}],
                         ids=["numpy", "chunked", "short-chunks", "whole-axis"])
@pytest.mark.parametrize("kw", [
    dict(deriv=1, unit="D"),
    dict(return_std=True, keep_gaps=True),
    dict(sigma="along time", return_std=True, min_points=6),
], ids=["rate-per-day", "std-keep-gaps", "sigma"])
def test_an_uneven_datacube_gives_the_plain_calls_result(cluster, chunks, kw):
    da = UNEVEN_CUBE if chunks is None else UNEVEN_CUBE.chunk(chunks)
    days = (UNEVEN_CUBE.time.values - UNEVEN_CUBE.time.values[0]) / numpy.timedelta64(1, "D")
    plain = dict(kw)
    if "sigma" in kw:
        sigma = xr.DataArray(1 + days / 100, dims="time")
        kw, plain = dict(kw, sigma=sigma), dict(kw, sigma=sigma.values)
    plain.pop("unit", None)
    got = talmo.xarray.savgol(da, "time", 9, 2, **kw)
    expected = talmo.savgol_filter(UNEVEN_CUBE.values, 9, 2, axis=0, nan_policy="omit",
                                   t=days * (1 if "unit" in kw else 86400), **plain)
    got, expected = (got, expected) if kw.get("return_std") else ((got,), (expected,))
    for a, b in zip(got, expected):
        assert (a.chunks is None) == (chunks is None)
        a = a.compute()
        assert numpy.array_equal(a.values, b, equal_nan=True)
        xr.testing.assert_identical(a.copy(data=UNEVEN_CUBE.values), UNEVEN_CUBE)


def test_talmo_works_without_dask_or_xarray():
    hide = ("import sys\n"
            "class Hide:\n"
            "    def find_spec(self, name, path=None, target=None):\n"
            "        if name.split('.')[0] in ('dask', 'distributed', 'xarray'):\n"
            "            raise ImportError(name)\n"
            "sys.meta_path.insert(0, Hide())\n"
            "import numpy, talmo, talmo.xarray\n"
            "print(talmo.savgol_filter(numpy.arange(7.0) ** 2, 5, 2, deriv=2)[3])\n")
    env = dict(os.environ, PYTHONPATH=os.path.dirname(os.path.dirname(talmo.__file__)))
    out = subprocess.run([sys.executable, "-c", hide], env=env, capture_output=True, text=True,
                         check=True).stdout
    assert out == "2.0\n"


def test_the_examples_hold():
    import doctest
    runner = doctest.DocTestRunner(optionflags=doctest.NORMALIZE_WHITESPACE)
    for test in doctest.DocTestFinder().find(talmo.xarray.savgol, "savgol", globs={}):
        runner.run(test)
    assert runner.summarize(verbose=False).attempted and runner.summarize(verbose=False).failed == 0
