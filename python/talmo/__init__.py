"""Exact least-squares weights for equally spaced samples, and the filter
they make.

`weights` and `integral_weights` give the weights of one request, each
computed in exact rational arithmetic and rounded once to a double.
`savgol_coeffs` and `savgol_filter` take the arguments of the common
routines of those names and give their results from the exact weights.
"""
import sys as _sys

from . import _talmo, _uneven
from ._choose import Choice, choose
from ._talmo import __version__

__all__ = ["weights", "integral_weights", "savgol_coeffs", "savgol_filter", "uneven_filter", "choose"]


def weights(np, ni, nd, ns=None, *, degree=None, spacing=1.0, at=None, sigma=None, exact=False):
    """The weights of the least-squares polynomial's value, derivative or
    integral at one point.

    The np weights ``w`` whose sum ``w @ y`` with samples ``y[0..np-1]``,
    taken at x = 1, 2, ..., np, gives the least-squares polynomial's value,
    its derivative or its integral at x = ni.

    Parameters
    ----------
    np : int
        The number of samples, from 2 to the exact engine's limit, 10001
        (above 1001 with a degree of at most 673 at 2001, 265 at 10001).
    ni : int, float, Fraction or str
        Where the polynomial is evaluated: an int, a float (its exact binary
        value), a `fractions.Fraction` or a string such as ``'21/2'`` or
        ``'0.1'`` (exactly one tenth). Inside 1..np interpolates, outside
        extrapolates.
    nd : int
        0 for the value, k >= 1 for the k-th derivative, -1 for the integral
        from 1 to ni divided by ``max(1, ni - 1)``.
    ns : int, optional
        The polynomial's degree as np - 1 - ns. Give ns or degree.
    degree : int, optional
        The polynomial's degree, from 0 to np - 1.
    spacing : int, float, Fraction or str, optional
        The samples' spacing h > 0: a derivative is divided by ``h**nd``, an
        integral multiplied by h. Default 1.
    at : sequence of numbers, optional
        The samples' abscissae in place of 1..np: np distinct numbers in any
        order, read as ni is. ni is then an abscissa too, nd = -1 the
        integral from ``at[0]`` to ni, undivided, and spacing must stay 1.
    sigma : sequence of numbers, optional
        The samples' standard deviations, each > 0: a fit weighted by
        ``1/sigma**2``.
    exact : bool, optional
        Whether to give the exact weights instead of their doubles.

    Returns
    -------
    w : ndarray or list of Fraction
        The np weights, each correctly rounded to a float64, or with
        ``exact=True`` a list of `fractions.Fraction`.

    Raises
    ------
    TypeError
        An argument of the wrong kind (ni, spacing or an item of at or
        sigma neither a number nor a string), or neither or both of ns and
        degree.
    ValueError
        A string that is not a number, np, nd, ns or degree out of its
        range, a spacing not above 0, at or
        sigma not of np numbers, two equal abscissae in at (both named by
        their index), a sigma not above 0 (named by its index), or ni, an
        abscissa or a sigma whose digits exceed the exact engine's budget
        for the degree; the message names the argument.

    Notes
    -----
    The weights are those of the least-squares polynomial of the given
    degree through the points (i, y[i-1]), i = 1..np, computed from the
    Gram polynomials of those points in rational arithmetic, so that each
    double is the exact weight correctly rounded.

    Examples
    --------
    The middle of five samples smoothed by a parabola:

    >>> import talmo
    >>> talmo.weights(5, 3, 0, 2, exact=True)
    [Fraction(-3, 35), Fraction(12, 35), Fraction(17, 35), Fraction(12, 35), Fraction(-3, 35)]
    >>> talmo.weights(5, 3, 1, degree=2)
    array([-0.2, -0.1,  0. ,  0.1,  0.2])
    """
    return _talmo.weights(np, ni, nd, ns, degree, spacing, at, sigma, exact)


