"""savgol_filter's abscissae (t=), missing samples (nan_policy='omit') and
uncertainties (sigma=, return_std=): each output its own window's fit by
talmo_filter_uneven, or, for evenly spaced samples with gaps, the uniform
filter's where a window has no gap and a fit where it has (talmo_filter_gappy),
along any axis, the lines shared out between threads.

`request_of` checks the arguments once; `fitted` filters an array in
memory, or a piece of a longer one (the dask chunks), told where it lies."""
import warnings
from dataclasses import dataclass
from typing import Optional

import numpy

from . import _talmo

NAN_POLICIES = ("propagate", "omit")


@dataclass(frozen=True)
class Request:
    """What the fitted outputs need: the window, the axis counted from 0,
    the abscissae along it (None where no fit needs them) and how the NaN
    and the errors are taken."""
    length: int
    degree: int
    nd: int
    negated: bool  # a negative delta changes the sign of an odd derivative
    axis: int
    t: Optional[numpy.ndarray]
    omit: bool
    min_points: int
    keep_gaps: bool
    return_std: bool
    threads: Optional[int]
    # How the values are made: "fits" (talmo_filter_uneven's, beside their
    # errors), "gappy" (evenly spaced with gaps left out) or "uniform" (the
    # uniform filter's, made elsewhere, unchanged by return_std).
    values: str
    sigma_of_axis: bool  # sigma given as long as the axis, one a position
    # The uniform filter's arguments (window_length, polyorder, deriv, delta,
    # method) for "gappy", and whether its sums go by FFT, whose blocks lie
    # where they lie in the whole array.
    design: tuple = ()
    fft: bool = False


def request_of(x, window_length, polyorder, deriv, delta, axis, mode, cval, method, threads, t,
               nan_policy, sigma, return_std, min_points, keep_gaps):
    """The request of the fitted outputs, every argument checked; None when
    the call is the uniform filter's alone."""
    if not (isinstance(nan_policy, str) and nan_policy in NAN_POLICIES):
        raise ValueError(f"nan_policy must be 'propagate' or 'omit', not {nan_policy!r}")
    omit = nan_policy == "omit"
    if not omit:
        for name, value, default in (("min_points", min_points, 0), ("keep_gaps", keep_gaps, False)):
            if value != default:
                raise ValueError(f"{name} is taken with nan_policy='omit', not with 'propagate'")
    asked = [name for name, given in (("t=", t is not None), ("nan_policy='omit'", omit),
                                      ("sigma=", sigma is not None),
                                      ("return_std=True", bool(return_std))) if given]
    if not asked:
        return None
    if mode != "interp":
        raise ValueError(f"mode must be 'interp' with {asked[0]}, not {mode!r}")
    if t is not None and delta != 1.0:
        raise ValueError(f"delta must be 1.0 with t= (the abscissae give the spacing), not {delta!r}")
    along = checked_axis(numpy.shape(x), numpy.float64, window_length, polyorder, deriv, delta,
                         axis, mode, cval, method, threads)
    n = numpy.shape(x)[along]
    length, degree, nd, negated = _talmo.savgol_window(window_length, polyorder, deriv, delta)
    if length < 2:
        raise ValueError(f"window_length must be at least 2 with {asked[0]}, not {window_length!r}")
    values = "fits" if t is not None or sigma is not None else "gappy" if omit else "uniform"
    if return_std and values != "fits" and length % 2 == 0:
        # The values half-way between the middle samples, the errors at the samples.
        raise ValueError(f"window_length must be odd with return_std=True without t= or sigma= "
                         f"(the errors are those of the fits at the samples), not "
                         f"{window_length!r}")
    if isinstance(min_points, bool) or not isinstance(min_points, (int, numpy.integer)) \
            or min_points < 0:
        raise ValueError(f"min_points must be a whole number, 0 or more, not {min_points!r}")
    if t is not None:
        t = abscissae_of(t, n, along)
    elif values == "fits" or return_std:
        t = numpy.arange(n) * (abs(delta) if delta != 0 else 1.0)
    sigma_of_axis = sigma is not None and numpy.ndim(sigma) == 1 and numpy.ndim(x) != 1
    if sigma is not None:
        if numpy.shape(sigma) != numpy.shape(x) and numpy.shape(sigma) != (n,):
            raise ValueError(f"sigma must have x's shape {numpy.shape(x)} or be as long as x along "
                             f"axis {along} ({n}), not of shape {numpy.shape(sigma)}")
    design = (window_length, polyorder, deriv, delta, method)
    fft = values == "gappy" and len({_talmo.savgol_reach(*design[:4], mode, cval, how)
                                     for how in (method, "direct")}) == 2
    return Request(length, degree, nd, negated, along, t, omit, int(min_points), bool(keep_gaps),
                   bool(return_std), threads, values, sigma_of_axis, design, fft)


