"""savgol_filter on dask arrays: each chunk along the axis filtered with
enough of its neighbours' samples either side for its outputs (a window, and
the FFT's blocks from where they lie in the whole array), and the array's
own ends where the chunk holds them, so that the result is that of the whole
array in memory."""
import dask.array
import numpy

from . import _talmo


def savgol_filter(x, window_length, polyorder, deriv, delta, axis, mode, cval, method, threads):
    along = _checked(x, window_length, polyorder, deriv, delta, axis, mode, cval, method, threads)
    margin = max(int(window_length),
                 _talmo.savgol_reach(window_length, polyorder, deriv, delta, mode, cval, method))
    x = _chunks_of_at_least(x, along, margin)
    if len(x.chunks[along]) == 1:
        margin = 0  # the whole axis in each chunk
    wrap = mode == "wrap"
    extended = dask.array.overlap.overlap(
        x, depth={along: margin}, boundary={along: "periodic" if wrap else "none"})
    dtype = numpy.float32 if x.dtype == numpy.float32 else numpy.float64

    def chunk(block, block_info=None):
        where = block_info[0]["chunk-location"][along]
        count = block_info[0]["num-chunks"][along]
        # The samples that the overlap added: at the array's ends, none but a wrap's.
        left = margin if wrap or where > 0 else 0
        start = block_info[None]["array-location"][along][0] - left  # in x
        y = _talmo.savgol_filter(block, window_length, polyorder, deriv, delta, along, mode,
                                 cval, method, threads, start, x.shape[along])
        right = margin if wrap or where < count - 1 else 0
        kept = [slice(None)] * y.ndim
        kept[along] = slice(left, y.shape[along] - right)
        return y[tuple(kept)]

    return extended.map_blocks(chunk, dtype=dtype, chunks=x.chunks)


def _checked(x, window_length, polyorder, deriv, delta, axis, mode, cval, method, threads):
    """The axis counted from 0, every argument checked as the in-memory call
    checks it: on samples of x's type and shape, of a window's length at most."""
    shape = [1] * x.ndim
    try:
        along = range(x.ndim)[axis]
    except (IndexError, TypeError):
        along = axis  # which the call on shape refuses
    else:
        if _whole(window_length):
            shape[along] = min(x.shape[along], int(window_length) + 1)
    _talmo.savgol_filter(numpy.zeros(shape, x.dtype), window_length, polyorder, deriv, delta,
                         along, mode, cval, method, threads)
    return along


def _whole(value):
    try:
        return int(value) == value
    except (TypeError, ValueError, OverflowError):
        return False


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
