"""talmo.weights and talmo.integral_weights against least squares solved in
fractions (tests/support/least_squares.py), and the errors of their
arguments."""
import re
from decimal import Decimal
from fractions import Fraction

import numpy
import pytest

import least_squares
import talmo


def reference(np_, degree, functional):
    """The weights of samples at x = 1..np_."""
    return least_squares.weights(range(1, np_ + 1), degree, functional)


def at(t, nd, h):
    """The value (nd 0), the derivative (nd >= 1) or the integral from 1
    divided by max(1, t - 1) (nd -1) at t, of x**j, the spacing h."""
    t, h = Fraction(t), Fraction(h)

    def of(j):
        if nd == -1:
            return (t ** (j + 1) - 1) / (j + 1) * h / max(1, t - 1)
        if j < nd:
            return Fraction(0)
        falling = 1
        for k in range(nd):
            falling *= j - k
        return falling * t ** (j - nd) / h ** nd
    return of


def over(a, b, h, mean):
    a, b, h = Fraction(a), Fraction(b), Fraction(h)
    return lambda j: (b ** (j + 1) - a ** (j + 1)) / (j + 1) / ((b - a) if mean else 1 / h)


# np, ni, nd, degree, spacing
POINTS = [
    (5, 3, 0, 2, 1),                  # (-3, 12, 17, 12, -3)/35
    (7, 4, 0, 4, 1),
    (5, "21/2", 1, 2, "1/10"),        # an extrapolated derivative in units of the spacing
    (6, 2.5, 2, 3, 0.5),
    (4, -1, 0, 3, 1),                 # the polynomial through every point, extrapolated
    (9, Fraction(7, 3), -1, 4, 1),
    (3, 0.5, -1, 1, 2),               # an integral whose divisor is 1
    (20, 10, 3, 5, 1),
    (12, 6, 5, 4, 1),                 # above the degree: zero weights
    (101, 51, 0, 20, 1),              # a wide window of high degree
    (3, Fraction(3 ** 9100 + 1, 3 ** 9100), 0, 2, 1),  # more digits than Python turns into decimal
]

# np, a, b, degree, spacing, mean
INTERVALS = [
    (5, 1, 5, 4, 1, False),
    (6, 2, "7/2", 2, 2, False),
    (5, 4, 2, 2, 1, False),           # backwards
    (4, 3, 1, 1, 1, True),
    (5, 0, 6, 2, "1/3", False),       # beyond the samples
]


def checked(weights, expected):
    """The float weights must be the fractions correctly rounded."""
    assert weights.dtype == numpy.float64
    assert list(weights) == [float(f) for f in expected]


@pytest.mark.parametrize("np_, ni, nd, degree, spacing", POINTS)
def test_weights_are_the_least_squares_weights(np_, ni, nd, degree, spacing):
    expected = reference(np_, degree, at(Fraction(ni), nd, spacing))
    assert talmo.weights(np_, ni, nd, degree=degree, spacing=spacing, exact=True) == expected
    checked(talmo.weights(np_, ni, nd, np_ - 1 - degree, spacing=spacing), expected)


@pytest.mark.parametrize("np_, a, b, degree, spacing, mean", INTERVALS)
def test_integral_weights_are_the_least_squares_weights(np_, a, b, degree, spacing, mean):
    expected = reference(np_, degree, over(Fraction(a), Fraction(b), spacing, mean))
    exact = talmo.integral_weights(np_, a, b, degree=degree, spacing=spacing, mean=mean, exact=True)
    assert exact == expected
    assert all(isinstance(w, Fraction) for w in exact)
    checked(talmo.integral_weights(np_, a, b, np_ - 1 - degree, spacing=spacing, mean=mean),
            expected)


@pytest.mark.parametrize("ni, value", [
    (2.5, Fraction(5, 2)), ("5/2", Fraction(5, 2)), (Fraction(5, 2), Fraction(5, 2)),
    (numpy.float32(2.5), Fraction(5, 2)), (Decimal("2.5"), Fraction(5, 2)),
    ("2.5e0", Fraction(5, 2)),
    (numpy.int64(3), Fraction(3)), (True, Fraction(1)),
    # A float is its binary value; a decimal string is exact.
    (0.1, Fraction(0.1)), ("0.1", Fraction(1, 10)),
])
def test_a_point_may_be_any_kind_of_number(ni, value):
    assert (talmo.weights(numpy.int64(4), ni, 0, 1, exact=True)
            == talmo.weights(4, value, 0, 1, exact=True)
            == reference(4, 2, at(value, 0, 1)))


