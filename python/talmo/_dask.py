"""savgol_filter on dask arrays: each chunk along the axis filtered with
enough of its neighbours' samples either side for its outputs (a window, and
the FFT's blocks from where they lie in the whole array), and the array's
own ends where the chunk holds them, so that the result is that of the whole
array in memory."""
import dataclasses

import dask.array
import numpy

from . import _talmo
from ._uneven import checked_axis, fitted, reach, warn_beyond_uniform, warn_fitted


def savgol_filter(x, window_length, polyorder, deriv, delta, axis, mode, cval, method, threads):
    along = checked_axis(x.shape, x.dtype, window_length, polyorder, deriv, delta, axis, mode,
                         cval, method, threads)
    margin = max(int(window_length),
                 _talmo.savgol_reach(window_length, polyorder, deriv, delta, mode, cval, method))
    wrap = mode == "wrap"
    x, margin, (extended,) = _overlapped(x, along, margin, [x], wrap)
    dtype = numpy.float32 if x.dtype == numpy.float32 else numpy.float64

    def chunk(block, block_info=None):
        location = block_info[None]["array-location"]
        start, kept = _placed(block_info, location, along, margin, wrap)

        def filtered(samples, beyond=cval):
            y = _talmo.savgol_filter(samples, window_length, polyorder, deriv, delta, along, mode,
                                     beyond, method, threads, start, x.shape[along])
            return y[kept(y.shape)]

        y = filtered(block)
        warn_beyond_uniform(block, y, lambda marks: filtered(marks, 0.0),
                            [where[0] for where in location])
        return y

    return extended.map_blocks(chunk, dtype=dtype, chunks=x.chunks)


def fitted_filter(x, r, sigma):
    """The outputs of _uneven.fitted on dask x (and sigma, of x's shape or as
    long as the axis, in memory or in dask): a list of the values (unless
    r.values is "uniform") and the errors (with r.return_std), each lazy."""
    along = r.axis
    line = [None] * x.ndim
    line[along] = slice(None)
    arrays = [x]
    if r.t is not None:
        arrays.append(dask.array.from_array(r.t, chunks=(x.chunks[along],))[tuple(line)])
    if sigma is not None:
        sigma = dask.array.asarray(sigma)
        arrays.append(sigma[tuple(line)] if r.sigma_of_axis else sigma)
    has_t = r.t is not None
    x, margin, arrays = _overlapped(x, along, reach(r), arrays, False)
    r = dataclasses.replace(r, t=None)  # each chunk takes its own abscissae
    single = x.dtype == numpy.float32
    count = int(r.values != "uniform") + int(r.return_std)
    n = x.shape[along]

    def chunk(block, *others, block_info=None):
        t = others[0].reshape(-1) if has_t else None
        sigma = others[-1] if len(others) > has_t else None
        location = block_info[None]["array-location"][1:]  # after the new axis
        start, kept = _placed(block_info, location, along, margin, False)
        offset = [where[0] for where in location]
        offset[along] = start  # of the block's first element in x, for the messages
        values, errors = fitted(r, block, t, sigma, offset, n)
        warn_fitted(r, block, values, errors, sigma is not None, offset, kept(block.shape))
        got = [a for a in (values, errors) if a is not None]
        return numpy.stack([a[kept(a.shape)] for a in got])

    both = dask.array.map_blocks(chunk, *arrays, dtype=numpy.float32 if single else numpy.float64,
                                 chunks=((count,),) + x.chunks, new_axis=0)
    return [both[i] for i in range(count)]


def _overlapped(x, along, margin, arrays, wrap):
    """x with chunks along the axis of at least margin samples, the margin
    (0 when one chunk holds the whole axis), and the arrays (of x's shape, or
    broadcast to it along the axis) in those chunks, each with margin samples
    of its neighbours either side (round the other end with a wrap)."""
    x = _chunks_of_at_least(x, along, margin)
    if len(x.chunks[along]) == 1:
        margin = 0  # the whole axis in each chunk
    out = []
    for a in arrays:
        a = a.rechunk(x.chunks if a.shape == x.shape else {along: x.chunks[along]})
        out.append(dask.array.overlap.overlap(
            a, depth={along: margin}, boundary={along: "periodic" if wrap else "none"}))
    return x, margin, out


def _placed(block_info, location, along, margin, wrap):
    """Where the chunk's block (the chunk with its overlap) begins in x, the
    chunk's outputs lying at location (a range for each axis of x), and the
    slices of a result of the block's shape that the chunk keeps: its
    own outputs, not those of the samples that the overlap added (at the
    array's ends, none but a wrap's)."""
    where = block_info[0]["chunk-location"][along]
    count = block_info[0]["num-chunks"][along]
    left = margin if wrap or where > 0 else 0
    right = margin if wrap or where < count - 1 else 0
    start = location[along][0] - left

    def kept(shape):
        s = [slice(None)] * len(shape)
        s[along] = slice(left, shape[along] - right)
        return tuple(s)

    return start, kept


def _chunks_of_at_least(x, axis, size):
    """x, its chunks along axis made at least size long where it has more
    samples than that; the overlap takes its depth from a chunk's neighbours."""
    chunks = x.chunks[axis]
    n = x.shape[axis]
    if min(chunks) >= size or len(chunks) == 1:
        return x
    if n <= 2 * size:
        return x.rechunk({axis: n})
    longest = max(max(chunks), size)
    counts = [longest] * (n // longest)
    counts[-1] += n - sum(counts)
    return x.rechunk({axis: tuple(counts)})
