"""talmo.choose: the window and the degree that the samples choose."""
import numpy

from . import _talmo


class Choice:
    """The window and the degree chosen, and the scores of the grid.

    Attributes
    ----------
    window, degree : int
        The pair with the lowest score.
    score : float
        Its score by the criterion.
    noise : float
        The noise's standard deviation estimated from its residuals,
        ``sqrt(RSS / (n - trace))``.
    dof : float
        The degrees of freedom of that estimate, ``n - trace``.
    criterion : str
        'loo' or 'gcv'.
    deriv, delta : int, float
        As given to `choose`; `filter` passes them on.
    windows, degrees : ndarray of int
        The grid, rows and columns of the tables.
    loo, gcv, trace, sigma : ndarray of float, shape (len(windows), len(degrees))
        Each pair's leave-one-out score, generalised cross-validation score,
        sum of its samples' own weights and noise estimate; NaN for pairs not
        scored (a degree of window - 1 or more, a window longer than the
        series).
    """

    def __init__(self, found, criterion, deriv, delta, axis):
        for name, value in found.items():
            setattr(self, name, value)
        self.criterion = criterion
        self.deriv = deriv
        self.delta = delta
        self._axis = axis

    @property
    def scores(self):
        """The table of the criterion's scores."""
        return self.gcv if self.criterion == "gcv" else self.loo

    def filter(self, x, mode="interp"):
        """x through `savgol_filter` with the chosen window and degree."""
        from . import savgol_filter

        return savgol_filter(x, self.window, self.degree, self.deriv, self.delta, self._axis,
                             mode)

    def __repr__(self):
        return (f"Choice(window={self.window}, degree={self.degree}, "
                f"{self.criterion}={self.score:.6g}, noise={self.noise:.6g}, "
                f"dof={self.dof:.6g})")


def choose(y, windows=None, degrees=None, criterion="loo", deriv=0, delta=1.0, axis=-1):
    """Chooses a least-squares filter's window and degree from the samples.

    Every pair of a window and a degree is scored by how well each sample is
    predicted by its window's polynomial fitted without it, the first and
    last samples as mode 'interp' fits them. With h a sample's weight in its
    own output and r its residual, r / (1 - h) is exactly that prediction's
    error, so no pair is refitted: each costs one pass of the filter.

    Parameters
    ----------
    y : array_like
        The samples; along axis, the series. An array of several series
        chooses one pair for all, their scores pooled.
    windows : sequence of int, optional
        The windows. Default: the odd ones from 5 to the least of 201 and
        half the samples.
    degrees : sequence of int, optional
        The degrees, each at least deriv. Default: deriv (or 0) to 6.
    criterion : {'loo', 'gcv'}, optional
        'loo' (the default), the mean of ``(r / (1 - h))**2``; 'gcv',
        generalised cross-validation, each h replaced by their mean.
    deriv : int, optional
        The derivative to be taken with the choice: no degree below it is
        scored. The scores are those of the smoothed values, the only ones
        the samples can check.
    delta : float, optional
        The spacing, kept for `Choice.filter`.
    axis : int, optional
        The axis of the series. Default -1.

    Returns
    -------
    Choice
        The chosen pair, its score and noise estimate, and the tables.

    Raises
    ------
    ValueError
        A grid with nothing to score, a series shorter than the smallest
        window, samples all the same or not all finite; the message says
        which.

    Notes
    -----
    The noise estimate's square, RSS / (n - trace), is unbiased wherever
    the polynomials follow the signal: every output's row of weights is a
    row of its window's projection, whose squared length is its h. The
    weights here are computed in floating point from each window's
    orthonormal polynomials; those of `savgol_filter` are exact.

    Examples
    --------
    >>> import numpy as np
    >>> import talmo
    >>> rng = np.random.default_rng(0)
    >>> t = np.linspace(0, 1, 2000)
    >>> c = talmo.choose(np.sin(6 * t) + rng.normal(0, 0.1, t.size))
    >>> print(c.window > 50, round(float(c.noise), 2))
    True 0.1
    """
    if criterion not in ("loo", "gcv"):
        raise ValueError(f"criterion must be 'loo' or 'gcv', not {criterion!r}")
    delta = float(delta)
    if not numpy.isfinite(delta) or delta <= 0:
        raise ValueError(f"delta must be greater than 0 and finite, not {delta!r}")
    series = numpy.moveaxis(numpy.asarray(y, dtype=numpy.float64), axis, -1)
    rows = numpy.ascontiguousarray(series.reshape(-1, series.shape[-1]))
    found = _talmo.choose(rows, windows, degrees, criterion, deriv)
    return Choice(found, criterion, deriv, delta, axis)
