// The Gram polynomials, the binomial coefficients and the smoothing matrix.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

#include "engine/workspace.h"

namespace talmo::engine::testing {
namespace {

// Lets the tests pass plain ints; they must fit in 16 bits, or the cast would change them.
double binom(int n, int m) {
  const auto N = static_cast<std::int16_t>(n);
  const auto M = static_cast<std::int16_t>(m);
  return BINOM(N, M);
}

double grampl(int np, int k, double x) {
  const auto NP = static_cast<std::int16_t>(np);
  const auto K = static_cast<std::int16_t>(k);
  return GRAMPL(NP, K, x);
}

struct Choice {
  int n, m;
  double value;
};

TEST(Binom, ExactWholeNumbers) {
  // Equality is fair here because every intermediate product and quotient is a whole number far
  // below 2^53. The pair 36, 18 is the top of what smoothing needs: with 20 points and NS=1 the
  // highest degree is 18, and its last term takes C(18+18, 18).
  const Choice cases[] = {{5, 2, 10},
                          {4, 0, 1},
                          {1, 1, 1},
                          {1, 0, 1},
                          {2, 1, 2},
                          {7, 7, 1},
                          {20, 10, 184756},
                          {36, 18, 9075135300.0},
                          {35, 17, 4537567650.0}};
  for (const Choice& c : cases) EXPECT_EQ(binom(c.n, c.m), c.value) << c.n << " " << c.m;
}

// Never asked for: no way of choosing M of N things, and no endless loop.
TEST(Binom, OutsideZeroToNGivesZero) {
  const Choice cases[] = {{5, -1, 0}, {5, 6, 0},          {-1, 0, 0},
                          {0, 1, 0},  {-32768, 32767, 0}, {3, -32768, 0}};
  for (const Choice& c : cases) EXPECT_EQ(binom(c.n, c.m), c.value) << c.n << " " << c.m;
}

TEST(Grampl, ValuesAtTheFivePoints) {
  // Rows are degrees 0 to 3 and columns the points 1 to 5. Degree 1 falls evenly from 1 to -1, so
  // its value at point 2 is 1 - 2/4 = 0.5.
  const double expected[4][5] = {
      {1, 1, 1, 1, 1}, {1, 0.5, 0, -0.5, -1}, {1, -0.5, -1, -0.5, 1}, {1, -2, 0, 2, -1}};
  for (int k = 0; k < 4; ++k) {
    for (int x = 1; x <= 5; ++x) {
      EXPECT_NEAR(grampl(5, k, x), expected[k][x - 1], 1e-15) << "P" << k << "(" << x << ")";
    }
  }
  // Not 0: the terms of the sum leave a residue.
  EXPECT_NE(grampl(5, 3, 3), 0.0);
}

// No tolerance is needed: every term after the leading 1 has the factor X-1, which is exactly 0
// here.
TEST(Grampl, EveryPolynomialIsExactlyOneAtTheFirstPoint) {
  for (int np = 1; np <= NMAX; ++np) {
    for (int k = 0; k < np; ++k) EXPECT_EQ(grampl(np, k, 1), 1.0) << "NP=" << np << " K=" << k;
  }
}

// The polynomials of one NP are orthogonal over the points, up to rounding.
TEST(Grampl, OrthogonalOverThePoints) {
  const int np = 12;
  for (int j = 0; j < np - 1; ++j) {
    // Only pairs of different degrees are summed, each once. A degree paired with itself would
    // give its squared norm, which is not 0.
    for (int k = 0; k < j; ++k) {
      long double dot = 0;
      for (int x = 1; x <= np; ++x) {
        dot += static_cast<long double>(grampl(np, j, x)) * grampl(np, k, x);
      }
      EXPECT_NEAR(static_cast<double>(dot), 0.0, 1e-9) << "P" << j << " P" << k;
    }
  }
}

// Five points carry degrees 0 to 4. Degree 5 would bring the falling divisor 4, 3, 2, 1 to 0 at
// its fifth step, so the range check has to come before the sum. It covers NP=0 and negative NP
// too.
TEST(Grampl, DegreeFromNpOnIsNeverAskedForAndGivesZero) {
  EXPECT_EQ(grampl(5, 5, 3), 0.0);
  EXPECT_EQ(grampl(5, 32767, 3), 0.0);
  EXPECT_EQ(grampl(0, 1, 3), 0.0);
  EXPECT_EQ(grampl(-32768, 1, 3), 0.0);
}

// Owns the three matrices that SMOOTH fills, so a test can inspect the work matrices as well as
// the result. The cases build a new one each time, which keeps leftovers of one call from hiding a
// cell that the next failed to write.
struct Smoothing {
  Matrix SMAT, WRK1, WRK2;

