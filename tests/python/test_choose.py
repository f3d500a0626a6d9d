"""talmo.choose and savgol_filter(window_length='auto'): the scores against
refitting without each sample, the choice on noisy known functions, arrays of
several series and the errors of the arguments."""
import numpy
import pytest

import talmo


def refitted_loo(y, window, degree):
    """The mean squared error of predicting each sample by its window's
    polynomial fitted without it, the edges from the first and last window."""
    n, left = len(y), (window + 1) // 2 - 1
    errors = []
    for s in range(n):
        start = min(max(s - left, 0), n - window)
        t = numpy.arange(start, start + window)
        keep = t != s
        coef = numpy.polynomial.polynomial.polyfit(t[keep] - s, y[t[keep]], degree)
        errors.append(y[s] - coef[0])
    return numpy.mean(numpy.square(errors))


def noisy(n, sigma, seed, f=lambda t: numpy.sin(6 * t)):
    t = numpy.linspace(0, 1, n)
    return f(t) + numpy.random.default_rng(seed).normal(0, sigma, n)


def test_scores_are_those_of_refitting_without_each_sample():
    y = noisy(40, 0.2, 1)
    c = talmo.choose(y, windows=[3, 5, 9, 12], degrees=[0, 1, 2, 4])
    for i, window in enumerate(c.windows):
        for j, degree in enumerate(c.degrees):
            if degree >= window - 1:
                assert numpy.isnan(c.loo[i, j])
            else:
                assert c.loo[i, j] == pytest.approx(refitted_loo(y, window, degree), rel=1e-10)
    best = numpy.nanargmin(c.loo)
    assert (c.window, c.degree) == (c.windows[best // 4], c.degrees[best % 4])
    assert c.score == c.loo.flat[best] and c.scores is c.loo


@pytest.mark.parametrize("sigma", [0.02, 0.2])
@pytest.mark.parametrize("criterion", ["loo", "gcv"])
def test_the_choice_is_near_the_least_true_error_and_the_noise_is_estimated(sigma, criterion):
    n = 3000
    truth = numpy.sin(6 * numpy.linspace(0, 1, n))
    y = noisy(n, sigma, 7)
    c = talmo.choose(y, criterion=criterion)
    errors = {(w, d): numpy.sum((talmo.savgol_filter(y, w, d) - truth) ** 2)
              for w in c.windows[::8] for d in c.degrees if d < w - 1}
    chosen = numpy.sum((c.filter(y) - truth) ** 2)
    assert chosen <= 1.5 * min(errors.values())
    assert c.noise == pytest.approx(sigma, rel=0.05)
    assert c.dof == pytest.approx(n - c.trace[list(c.windows).index(c.window), c.degree])


def test_several_series_choose_together_along_their_axis():
    y = noisy(500, 0.1, 3)
    one = talmo.choose(y, windows=[5, 9, 15], degrees=[1, 2])
    both = talmo.choose(numpy.stack([y, y], axis=1), windows=[5, 9, 15], degrees=[1, 2], axis=0)
    assert (both.window, both.degree) == (one.window, one.degree)
    numpy.testing.assert_allclose(both.loo, one.loo, rtol=1e-13)
    numpy.testing.assert_allclose(both.sigma, one.sigma, rtol=1e-13)
    assert both.dof == pytest.approx(2 * one.dof)


def test_savgol_filter_takes_the_chosen_window():
    y = noisy(800, 0.1, 5)
    c = talmo.choose(y)
    numpy.testing.assert_array_equal(talmo.savgol_filter(y, "auto", "auto"),
                                     talmo.savgol_filter(y, c.window, c.degree))
    fixed = talmo.choose(y, degrees=[2])
    numpy.testing.assert_array_equal(talmo.savgol_filter(y, "auto", 2, deriv=1),
                                     talmo.savgol_filter(y, fixed.window, 2, deriv=1))


def test_deriv_raises_the_lowest_default_degree():
    assert list(talmo.choose(noisy(100, 0.1, 2), deriv=2).degrees) == [2, 3, 4, 5, 6]


@pytest.mark.parametrize("y, arguments, message", [
    (noisy(50, 0.1, 1), dict(windows=[]), "the list of windows is empty"),
    (noisy(50, 0.1, 1), dict(windows=[10003]), "from 2 to 10001 samples, not 10003"),
    (noisy(50, 0.1, 1), dict(windows=[3], degrees=[2]), "leaves none out"),
    (noisy(50, 0.1, 1), dict(windows=[51]), "50 samples, fewer than"),
    (noisy(50, 0.1, 1), dict(deriv=3, degrees=[2]), "at least deriv = 3, not 2"),
    (noisy(50, 0.1, 1), dict(criterion="aic"), "criterion must be 'loo' or 'gcv'"),
    (noisy(50, 0.1, 1), dict(delta=0), "delta must be greater than 0"),
    (numpy.full(50, 2.0), {}, "every sample is the same"),
    (numpy.array([1.0, 2, numpy.nan, 4, 5, 6, 7, 8, 9, 10, 11]), dict(windows=[3]), "not a finite"),
    (numpy.arange(8.0), {}, "too few for the default windows"),
])
def test_refuses_what_cannot_be_scored(y, arguments, message):
    with pytest.raises(ValueError, match=message):
        talmo.choose(y, **arguments)
