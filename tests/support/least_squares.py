"""Least-squares weights in exact rational arithmetic, for the tests and
scripts that check talmo's weights against a computation of their own."""
from fractions import Fraction


def solve(matrix, rhs):
    """The solution of a square system, by elimination in fractions."""
    n = len(rhs)
    rows = [list(row) + [b] for row, b in zip(matrix, rhs)]
    for c in range(n):
        pivot = next(r for r in range(c, n) if rows[r][c] != 0)
        rows[c], rows[pivot] = rows[pivot], rows[c]
        for r in range(n):
            if r != c and rows[r][c] != 0:
                f = rows[r][c] / rows[c][c]
                rows[r] = [u - f * v for u, v in zip(rows[r], rows[c])]
    return [rows[i][n] / rows[i][i] for i in range(n)]


def weights(xs, degree, functional):
    """The weights w with sum(w[i] * y[i]) = L(p) for the least-squares
    polynomial p of the degree through samples y at the abscissas xs, where
    functional(j) is what L gives for the power x**j."""
    basis = [[Fraction(x) ** j for j in range(degree + 1)] for x in xs]
    gram = [[sum(row[i] * row[j] for row in basis) for j in range(degree + 1)]
            for i in range(degree + 1)]
    c = solve(gram, [Fraction(functional(j)) for j in range(degree + 1)])
    return [sum(row[j] * c[j] for j in range(degree + 1)) for row in basis]
