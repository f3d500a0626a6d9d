"""Windows beyond 1001 samples: a low degree served in full, with fitted
edges, and a degree beyond the exact engine's work refused with its bound."""
import numpy
import pytest

import talmo


@pytest.mark.parametrize("window, degree", [(2001, 2), (10001, 3)])
def test_a_long_window_of_low_degree_keeps_its_polynomials(window, degree):
    t = numpy.linspace(-1, 1, window + 500)
    x = 3 * t ** degree - t + 0.5  # of the window's degree: every output is its sample
    for mode in ("interp", "mirror"):
        y = talmo.savgol_filter(x, window, degree, mode=mode)
        if mode == "interp":
            numpy.testing.assert_allclose(y, x, rtol=0, atol=1e-12)
        else:  # the interior alone is the polynomial's
            inside = slice(window // 2, -(window // 2))
            numpy.testing.assert_allclose(y[inside], x[inside], rtol=0, atol=1e-12)
    c = talmo.savgol_coeffs(window, degree)
    assert c.shape == (window,)
    assert abs(c.sum() - 1) < 1e-12


@pytest.mark.parametrize("window, degree, message", [
    (10001, 266, "polyorder must be at most 265 for window_length = 10001, not 266"),
    (2001, 674, "polyorder must be at most 673 for window_length = 2001, not 674"),
    (10002, 2, "window_length must be at most 10001, not 10002"),
])
def test_beyond_the_engine_is_refused_with_its_bound(window, degree, message):
    with pytest.raises(ValueError, match=message):
        talmo.savgol_coeffs(window, degree)
    with pytest.raises(ValueError, match=message):
        talmo.savgol_filter(numpy.zeros(window), window, degree)