  std::int16_t smooth(int np, int ns) {
    const std::int16_t nmax = NMAX;
    const auto NP = static_cast<std::int16_t>(np);
    const auto NS = static_cast<std::int16_t>(ns);
    std::int16_t ierr = 99;
    SMOOTH(SMAT.data(), WRK1.data(), WRK2.data(), nmax, NP, NS, ierr);
    return ierr;
  }
};

// Every element outside the leading block is a cleared +0.
bool zero_outside(const Matrix& m, int rows, int columns) {
  for (int j = 1; j <= NMAX; ++j) {
    for (int i = 1; i <= NMAX; ++i) {
      // Compares bits because -0.0 == 0 is true, and a negative zero must not pass as a cleared
      // cell. With rows and columns both 0 the test covers the whole matrix.
      if ((i > rows || j > columns) && std::bit_cast<std::uint64_t>(at(m, i, j)) != 0) return false;
    }
  }
  return true;
}

TEST(Smooth, QuadraticFitOfFivePoints) {
  // The projection scaled by 35 to whole numbers. The corner is the sum of the inverse squared
  // norms, 1/5 + 1/2.5 + 1/3.5 = 31/35.
  const double times35[5][5] = {{31, 9, -3, -5, 3},
                                {9, 13, 12, 6, -5},
                                {-3, 12, 17, 12, -3},
                                {-5, 6, 12, 13, 9},
                                {3, -5, -3, 9, 31}};
  Smoothing s;
  ASSERT_EQ(s.smooth(5, 2), 0);
  for (int i = 1; i <= 5; ++i) {
    for (int j = 1; j <= 5; ++j) {
      EXPECT_NEAR(at(s.SMAT, i, j) * 35, times35[i - 1][j - 1], 1e-13)
          << "SMAT(" << i << "," << j << ")";
    }
  }
  // WRK2 holds the transpose of WRK1 divided by the squared norms, and every
  // Gram polynomial is 1 at the first point.
  const double norms[3] = {5, 2.5, 3.5};
  for (int j = 1; j <= 3; ++j) {
    EXPECT_EQ(at(s.WRK1, 1, j), 1.0);
    // WRK1 is 1 at the first point, so the first column of WRK2 is the bare inverse of each norm.
    EXPECT_NEAR(1 / at(s.WRK2, j, 1), norms[j - 1], 1e-14) << "Q" << j - 1;
    for (int i = 1; i <= 5; ++i) {
      EXPECT_NEAR(at(s.WRK2, j, i) * norms[j - 1], at(s.WRK1, i, j), 1e-15);
    }
  }
  EXPECT_TRUE(zero_outside(s.SMAT, 5, 5));
  EXPECT_TRUE(zero_outside(s.WRK1, 5, 3));
  EXPECT_TRUE(zero_outside(s.WRK2, 3, 5));
}

TEST(Smooth, NoSmoothingIsTheExactIdentity) {
  for (const int np : {1, 5, int{NMAX}}) {
    Smoothing s;
    ASSERT_EQ(s.smooth(np, 0), 0);
    for (int i = 1; i <= np; ++i) EXPECT_EQ(at(s.SMAT, i, i), 1.0);
    // With the checked ones erased, a single scan can demand +0 from every remaining cell, those
    // inside the NP block included.
    for (int i = 1; i <= np; ++i) at(s.SMAT, i, i) = 0.0;
    EXPECT_TRUE(zero_outside(s.SMAT, 0, 0)) << "NP=" << np;
    EXPECT_TRUE(zero_outside(s.WRK1, 0, 0)) << "NP=" << np;
    EXPECT_TRUE(zero_outside(s.WRK2, 0, 0)) << "NP=" << np;
  }
}

TEST(Smooth, ConstantFitIsOneOverNpEverywhere) {
  for (int np = 2; np <= NMAX; ++np) {
    Smoothing s;
    // NS = NP-1 leaves only the constant polynomial. Its squared norm is NP, so each element is
    // the single product 1 * (1/NP) and can be compared exactly.
    ASSERT_EQ(s.smooth(np, np - 1), 0);
    for (int i = 1; i <= np; ++i) {
      for (int j = 1; j <= np; ++j) ASSERT_EQ(at(s.SMAT, i, j), 1.0 / np) << "NP=" << np;
    }
    EXPECT_TRUE(zero_outside(s.SMAT, np, np));
  }
}

// The projection keeps every row summing to 1 and reproduces the points'
// own polynomial of the fitted degree.
TEST(Smooth, RowsSumToOneAndReproduceTheFittedDegree) {
  for (const int np : {6, 11, int{NMAX}}) {
    for (int ns = 1; ns < np; ++ns) {
      Smoothing s;
      ASSERT_EQ(s.smooth(np, ns), 0);
      // The highest degree still fitted: NP=6 with NS=1 leaves 4.
      const int degree = np - ns - 1;
      for (int i = 1; i <= np; ++i) {
        long double row = 0, fitted = 0;
        for (int j = 1; j <= np; ++j) {
          row += at(s.SMAT, i, j);
          // Dividing j by NP keeps the powers at most 1, so one absolute tolerance serves every
          // degree. The scaling only multiplies the monomial by a constant and does not affect
          // whether it is reproduced.
          fitted += at(s.SMAT, i, j) * std::pow(static_cast<long double>(j) / np, degree);
        }
        EXPECT_NEAR(static_cast<double>(row), 1.0, 1e-9) << np << " " << ns << " row " << i;
        EXPECT_NEAR(static_cast<double>(fitted), std::pow(static_cast<double>(i) / np, degree),
                    1e-7)
            << np << " " << ns << " row " << i;
      }
    }
  }
}

TEST(Smooth, RefusedRequestFailsAndLeavesTheMatrices) {
  // In turn: more points than the capacity, a negative NS, NS equal to NP so that no polynomial is
  // left, and no points at all, which fails the same NS < NP rule.
  const int requests[][2] = {{NMAX + 1, 0}, {5, -1}, {5, 5}, {0, 0}};
  for (const auto& r : requests) {
    Smoothing s;
    // Stands for the untouched state, which holds as long as every new Smoothing starts with
    // identical bits. A refusal must come before SMOOTH clears its matrices.
    const Smoothing before;
    EXPECT_EQ(s.smooth(r[0], r[1]), 1) << r[0] << " " << r[1];
    EXPECT_TRUE(s.SMAT.same_bits(before.SMAT) && s.WRK1.same_bits(before.WRK1) &&
                s.WRK2.same_bits(before.WRK2))
        << r[0] << " " << r[1];
  }
}

}  // namespace
}  // namespace talmo::engine::testing