def integral_weights(np, a, b, ns=None, *, degree=None, spacing=1.0, mean=False, exact=False):
    """The weights of the least-squares polynomial's integral from a to b.

    The np weights whose sum with samples ``y[0..np-1]``, taken at
    x = 1, 2, ..., np, gives the integral of the least-squares polynomial
    from x = a to x = b, or with ``mean=True`` its mean over [a, b].

    Parameters
    ----------
    np : int
        The number of samples, from 2 to the exact engine's limit, 10001
        (above 1001 with a degree of at most 673 at 2001, 265 at 10001).
    a, b : int, float, Fraction or str
        The ends of the integral, as `weights` takes ni; b < a integrates
        backwards.
    ns : int, optional
        The polynomial's degree as np - 1 - ns. Give ns or degree.
    degree : int, optional
        The polynomial's degree, from 0 to np - 1.
    spacing : int, float, Fraction or str, optional
        The samples' spacing h > 0; the integral is multiplied by h.
    mean : bool, optional
        Whether to divide the integral by b - a.
    exact : bool, optional
        Whether to give the exact weights instead of their doubles.

    Returns
    -------
    w : ndarray or list of Fraction
        The np weights as `weights` gives them.

    Raises
    ------
    TypeError
        An argument of the wrong kind (a, b or spacing neither a number nor
        a string), or neither or both of ns and degree.
    ValueError
        A string that is not a number, np, ns or degree out of its range, a
        spacing not above 0, or a or b
        whose digits exceed the exact engine's budget for the degree; the
        message names the argument.

    Notes
    -----
    The integral of the polynomial, not a quadrature of the samples: with
    degree np - 1 over [1, np] it is the closed Newton-Cotes rule.

    Examples
    --------
    Simpson's rule over three samples:

    >>> import talmo
    >>> talmo.integral_weights(3, 1, 3, degree=2, exact=True)
    [Fraction(1, 3), Fraction(4, 3), Fraction(1, 3)]
    >>> talmo.integral_weights(5, 1, 5, degree=2)
    array([0.41904762, 0.99047619, 1.18095238, 0.99047619, 0.41904762])
    """
    return _talmo.integral_weights(np, a, b, ns, degree, spacing, mean, exact)


def savgol_coeffs(window_length, polyorder, deriv=0, delta=1.0, pos=None, use="conv"):
    """The coefficients of a least-squares (Savitzky-Golay) filter.

    Parameters
    ----------
    window_length : int
        The length of the filter window, from 1 to 10001, the exact engine's
        limit (every polyorder up to 1001 samples; beyond, the polyorder
        that bounds the engine's work: at most 673 at 2001, 265 at 10001);
        a float of whole value, such as 5.0, is taken too.
    polyorder : int
        The degree of the polynomial fitted to the samples; less than
        window_length.
    deriv : int, optional
        The order of the derivative. Default 0, the value itself.
    delta : float, optional
        The spacing of the samples, used when 0 < deriv <= polyorder;
        negative runs the abscissa backwards, so that an odd derivative
        changes its sign. Default 1.0.
    pos : int or float, optional
        Where in the window the polynomial is evaluated, counted from 0. By
        default the middle of the window, half-way between the two middle
        samples of an even one.
    use : {'conv', 'dot'}, optional
        'conv' orders the coefficients for convolution, last sample first;
        'dot' in the order of the samples.

    Returns
    -------
    coeffs : ndarray
        The window_length coefficients, each the exact weight correctly
        rounded to a float64.

    Raises
    ------
    TypeError
        An argument of the wrong kind.
    ValueError
        An argument out of its range, or a window or a delta beyond what
        the exact engine serves; the message names the argument.
    ZeroDivisionError
        delta is 0 where the weights depend on it.

    Notes
    -----
    The coefficients are computed in exact rational arithmetic, so a wide
    window of high degree keeps every digit. A window of one sample gives
    the sample itself (and a derivative of 0).

    Examples
    --------
    >>> import talmo
    >>> talmo.savgol_coeffs(5, 2)
    array([-0.08571429,  0.34285714,  0.48571429,  0.34285714, -0.08571429])
    >>> talmo.savgol_coeffs(5, 2, deriv=1)
    array([ 0.2,  0.1,  0. , -0.1, -0.2])
    >>> talmo.savgol_coeffs(5, 2, deriv=1, use='dot')
    array([-0.2, -0.1,  0. ,  0.1,  0.2])
    """
    return _talmo.savgol_coeffs(window_length, polyorder, deriv, delta, pos, use)