def abscissae_of(t, n, axis):
    """t as float64, refused unless it is n finite, increasing numbers."""
    try:
        t = numpy.asarray(t, dtype=numpy.float64)
    except (TypeError, ValueError) as e:
        raise ValueError(f"t must be an array of numbers: {e}") from None
    if t.shape != (n,):
        raise ValueError(f"t must be one-dimensional, as long as x along axis {axis} ({n}), "
                         f"not of shape {t.shape}")
    bad = numpy.flatnonzero(~numpy.isfinite(t))
    if bad.size:
        raise ValueError(f"t[{bad[0]}] must be a finite number, not {float(t[bad[0]])!r}")
    bad = numpy.flatnonzero(~(t[1:] > t[:-1]))
    if bad.size:
        i = bad[0] + 1
        raise ValueError(f"t must increase: t[{i}] = {float(t[i])!r} is not above "
                         f"t[{i - 1}] = {float(t[i - 1])!r}")
    return t


def reach(r):
    """The samples either side of a piece's outputs that fitted needs."""
    if r.values == "gappy" and r.fft:
        return max(r.length, _talmo.savgol_reach(*r.design[:4], "interp", 0.0, r.design[4]))
    return r.length


def fitted(r, x, t, sigma=None, offset=None, length=None):
    """(values or None, errors or None) of x at abscissae t along r.axis: the
    whole array, or a piece of it whose first element is at offset in the
    whole, of length samples along the axis; values None where r.values is
    "uniform", errors None without r.return_std. sigma as r takes it."""
    x = numpy.asarray(x)
    offset = offset or (0,) * x.ndim
    single = x.dtype == numpy.float32
    lines = _rows(x, r.axis)
    sigmas = None
    if sigma is not None:
        if r.sigma_of_axis:
            along = [-1 if i == r.axis else 1 for i in range(x.ndim)]
            sigma = numpy.broadcast_to(numpy.reshape(sigma, along), x.shape)
        sigmas = _rows(sigma, r.axis)
        _check_sigma(r, lines, sigmas, x.shape, offset)
    values = errors = None
    if r.values == "gappy":
        values = _gappy(r, lines, offset[r.axis], length or lines.shape[1])
    if r.values == "fits" or r.return_std:
        got = _talmo.uneven_rows(lines, numpy.ascontiguousarray(t, dtype=numpy.float64), sigmas,
                                 r.length, r.degree, r.nd, r.min_points, r.keep_gaps,
                                 r.return_std, r.threads)
        fits, errors = got if r.return_std else (got, None)
        if r.values == "fits":
            values = fits
        if not r.omit:
            spread = _windows_with_nan(lines, r.length)
            fits[spread] = numpy.nan
            if errors is not None:
                errors[spread] = numpy.nan
        if r.negated:
            numpy.negative(fits, out=fits)
    return tuple(None if a is None else _unrows(a, x.shape, r.axis, single)
                 for a in (values, errors))


