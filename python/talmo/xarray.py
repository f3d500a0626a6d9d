"""The filter on xarray DataArrays, along a named dimension whose coordinate
gives the samples' spacing.

Import it as ``import talmo.xarray``; ``import talmo`` alone imports no
xarray.
"""
import numpy

from . import savgol_filter

__all__ = ["savgol"]


def savgol(da, dim, window_length, polyorder, deriv=0, *, unit=None, mode="interp", cval=0.0,
           method="auto", threads=None):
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
        The order of the derivative. Default 0, the smoothed values.
    unit : str, optional
        With a coordinate of datetimes, the unit of time that derivatives
        are taken per, as NumPy names them ('D', 'h', 'm', 's', 'ms', ...).
        Default 's'. Not taken with a coordinate of numbers.
    mode, cval, method, threads : optional
        As `talmo.savgol_filter` takes them.

    Returns
    -------
    xarray.DataArray
        The filtered samples with da's dimensions, coordinates, name and
        attributes.

    Raises
    ------
    ValueError
        dim is not one of da's dimensions, its coordinate is not evenly
        spaced (or repeats a value), unit is given for a coordinate of
        numbers, or an argument is out of its range as in
        `talmo.savgol_filter`.

    Notes
    -----
    The spacing of the samples is that of dim's coordinate: the step of a
    coordinate of numbers, or of datetimes in unit; a dimension without a
    coordinate has the spacing 1. A coordinate whose steps differ by more
    than 1e-9 of their own size is refused, as is one whose values repeat.
    A coordinate that decreases gives a negative spacing, so that an odd
    derivative is taken along the coordinate.

    Examples
    --------
    >>> import numpy as np, xarray as xr
    >>> import talmo.xarray
    >>> da = xr.DataArray(np.arange(6.0) ** 2, dims="x", coords={"x": np.arange(6) * 0.5})
    >>> talmo.xarray.savgol(da, "x", 5, 2, deriv=1).values
    array([ 0.,  2.,  4.,  6.,  8., 10.])
    """
    if dim not in da.dims:
        raise ValueError(f"dim: {dim!r} is not one of the array's dimensions {da.dims}")
    delta = _spacing(da, dim, unit)
    data = savgol_filter(da.data, window_length, polyorder, deriv, delta, da.get_axis_num(dim),
                         mode, cval, method, threads)
    return da.copy(data=data)


def _spacing(da, dim, unit):
    """The step of dim's coordinate, in unit for datetimes; 1 without one."""
    if dim not in da.coords:
        if unit is not None:
            raise ValueError(f"unit: {dim!r} has no coordinate of datetimes")
        return 1.0
    values = da.coords[dim].values
    if numpy.issubdtype(values.dtype, numpy.datetime64):
        values = (values - values[0]) / numpy.timedelta64(1, unit or "s")
    elif unit is not None:
        raise ValueError(f"unit: the coordinate {dim!r} is not one of datetimes")
    if values.size < 2:
        return 1.0
    steps = numpy.diff(values.astype(numpy.float64))
    if steps[0] == 0 or not numpy.allclose(steps, steps[0], rtol=1e-9, atol=0):
        raise ValueError(f"dim: the coordinate {dim!r} is not evenly spaced; the filter along it "
                         "needs evenly spaced samples")
    return float(steps.mean())
