// The Lagrange basis of the nodes 1..NP and the derivative of a polynomial.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <vector>

#include "engine/workspace.h"

namespace talmo::engine::testing {
namespace {

// Runs LAGBAS on a matrix of capacity NMAX and returns its error flag. The vector needs 2*NMAX
// cells because LAGBAS builds each basis polynomial in two work rows of up to NP coefficients.
std::int16_t lagbas(Matrix& lmat, Guarded<2 * NMAX>& wvec, int np) {
  const std::int16_t nmax = NMAX;
  const auto NP = static_cast<std::int16_t>(np);
  // Starts at 99, neither 0 nor 1, so a call that left IERR unset would fail the success checks
  // and the refusal check alike.
  std::int16_t ierr = 99;
  LAGBAS(lmat.data(), wvec.data(), nmax, NP, ierr);
  return ierr;
}

// One expected basis: rows[i-1][k-1] is the coefficient of x^(k-1) in the polynomial that is 1 at
// node i. For NP=2 the first row {2, -1} is 2 - x, which gives 1 at x=1 and 0 at x=2.
struct BasisRows {
  int np;
  std::vector<std::vector<double>> rows;

  // GoogleTest prints a failing parameter through this operator, so the report names NP.
  friend std::ostream& operator<<(std::ostream& out, const BasisRows& b) {
    return out << "NP=" << b.np;
  }
};

class LagrangeBasis : public ::testing::TestWithParam<BasisRows> {};

// Halves come out exact; thirds and sixths within an ulp or two.
TEST_P(LagrangeBasis, RowsHoldTheCoefficients) {
  const BasisRows& b = GetParam();
  Matrix lmat;
  Guarded<2 * NMAX> wvec;
  ASSERT_EQ(lagbas(lmat, wvec, b.np), 0);
  for (int i = 1; i <= b.np; ++i) {
    for (int k = 1; k <= b.np; ++k) {
      const double expected = b.rows[i - 1][k - 1];
      // Twice the value is whole just for multiples of one half: -2.5 gives -5 and is compared
      // exactly, while 1/6 gives 0.333... and gets the relative tolerance. Zero counts as whole,
      // so the tolerance is never 0.
      if (expected * 2 == std::round(expected * 2)) {
        EXPECT_EQ(at(lmat, i, k), expected) << "LMAT(" << i << "," << k << ")";
      } else {
        EXPECT_NEAR(at(lmat, i, k), expected, 1e-15 * std::fabs(expected))
            << "LMAT(" << i << "," << k << ")";
      }
    }
  }
  EXPECT_TRUE(lmat.guards_intact());
  EXPECT_TRUE(wvec.guards_intact());
}

// The rows can be worked out by hand: for NP=3 the first is (x-2)(x-3) / ((1-2)(1-3)) = (x^2 - 5x
// + 6) / 2, hence 3, -2.5, 0.5.
INSTANTIATE_TEST_SUITE_P(Lagbas, LagrangeBasis,
                         ::testing::Values(BasisRows{1, {{1}}}, BasisRows{2, {{2, -1}, {-1, 1}}},
                                           BasisRows{3,
                                                     {{3, -2.5, 0.5}, {-3, 4, -1}, {1, -1.5, 0.5}}},
                                           BasisRows{4,
                                                     {{4, -13 / 3.0, 1.5, -1 / 6.0},
                                                      {-6, 9.5, -4, 0.5},
                                                      {4, -7, 3.5, -0.5},
                                                      {-1, 11 / 6.0, -1, 1 / 6.0}}}));

// Row I at node J is 1 for J = I and 0 otherwise, up to rounding that grows
// with NP.
TEST(Lagbas, EachRowIsOneAtItsNodeAndZeroAtTheOthers) {
  for (int np = 1; np <= 12; ++np) {
    Matrix lmat;
    Guarded<2 * NMAX> wvec;
    ASSERT_EQ(lagbas(lmat, wvec, np), 0);
    for (int i = 1; i <= np; ++i) {
      for (int node = 1; node <= np; ++node) {
        long double value = 0;
        // Horner's scheme from the highest power down. Row 1 of NP=2 at node 2 goes 0, then -1,
        // then -1*2 + 2 = 0. Summing in long double keeps the check's own rounding from adding to
        // the error being measured.
        for (int k = np; k >= 1; --k) value = value * node + at(lmat, i, k);
        EXPECT_NEAR(static_cast<double>(value), i == node ? 1.0 : 0.0, 1e-7)
            << "NP=" << np << " row " << i << " at " << node;
      }
    }
  }
}

TEST(Lagbas, LargestCoefficientForTwentyPoints) {
  Matrix lmat;
  Guarded<2 * NMAX> wvec;
  ASSERT_EQ(lagbas(lmat, wvec, 20), 0);
  // The coefficient of x^2 in row 10. The tolerance of 1000 pins its sign and size to about a
  // tenth of a percent, not its digits.
  EXPECT_NEAR(at(lmat, 10, 3), -9.84e5, 0.01e5);
}

TEST(Lagbas, TooManyPointsFailsAndWritesNothing) {
  Matrix lmat;
  Guarded<2 * NMAX> wvec;
  EXPECT_EQ(lagbas(lmat, wvec, NMAX + 1), 1);
  // Comparing with a newly built object works only as long as default construction fills each one
  // with the same bits.
  EXPECT_TRUE(lmat.same_bits(Matrix()));
  EXPECT_TRUE(wvec.same_bits(Guarded<2 * NMAX>()));
}

// Differentiates c in place. The capacity handed over is NMAX, so c must hold NMAX elements:
// POLDER clears the tail up to there and not just up to NP.
void polder(Vector& c, int nd, int np) {
  const std::int16_t nmax = NMAX;
  const auto ND = static_cast<std::int16_t>(nd);
  const auto NP = static_cast<std::int16_t>(np);
  POLDER(c.data(), nmax, ND, NP);
}

// The ND-th derivative of 1 + x + ... + x^(NP-1), lowest power first. For ND=2 and NP=4 that is 2
// + 6x, hence {2, 6}.
struct Derivative {
  int nd, np;
  std::vector<double> coefficients;  // then zeros up to NMAX