def uneven_filter(y, t, window_length=None, polyorder=2, *, span=None, deriv=0, sigma=None,
                  min_points=0, keep_gaps=False, return_std=False):
    """Smooths or differentiates a series sampled at any increasing
    abscissae, its missing samples (NaN) left out of every fit.

    Each output is the least-squares polynomial of degree polyorder through
    its window's present samples, weighted by ``1/sigma**2`` when sigma is
    given, taken at the output's own abscissa.

    Parameters
    ----------
    y, t : array_like, one-dimensional, of one length
        The samples and their abscissae, increasing.
    window_length : int, optional
        The window as that many samples (missing ones count), placed as
        mode='interp' places them. Give it or span.
    span : float, optional
        The window as every sample within span / 2 of the output's abscissa.
    deriv : int, optional
        The order of the derivative, in t's units; 0 the value.
    sigma : array_like, optional
        The samples' standard deviations, each > 0 where y is given.
    min_points : int, optional
        An output whose window holds fewer than ``max(polyorder + 1,
        min_points)`` present samples is NaN.
    keep_gaps : bool, optional
        Whether the outputs at missing samples stay NaN; by default they are
        their window's fit there, filling the gap.
    return_std : bool, optional
        Whether to give each output's standard error too: propagated from
        sigma, or without it from the window's residuals (see the manual).

    Returns
    -------
    out : ndarray, or (out, std) with return_std

    Raises
    ------
    ValueError
        Abscissae that do not increase or are not finite, a sigma not above
        0 where its sample is given, a window out of its range; the message
        names the index.

    Warns
    -----
    RuntimeWarning
        When outputs are NaN because their windows hold too few present
        samples, with their count and the first one's index; and, as an
        overflow, when outputs are beyond the doubles' range (inf, or NaN
        where infinities meet) though their windows held enough samples, all
        finite, with their count and the first one's index.

    Notes
    -----
    Each window is fitted where it stands, by orthonormal polynomials of its
    abscissae centred on the output's and scaled to [-1, 1] (never the
    normal equations). With weights l of an output's samples, its standard
    error is ``sqrt(sum(l**2 * sigma**2))``; without sigma, that of unit
    sigma times ``sqrt(sum(r**2) / (m - polyorder - 1))``, r the residuals
    of the m samples fitted (NaN when m is polyorder + 1).

    Examples
    --------
    A line with a gap, filled or kept:

    >>> import numpy, talmo
    >>> t = numpy.array([0.0, 0.5, 1.5, 2.0, 3.5])
    >>> talmo.uneven_filter([1.0, 2.0, numpy.nan, 5.0, 8.0], t, 3, 1)
    array([1., 2., 4., 5., 8.])
    >>> talmo.uneven_filter([1.0, 2.0, numpy.nan, 5.0, 8.0], t, 3, 1, keep_gaps=True)
    array([ 1.,  2., nan,  5.,  8.])
    """
    got = _talmo.uneven_filter(y, t, window_length, span, polyorder, deriv, sigma, min_points,
                               keep_gaps, return_std)
    values, errors = got if return_std else (got, None)
    windows = _uneven.windows_of(len(values), window_length, t, span)
    _uneven.warn_outputs(y, values, 0, windows, polyorder, min_points, True, keep_gaps, errors,
                         sigma is not None)
    return got


