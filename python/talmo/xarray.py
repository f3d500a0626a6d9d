"""The filter on xarray DataArrays, along a named dimension whose coordinate
gives the samples' spacing or, uneven, their abscissae.

Import it as ``import talmo.xarray``; ``import talmo`` alone imports no
xarray.
"""
import numpy

from . import savgol_filter

__all__ = ["savgol"]


def savgol(da, dim, window_length, polyorder, deriv=0, *, unit=None, mode="interp", cval=0.0,
           method="auto", threads=None, nan_policy=None, sigma=None, return_std=False,
           min_points=0, keep_gaps=False):
    """Smooths or differentiates a DataArray along one dimension with a
    least-squares (Savitzky-Golay) filter.

    Parameters
    ----------
    da : xarray.DataArray
        The samples, held in NumPy or in dask. A dask-backed array gives a
        dask-backed array, computed when it is, equal to the in-memory
        result.
    dim : str
        The dimension to filter along.
    window_length, polyorder : int
        The window's length in samples and the polynomial's degree, as
        `talmo.savgol_filter` takes them.
    deriv : int, optional
        The order of the derivative, per the coordinate's unit. Default 0,
        the smoothed values.
    unit : str, optional
        With a coordinate of datetimes, the unit of time that derivatives
        are taken per, as NumPy names them ('D', 'h', 'm', 's', 'ms', ...).
        Default 's'. Not taken with a coordinate of numbers.
    mode, cval, method, threads : optional
        As `talmo.savgol_filter` takes them; along an uneven coordinate
        only mode 'interp'.
    nan_policy : {'omit', 'propagate'}, optional
        Default: 'omit' with mode 'interp', the NaN (clouds, dropouts) left
        out of every fit and the gaps filled by the fits; 'propagate' with
        the other modes, which extend the samples beyond the ends: a NaN
        then spreads over its windows.
    sigma : xarray.DataArray or array_like, optional
        The samples' standard deviations, a DataArray broadcast against da
        (one along dim alone, for instance) or an array of da's shape.
    return_std, min_points, keep_gaps : optional
        As `talmo.savgol_filter` takes them.

    Returns
    -------
    xarray.DataArray, or a tuple of two with return_std
        The filtered samples with da's dimensions, coordinates, name and
        attributes; with return_std, their standard errors beside them,
        likewise.

    Raises
    ------
    ValueError
        dim is not one of da's dimensions, its coordinate neither increases
        nor decreases (or repeats a value), unit is given for a coordinate
        of numbers, a mode other than 'interp' along an uneven coordinate,
        or an argument is out of its range as in `talmo.savgol_filter`.

    Notes
    -----
    An evenly spaced coordinate (steps within 1e-9 of their own size of one
    another) gives the spacing of the samples, ``delta``, and the uniform
    filter; an uneven one, a time series with a missing date for instance,
    gives their abscissae, ``t``, and each output is its window's fit at
    its own sample. A coordinate of datetimes is counted in unit from its
    first value; a dimension without a coordinate has the spacing 1. A
    decreasing coordinate runs the abscissa backwards, so that an odd
    derivative is taken along the coordinate.

    Examples
    --------
    >>> import numpy as np, xarray as xr
    >>> import talmo.xarray
    >>> x = np.arange(6) * 0.5
    >>> da = xr.DataArray(x ** 2, dims="x", coords={"x": x}, attrs={"units": "m"})
    >>> talmo.xarray.savgol(da, "x", 5, 2, deriv=2).round(12)
    <xarray.DataArray (x: 6)>
    array([2., 2., 2., 2., 2., 2.])
    Coordinates:
      * x        (x) float64 0.0 0.5 1.0 1.5 2.0 2.5
    Attributes:
        units:    m

    Days with a missing one and a gap, the rate per day:

    >>> days = np.datetime64("2024-01-01") + np.array([0, 1, 2, 4, 5, 6, 7])
    >>> da = xr.DataArray([0.0, 1.0, 2.0, 4.0, np.nan, 6.0, 7.0], dims="time",
    ...                   coords={"time": days})
    >>> talmo.xarray.savgol(da, "time", 3, 1, deriv=1, unit="D").values
    array([1., 1., 1., 1., 1., 1., 1.])
    """
    if dim not in da.dims:
        raise ValueError(f"dim: {dim!r} is not one of the array's dimensions {da.dims}")
    delta, t, negated = _abscissae(da, dim, unit)
    if t is not None and mode != "interp":
        raise ValueError(f"mode must be 'interp' along the uneven coordinate {dim!r}, not {mode!r}")
    if nan_policy is None:
        nan_policy = "omit" if mode == "interp" else "propagate"
    if sigma is not None and hasattr(sigma, "broadcast_like"):
        sigma = sigma.broadcast_like(da).transpose(*da.dims).data
    got = savgol_filter(da.data, window_length, polyorder, deriv, delta, da.get_axis_num(dim),
                        mode, cval, method, threads, t=t, nan_policy=nan_policy, sigma=sigma,
                        return_std=return_std, min_points=min_points, keep_gaps=keep_gaps)
    got = got if return_std else (got,)
    if negated and deriv % 2 == 1:
        got = (-got[0],) + got[1:]
    got = tuple(da.copy(data=a) for a in got)
    return got if return_std else got[0]


def _abscissae(da, dim, unit):
    """(delta, t, negated) of dim's coordinate: its step for an evenly spaced
    one (t None), in unit for datetimes; 1 without one; or its values, as
    increasing abscissae (negated: those of the coordinate reversed in sign)."""
    if dim not in da.coords:
        if unit is not None:
            raise ValueError(f"unit: {dim!r} has no coordinate of datetimes")
        return 1.0, None, False
    values = da.coords[dim].values
    if numpy.issubdtype(values.dtype, numpy.datetime64):
        values = (values - values[0]) / numpy.timedelta64(1, unit or "s")
    elif unit is not None:
        raise ValueError(f"unit: the coordinate {dim!r} is not one of datetimes")
    if values.size < 2:
        return 1.0, None, False
    values = values.astype(numpy.float64)
    steps = numpy.diff(values)
    if steps[0] != 0 and numpy.allclose(steps, steps[0], rtol=1e-9, atol=0):
        return float(steps.mean()), None, False
    negated = steps[0] < 0
    if not ((steps > 0).all() or (steps < 0).all()):
        i = int(numpy.argmax(steps <= 0 if not negated else steps >= 0)) + 1
        raise ValueError(f"dim: the coordinate {dim!r} must increase or decrease, as the filter "
                         f"along it needs: its values {i - 1} and {i} are "
                         f"{'equal' if steps[i - 1] == 0 else 'out of order'}")
    return 1.0, -values if negated else values, negated