  friend std::ostream& operator<<(std::ostream& out, const Derivative& d) {
    return out << "ND=" << d.nd << " NP=" << d.np;
  }
};

class PolynomialDerivative : public ::testing::TestWithParam<Derivative> {};

TEST_P(PolynomialDerivative, ShiftsTheCoefficientsAndClearsTheTail) {
  const Derivative& d = GetParam();
  Vector c;
  // Ones go beyond NP as well, so a tail cell that POLDER failed to clear shows up as 1 where 0 is
  // expected.
  for (int k = 1; k <= NMAX; ++k) c(k) = 1.0;
  polder(c, d.nd, d.np);
  for (int k = 1; k <= NMAX; ++k) {
    const std::size_t index = static_cast<std::size_t>(k - 1);
    const double expected = index < d.coefficients.size() ? d.coefficients[index] : 0.0;
    EXPECT_EQ(c(k), expected) << "ND=" << d.nd << " CVEC(" << k << ")";
  }
  EXPECT_TRUE(c.guards_intact());
}

// Orders from NP upwards must give the zero polynomial, however large ND is. The last case turns
// x^19 into 19!, which a double holds exactly, so even that one is compared without a tolerance.
INSTANTIATE_TEST_SUITE_P(Polder, PolynomialDerivative,
                         ::testing::Values(Derivative{1, 4, {1, 2, 3}}, Derivative{2, 4, {2, 6}},
                                           Derivative{3, 4, {6}}, Derivative{4, 4, {}},
                                           Derivative{1, 1, {}}, Derivative{5, 4, {}},
                                           Derivative{32767, 4, {}}, Derivative{1, 0, {}},
                                           Derivative{19, 20, {121645100408832000.0}}));

// Order 0 returns before the clearing step. Elements 5 to NMAX keep their contents here, whereas
// ND=1 with the same NP would zero everything from element 4 on.
TEST(Polder, OrderZeroLeavesEvenTheTail) {
  Vector c;
  const Vector before;
  polder(c, 0, 4);
  EXPECT_TRUE(c.same_bits(before));
}

TEST(Polder, ArgumentsNeverPassedLeaveTheVector) {
  for (const int nd : {-1, -32768}) {
    Vector c;
    polder(c, nd, 4);
    EXPECT_TRUE(c.same_bits(Vector())) << "ND=" << nd;
  }
  // An NP above the capacity has to be turned down before the first write, since the shift would
  // otherwise run past the NMAX elements.
  for (const int np : {NMAX + 1, 32767}) {
    Vector c;
    polder(c, 1, np);
    EXPECT_TRUE(c.same_bits(Vector())) << "NP=" << np;
  }
}

}  // namespace
}  // namespace talmo::engine::testing