def savgol_filter(x, window_length, polyorder, deriv=0, delta=1.0, axis=-1, mode="interp",
                  cval=0.0, method="auto", threads=None, *, t=None, nan_policy="propagate",
                  sigma=None, return_std=False, min_points=0, keep_gaps=False):
    """Smooths or differentiates an array with a least-squares
    (Savitzky-Golay) filter.

    Parameters
    ----------
    x : array_like or dask.array.Array
        The samples. float64 arrays are read where they lie. A dask array
        gives a dask array, computed when it is: each chunk along axis with
        a window's worth of its neighbours' samples either side, equal to
        the in-memory call's result on the whole array with the direct sums
        (and within the FFT's bound of it with method='fft').
    window_length : int or 'auto'
        The length of the filter window, from 1 to 10001, as in
        `savgol_coeffs`; with mode 'interp' at most the
        length of x along axis. 'auto' takes the window that `choose` finds
        for x over its default windows.
    polyorder : int or 'auto'
        The degree of the polynomial fitted to each window; less than
        window_length. With window_length 'auto', 'auto' lets `choose` pick
        the degree too.
    deriv : int, optional
        The order of the derivative. Default 0, the smoothed values.
    delta : float, optional
        The spacing of the samples, as in `savgol_coeffs`. Default 1.0.
    axis : int, optional
        The axis along which to filter. Default -1.
    mode : {'interp', 'mirror', 'constant', 'nearest', 'wrap'}, optional
        How the windows at the ends are filled. 'interp' fits the first and
        the last window and evaluates their polynomials at the edge
        samples; 'mirror' (d c b | a b c d | c b a), 'nearest'
        (a a | a b c d | d d), 'wrap' (c d | a b c d | a b) and 'constant'
        (cval) extend the samples.
    cval : float, optional
        The value beyond the ends with mode 'constant'. Default 0.0.
    method : {'auto', 'direct', 'fft'}, optional
        How the outputs away from the edges are summed: 'direct' takes each
        output's weighted sum in the order of its window; 'fft' sums by FFT
        (overlap-save), each output within 1e-14 times the largest magnitude
        of the samples and the weights' sum of magnitudes of the exact sum;
        'auto' (the default) takes the FFT for long windows whose weights it
        sums as accurately, as the manual page says.
    threads : int, optional
        The threads that the lines of x, and the blocks of a long line, are
        shared out between. Default None: as many as the environment
        variable TALMO_THREADS says, else one for each CPU. The result is
        the same on any number.
    t : array_like, optional
        The samples' abscissae along axis, as many as x has there, finite
        and increasing, in place of evenly spaced samples delta apart: each
        output is then the fit of its window of window_length samples
        (placed as mode 'interp' places them) at its own sample's abscissa,
        and a derivative is per t's unit. delta must stay 1.0.
    nan_policy : {'propagate', 'omit'}, optional
        'propagate' (the default): a NaN makes every output whose window
        holds it NaN, as in scipy. 'omit': the NaN are left out of every
        fit, and the output at a missing sample is its window's fit there,
        filling the gap (unless keep_gaps).
    sigma : array_like, optional
        The samples' standard deviations, of x's shape or as long as x along
        axis (one for each position), each finite and above 0 where x is
        given: each fit is weighted by ``1/sigma**2``.
    return_std : bool, optional
        Whether to give each output's standard error too: propagated from
        sigma, or without it estimated from the residuals of the window's
        fit (see Notes).
    min_points : int, optional
        With nan_policy='omit': an output whose window holds fewer than
        ``max(polyorder + 1, min_points)`` samples that are not NaN is NaN.
        Default 0.
    keep_gaps : bool, optional
        With nan_policy='omit': whether the outputs at missing samples stay
        NaN rather than filling the gaps. Default False.

    Returns
    -------
    y : ndarray or dask.array.Array
        The filtered samples, with x's shape: float32 for float32 samples,
        float64 otherwise.
    std : ndarray or dask.array.Array
        With return_std only, as ``(y, std)``: each output's standard
        error, of y's shape and type.

    Raises
    ------
    TypeError
        An argument of the wrong kind.
    ValueError
        An argument out of its range, as in `savgol_coeffs`, or x not an
        array of numbers; t that is not finite or does not increase, a
        sigma not above 0 where x is given (the message names the index);
        a mode other than 'interp' with t, nan_policy='omit', sigma or
        return_std; delta beside t; min_points or keep_gaps without
        nan_policy='omit'; an even window with return_std but neither t
        nor sigma.
    ZeroDivisionError
        delta is 0 where the weights depend on it.
    numpy.exceptions.AxisError
        x has no such axis.

    Warns
    -----
    RuntimeWarning
        With nan_policy='omit', when outputs are NaN because their windows
        hold too few present samples, with their count and the first one's
        index. As an overflow, when outputs (or with return_std their
        standard errors) are beyond the range of their type (inf, or NaN
        where infinities meet) though their windows' samples are finite
        (and present), with their count and the first one's index. A dask
        array warns of each chunk's outputs when it is computed.

    Notes
    -----
    The weights of the interior and of the edge rows are computed in exact
    rational arithmetic and rounded once to doubles; the filters of recent
    calls are kept. The GIL is released while the weights are computed and
    applied, and the signals are looked at between blocks of samples, so
    that Ctrl-C interrupts a long call at once. Samples of another type
    than float64 are converted a block at a time: the call needs little
    memory beside its result. An even window's output is taken half-way
    between its two middle samples.

    With t or sigma, each output is the weighted least-squares polynomial
    of its window's samples at their own abscissae (``arange(n) *
    abs(delta)`` without t), fitted where it stands by orthonormal
    polynomials (never the normal equations), and taken at the output's
    own sample, an even window's too. With nan_policy='omit' alone, an
    output whose window holds no NaN is the uniform filter's, bit for bit
    where it sums directly (by FFT, the FFT's sum with the NaN taken as 0),
    and one whose window holds a NaN is the fit of the window's other
    samples, taken where the uniform filter takes it. With weights l of an
    output's samples, its standard error is ``sqrt(sum(l**2 *
    sigma**2))``; without sigma, that of unit sigma times ``sqrt(sum(r**2)
    / (m - polyorder - 1))``, r the residuals of the m samples fitted (NaN
    when m is polyorder + 1). return_std leaves the values as they are
    without it.

    Examples
    --------
    >>> import numpy as np
    >>> import talmo
    >>> x = np.array([2, 2, 5, 2, 1, 0, 1, 4, 9])
    >>> talmo.savgol_filter(x, 5, 2)
    array([1.65714286, 3.17142857, 3.54285714, 2.85714286, 0.65714286,
           0.17142857, 1.        , 4.        , 9.        ])
    >>> talmo.savgol_filter(x, 5, 2, mode='nearest')
    array([1.74285714, 3.02857143, 3.54285714, 2.85714286, 0.65714286,
           0.17142857, 1.        , 4.6       , 7.97142857])

    A line sampled at uneven times with a gap, filled, and its slope:

    >>> t = np.array([0.0, 0.5, 1.5, 2.0, 3.5, 4.0, 6.0])
    >>> y = 2 * t + 1
    >>> y[3] = np.nan
    >>> talmo.savgol_filter(y, 3, 1, t=t)
    array([ 1.,  2., nan, nan, nan,  9., 13.])
    >>> talmo.savgol_filter(y, 3, 1, t=t, nan_policy='omit')
    array([ 1.,  2.,  4.,  5.,  8.,  9., 13.])
    >>> talmo.savgol_filter(y, 3, 1, t=t, deriv=1, nan_policy='omit', keep_gaps=True)
    array([ 2.,  2.,  2., nan,  2.,  2.,  2.])
    """
    r = _uneven.request_of(x, window_length, polyorder, deriv, delta, axis, mode, cval, method,
                           threads, t, nan_policy, sigma, return_std, min_points, keep_gaps) \
        if not _is_auto(window_length) else None
    if r is None:
        return _uniform(x, window_length, polyorder, deriv, delta, axis, mode, cval, method,
                        threads, t, nan_policy, sigma, return_std)
    lazy = _is_dask_array(x) or _is_dask_array(sigma)
    if lazy:
        from . import _dask
        got = _dask.fitted_filter(_sys.modules["dask.array"].asarray(x), r, sigma)
    else:
        values, errors = _uneven.fitted(r, x, r.t, sigma)
        _uneven.warn_fitted(r, x, values, errors, sigma is not None)
        got = [a for a in (values, errors) if a is not None]
    if r.values == "uniform":
        got.insert(0, _uniform(x, window_length, polyorder, deriv, delta, axis, mode, cval,
                               method, threads))
    return tuple(got) if r.return_std else got[0]


