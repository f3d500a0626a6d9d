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
    expected = talmo.savgol_filter(CUBE.values, window, 3, delta=delta,
                                   axis=CUBE.get_axis_num(dim), **kw)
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


@pytest.mark.parametrize("coord, dim, unit, match", [
    ([0.0, 1.0, 2.5, 3.0, 4.0, 5.0, 6.0], "t", None, "evenly spaced"),
    ([0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0], "t", None, "evenly spaced"),
    (TIME[[0, 1, 2, 4, 5, 6, 7]], "t", None, "evenly spaced"),   # a missing time
    (numpy.arange(7.0), "time", None, "dimensions"),
    (numpy.arange(7.0), "t", "s", "not one of datetimes"),
    (None, "t", "s", "no coordinate"),
], ids=["uneven", "repeated", "missing-time", "no-such-dim", "unit-for-numbers", "unit-no-coord"])
def test_bad_coordinates_and_arguments_are_refused(coord, dim, unit, match):
    da = xr.DataArray(numpy.ones(7), dims="t", coords=None if coord is None else {"t": coord})
    with pytest.raises(ValueError, match=match):
        talmo.xarray.savgol(da, dim, 5, 2, unit=unit)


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