def windows_of(n, length=None, t=None, span=None):
    """The first and one past the last sample of each of n outputs' windows:
    length samples, placed as mode='interp' places them, or every sample
    within span / 2 of the output's abscissa t."""
    if span is not None:
        t = numpy.asarray(t, dtype=numpy.float64)
        return (numpy.searchsorted(t, t - span / 2, "left"),
                numpy.searchsorted(t, t + span / 2, "right"))
    first = numpy.clip(numpy.arange(n) - (length - 1) // 2, 0, n - length)
    return first, first + length


def warn_fitted(r, x, values, errors=None, weighted=False, offset=None, kept=None,
                stacklevel=3):
    """warn_outputs of fitted's values (and errors) of x."""
    warn_outputs(x, values, r.axis, windows_of(numpy.shape(x)[r.axis], r.length), r.degree,
                 r.min_points, r.omit, r.keep_gaps, errors, weighted, offset, kept,
                 stacklevel + 1)


def warn_outputs(x, values, axis, windows, degree, min_points, omit, keep_gaps, errors=None,
                 weighted=False, offset=None, kept=None, stacklevel=3):
    """RuntimeWarnings, at stacklevel, of the values (of x's shape, the fits
    of x's windows along axis) that are NaN for want of present samples,
    with omit (with keep_gaps a NaN at a missing sample is its gap), and of
    the outputs whose value, or standard error, is not finite though their
    windows held enough samples, all finite: beyond the range of their type
    (an error is a number with sigma, weighted, or more samples than degree
    + 1). Either of values and errors may be None. Of the outputs in kept
    (slices; None: all), x lying at offset in the whole array, whose index
    of the first one told each warning names."""
    given = [a for a in (values, errors) if a is not None]
    if all(_all_finite(a) for a in given):
        return
    x = numpy.asarray(x, dtype=numpy.float64)
    missing = numpy.isnan(x)
    present = _in_windows(~missing, windows, axis)
    fitted = (present >= max(degree + 1, min_points)) & ~(missing & keep_gaps)
    fitted &= _in_windows(numpy.isinf(x) if omit else ~numpy.isfinite(x), windows, axis) == 0
    beyond = numpy.zeros(x.shape, dtype=bool)
    if values is not None:
        beyond |= ~numpy.isfinite(values) & fitted
    if errors is not None:
        beyond |= ~numpy.isfinite(errors) & fitted & (weighted | (present > degree + 1))
    kept = kept or (slice(None),) * x.ndim
    offset = [o + (k.start or 0) for o, k in zip(offset or (0,) * x.ndim, kept)]
    if omit and values is not None:
        _warn((numpy.isnan(values) & ~(missing & keep_gaps) & ~beyond)[kept],
              "NaN, their windows holding too few present samples (or one not finite)", offset,
              stacklevel + 1)
    _warn_beyond(beyond[kept], given[0].dtype, offset, stacklevel + 1)


def warn_beyond_uniform(x, values, filtered, offset=None, stacklevel=3):
    """A RuntimeWarning, as warn_outputs gives, of the uniform filter's values
    of x that are not finite though their windows' samples are: where a
    sample is not, filtered(marks), the same filter of the marks of x (NaN
    where a sample is not finite, 0 elsewhere) with 0 beyond the ends, at
    the values' places, is NaN exactly where a window holds one."""
    if _all_finite(values):
        return
    x = numpy.asarray(x)
    beyond = ~numpy.isfinite(values)
    if not _all_finite(x):
        beyond &= ~numpy.isnan(filtered(numpy.where(numpy.isfinite(x), 0.0, numpy.nan)))
    _warn_beyond(beyond, values.dtype, offset or (0,) * values.ndim, stacklevel + 1)


def _all_finite(a):
    """Whether every element of a is finite: by its sum, mostly, which takes
    no mask of a's size."""
    with numpy.errstate(over="ignore", invalid="ignore"):
        total = numpy.sum(a)
    return bool(numpy.isfinite(total)) or bool(numpy.isfinite(a).all())


def _warn_beyond(outputs, dtype, offset, stacklevel):
    kind = "the doubles'" if dtype == numpy.float64 else f"{dtype}'s"
    _warn(outputs, f"beyond {kind} range, from finite samples", offset, stacklevel + 1,
          "overflow: ")


def _warn(outputs, told, offset, stacklevel, prefix=""):
    """A RuntimeWarning at stacklevel of how many outputs are told, and the
    first one's index from offset."""
    if not outputs.any():
        return
    first = numpy.unravel_index(numpy.argmax(outputs), outputs.shape)
    where = [int(i) + int(o) for i, o in zip(first, offset)]
    shown = where[0] if len(where) == 1 else tuple(where)
    count = int(outputs.sum())
    what = "1 output is" if count == 1 else f"{count} outputs are"
    warnings.warn(f"{prefix}{what} {told}; the first at index {shown}", RuntimeWarning,
                  stacklevel=stacklevel)


def _gappy(r, lines, start, length):
    """talmo_filter_gappy's outputs of the lines, pieces of lines of length
    samples from sample start on: by FFT, the outputs whose windows hold no
    gap are the uniform filter's of the lines with the gaps taken as 0, the
    piece told where it lies, so that they are the whole lines' outputs."""
    values = _talmo.savgol_gappy(lines, *r.design, r.min_points, r.keep_gaps, r.threads)
    if r.fft and (start, length) != (0, lines.shape[1]):
        whole = ~_windows_with_nan(lines, r.length)
        uniform = _talmo.savgol_filter(numpy.nan_to_num(lines, nan=0.0, posinf=numpy.inf,
                                                        neginf=-numpy.inf),
                                       *r.design[:4], 1, "interp", 0.0, r.design[4], r.threads,
                                       start, length)
        values[whole] = uniform[whole]
    return values


def _rows(a, axis):
    """a's lines along axis as the rows of a C-ordered 2-D array of float64."""
    a = numpy.moveaxis(numpy.asarray(a), axis, -1)
    return numpy.ascontiguousarray(a, dtype=numpy.float64).reshape(-1, a.shape[-1])


def _unrows(rows, shape, axis, single):
    moved = shape[:axis] + shape[axis + 1:] + shape[axis:axis + 1]
    a = numpy.moveaxis(rows.reshape(moved), -1, axis)
    return a.astype(numpy.float32 if single else numpy.float64, copy=False)


def _windows_with_nan(rows, length):
    """Which outputs' windows (as mode='interp' places them) hold a NaN."""
    return _in_windows(numpy.isnan(rows), windows_of(rows.shape[1], length), 1) > 0


def _in_windows(mask, windows, axis):
    """How many of mask's true elements each output's window along axis holds."""
    shape = list(mask.shape)
    shape[axis] += 1
    counts = numpy.zeros(shape, dtype=numpy.intp)
    ahead = [slice(None)] * mask.ndim
    ahead[axis] = slice(1, None)
    numpy.cumsum(mask, axis=axis, out=counts[tuple(ahead)])
    first, last = windows
    return numpy.take(counts, last, axis=axis) - numpy.take(counts, first, axis=axis)


def _check_sigma(r, lines, sigmas, shape, offset):
    bad = ~((sigmas > 0) & numpy.isfinite(sigmas)) & ~numpy.isnan(lines)
    if not bad.any():
        return
    row, j = numpy.unravel_index(numpy.argmax(bad), bad.shape)
    value = float(sigmas[row, j])
    others = shape[:r.axis] + shape[r.axis + 1:]
    where = list(numpy.unravel_index(row, others)) if others else []
    where.insert(r.axis, j)
    where = [int(i) + int(o) for i, o in zip(where, offset)]
    shown = where[r.axis] if r.sigma_of_axis else ", ".join(map(str, where))
    raise ValueError(f"sigma[{shown}] must be a finite number greater than 0 where x is given, "
                     f"not {value!r}")


def checked_axis(shape, dtype, window_length, polyorder, deriv, delta, axis, mode, cval, method,
                 threads):
    """The axis counted from 0, every argument checked as the uniform filter
    checks it: on samples of the type and shape, of a window's length at
    most (a window longer than the axis refused with mode='interp')."""
    zeros = [1] * len(shape)
    try:
        along = range(len(shape))[axis]
    except (IndexError, TypeError):
        along = axis  # which the call on zeros refuses
    else:
        if _whole(window_length):
            zeros[along] = min(shape[along], int(window_length) + 1)
    _talmo.savgol_filter(numpy.zeros(zeros, dtype), window_length, polyorder, deriv, delta, along,
                         mode, cval, method, threads)
    return along


def _whole(value):
    try:
        return int(value) == value
    except (TypeError, ValueError, OverflowError):
        return False