def _uniform(x, window_length, polyorder, deriv, delta, axis, mode, cval, method, threads,
             t=None, nan_policy="propagate", sigma=None, return_std=False):
    """The uniform filter of x, in memory or in dask; window_length 'auto'
    chosen from x."""
    if _is_auto(window_length):
        if t is not None or nan_policy != "propagate" or sigma is not None or return_std:
            raise ValueError("window_length 'auto' is chosen for evenly spaced samples without "
                             "gaps: not with t=, nan_policy='omit', sigma= or return_std=True")
        degrees = None if _is_auto(polyorder) else [polyorder]
        chosen = choose(x, degrees=degrees, deriv=deriv, delta=delta, axis=axis)
        window_length, polyorder = chosen.window, chosen.degree
    if _is_dask_array(x):
        from . import _dask
        return _dask.savgol_filter(x, window_length, polyorder, deriv, delta, axis, mode, cval,
                                   method, threads)
    def filtered(samples, beyond=cval):
        return _talmo.savgol_filter(samples, window_length, polyorder, deriv, delta, axis, mode,
                                    beyond, method, threads)

    y = filtered(x)
    _uneven.warn_beyond_uniform(x, y, lambda marks: filtered(marks, 0.0), stacklevel=4)
    return y


def _is_auto(value):
    return isinstance(value, str) and value == "auto"


def _is_dask_array(x):
    # Only a program that has imported dask.array can hold one.
    array = _sys.modules.get("dask.array")
    return array is not None and isinstance(x, array.Array)