@pytest.mark.parametrize("call, error, name", [
    (lambda: talmo.weights(1, 1, 0, 0), ValueError, "np"),
    (lambda: talmo.weights(10002, 1, 0, 0), ValueError, "np"),
    (lambda: talmo.weights(5.0, 3, 0, 2), TypeError, "np"),
    (lambda: talmo.weights(5, "three", 0, 2), ValueError, "ni"),
    (lambda: talmo.weights(5, float("nan"), 0, 2), ValueError, "ni"),
    (lambda: talmo.weights(5, float("-inf"), 0, 2), ValueError, "ni"),
    (lambda: talmo.weights(5, Decimal("Infinity"), 0, 2), ValueError, "ni"),
    (lambda: talmo.weights(5, [3], 0, 2), TypeError, "ni"),
    (lambda: talmo.weights(21, Fraction(1, 3 ** 4000), 0, degree=20), ValueError, "ni"),
    (lambda: talmo.weights(5, 3, -2, 2), ValueError, "nd"),
    (lambda: talmo.weights(5, 3, 1001, 2), ValueError, "nd"),
    (lambda: talmo.weights(5, 3, 0.5, 2), TypeError, "nd"),
    (lambda: talmo.weights(5, 3, 0, 5), ValueError, "ns"),
    (lambda: talmo.weights(5, 3, 0, -1), ValueError, "ns"),
    (lambda: talmo.weights(5, 3, 0, degree=5), ValueError, "degree"),
    (lambda: talmo.weights(5, 3, 0), TypeError, "degree"),
    (lambda: talmo.weights(5, 3, 0, 2, degree=2), TypeError, "degree"),
    (lambda: talmo.weights(5, 3, 0, 2, spacing=0), ValueError, "spacing"),
    (lambda: talmo.weights(5, 3, 0, 2, spacing="-1/2"), ValueError, "spacing"),
    (lambda: talmo.weights(5, 3, 0, 2, spacing=None), TypeError, "spacing"),
    (lambda: talmo.weights(5, 3, 1, 2, spacing=Fraction(1, 3 ** 100000)), ValueError, "spacing"),
    (lambda: talmo.integral_weights(5, "a", 2, 2), ValueError, "a"),
    (lambda: talmo.integral_weights(5, 1, None, 2), TypeError, "b"),
    (lambda: talmo.integral_weights(5, Fraction(1, 3 ** 30000), 2, 2), ValueError,
     "a is too long for degree 2"),
    (lambda: talmo.integral_weights(5, 1, Fraction(1, 3 ** 30000), 2), ValueError,
     "b is too long for degree 2"),
    (lambda: talmo.integral_weights(5, 2, 2, 2, mean=True), ValueError, "mean"),
])
def test_a_bad_argument_is_named(call, error, name):
    with pytest.raises(error, match=r"\b%s\b" % re.escape(name)):
        call()


# Samples at any abscissae, weighted by 1/sigma**2: the uneven grid's
# three-point first derivative, a weighted fit, and the refusals in the
# arguments' names.
def test_weights_at_abscissae():
    assert talmo.weights(3, "2", 1, 0, at=["1.9", 2, "2.3"], exact=True) == [
        Fraction(-15, 2), Fraction(20, 3), Fraction(5, 6)]
    assert talmo.weights(4, "0.5", 1, degree=2, at=[0, 1, 3, 4], sigma=[1, 1, 1, 9],
                         exact=True) == [Fraction(n, 30) for n in (-29, 28, 2, -1)]
    assert list(talmo.weights(4, 0.5, 1, degree=2, at=[0, 1, 3, 4])) == [-0.7, 0.4, 0.6, -0.3]


@pytest.mark.parametrize("arguments, message", [
    (dict(at=[0, 1, 2]), "at must hold np = 4 numbers"),
    (dict(at=[0, 1, "0.5", 1 / 2]), r"at\[2\] and at\[3\] are equal: the abscissae must be distinct"),
    (dict(sigma=[1, 2, 0, 1]), r"sigma\[2\] must be greater than 0, not 0"),
    (dict(sigma=[1, 2]), "sigma must hold np = 4 numbers"),
    (dict(at=[0, 1, 2, 3], spacing=2), "the spacing must be 1 with abscissae"),
])
def test_weights_at_abscissae_refused(arguments, message):
    with pytest.raises(ValueError, match=message):
        talmo.weights(4, 1, 0, degree=1, **arguments)


def test_weights_beyond_the_doubles_range_warn_as_an_overflow():
    # Derivatives at a spacing of 1e-200 have weights of about 1e400.
    with pytest.warns(RuntimeWarning, match="overflow"):
        w = talmo.weights(5, 3, 2, degree=2, spacing=Fraction(1, 10 ** 200))
    assert numpy.isinf(w).any()
    with pytest.warns(RuntimeWarning, match="overflow"):
        talmo.savgol_coeffs(5, 2, deriv=2, delta=1e-200)
