// The weights of whole requests: the worked examples, the digits that only
// extended precision gives, and the requests the engine refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <vector>

#include "engine/workspace.h"

namespace talmo::engine::testing {
namespace {

// Runs the engine's STENCIL routine on ordinary and extreme requests and checks the status and the
// weights it leaves in S. Each test builds a GuardedWorkspace, whose arrays start out filled with
// a known pattern, calls stencil, which returns 0 for an answer and 1 for a refusal, and then
// reads S by its 1-based index or compares whole arrays. Tables of Example, Magnitude and Refusal
// feed the parameterized tests, and their stream operators name the request when a case fails.
struct Example {
  int np, ni, nd, ns;
  std::vector<double> weights;  // as printed, five decimals
  double sum;                   // the sum in exact terms

  friend std::ostream& operator<<(std::ostream& out, const Example& e) {
    return out << e.np << "," << e.ni << "," << e.nd << "," << e.ns;
  }
};

class WorkedExample : public ::testing::TestWithParam<Example> {};

TEST_P(WorkedExample, WeightsToFiveDecimalsAndTheirSum) {
  const Example& e = GetParam();
  GuardedWorkspace w;
  ASSERT_EQ(w.stencil(e.np, e.ni, e.nd, e.ns), 0);
  for (int i = 1; i <= e.np; ++i) {
    // Both sides are rounded to whole units of 1e-5 and compared as integers: 17/35 = 0.485714...
    // and the printed 0.48571 both become 48571, and 1 / 6.0 becomes 16667.
    EXPECT_EQ(fifth_decimals(w.S(i)), fifth_decimals(e.weights[i - 1])) << "S(" << i << ")";
  }
  EXPECT_NEAR(sums_of(w.S, e.np).sum, e.sum, 1e-11);
}

// The sum depends on ND: 1 for ND = 0 and 0 for ND above 0. For ND = -1 it is NI - 1 divided by
// the larger of 1 and NI - 1, so NI = 5 gives 1, NI = 0 gives -1, and NI = 1 gives 0, an empty
// integral.
INSTANTIATE_TEST_SUITE_P(
    Stencil, WorkedExample,
    ::testing::Values(
        Example{5, 3, 0, 2, {-0.08571, 0.34286, 0.48571, 0.34286, -0.08571}, 1},
        Example{5, 1, 0, 1, {0.98571, 0.05714, -0.08571, 0.05714, -0.01429}, 1},
        Example{7, 4, 0, 2, {0.02165, -0.12987, 0.32468, 0.56710, 0.32468, -0.12987, 0.02165}, 1},
        Example{5, 3, 1, 2, {-0.20000, -0.10000, 0.00000, 0.10000, 0.20000}, 0},
        Example{5, 3, 2, 1, {0.28571, -0.14286, -0.28571, -0.14286, 0.28571}, 0},
        Example{4, 5, 0, 0, {-1.00000, 4.00000, -6.00000, 4.00000}, 1},
        Example{5, 5, -1, 0, {0.07778, 0.35556, 0.13333, 0.35556, 0.07778}, 1},
        Example{3, 0, -1, 0, {-1.91667, 1.33333, -0.41667}, -1},
        Example{3, -1, -1, 0, {-6.33333, 6.66667, -2.33333}, -2},
        Example{3, 1, -1, 0, {0, 0, 0}, 0}, Example{5, 3, 0, 0, {0, 0, 1, 0, 0}, 1},
        Example{5, 3, 4, 0, {1, -4, 6, -4, 1}, 0}, Example{5, 3, 3, 2, {0, 0, 0, 0, 0}, 0},
        Example{6, 9, 0, 5, {1 / 6.0, 1 / 6.0, 1 / 6.0, 1 / 6.0, 1 / 6.0, 1 / 6.0}, 1},
        Example{6, 9, 2, 5, {0, 0, 0, 0, 0, 0}, 0}));

TEST(Stencil, ReportFiguresOfTheFirstExamples) {
  GuardedWorkspace w;
  w.stencil(5, 3, 0, 2);
  // The magnitude is the root of the sum of squares: here the root of 17/35, 0.69693. For the next
  // request it is the root of 1 + 16 + 36 + 16 = 69, or 8.3066.
  EXPECT_EQ(fifth_decimals(sums_of(w.S, 5).magnitude), 69693);
  w.stencil(4, 5, 0, 0);
  EXPECT_EQ(std::llround(sums_of(w.S, 4).magnitude * 1e4), 83066);
}

TEST(Stencil, WeightsAbovePointNpAreCleared) {
  GuardedWorkspace w;
  ASSERT_EQ(w.stencil(5, 3, 2, 0), 0);
  // No cell starts at zero, so a zero above NP = 5 can only have been written by the call.
  for (int i = 6; i <= NMAX; ++i) EXPECT_EQ(w.S(i), 0.0) << "S(" << i << ")";
}

TEST(Stencil, ResiduesAreOfTheOrderOfRounding) {
  GuardedWorkspace w;
  w.stencil(5, 3, 1, 2);
  // The exact weight is 0, but the engine's rounding residue must remain: a routine that snaps
  // tiny values to zero fails here.
  EXPECT_NE(w.S(3), 0.0);
  EXPECT_LT(std::fabs(w.S(3)), 1e-15);
  w.stencil(5, 3, 3, 2);
  for (int i = 1; i <= 5; ++i) EXPECT_LT(std::fabs(w.S(i)), 1e-15) << "S(" << i << ")";
}

// These digits come from the extended steps and the points where values are
// stored; plain double arithmetic gives -11.98110 instead of -0.87082.
TEST(Stencil, DigitsThatDependOnExtendedPrecision) {
  GuardedWorkspace w;
  ASSERT_EQ(w.stencil(20, 10, 0, 0), 0);
  // These are the engine's own digits, not the exact weights, which would be 0, 1 and 0 at samples
  // 9, 10 and 11. A more accurate routine would fail this test too.
  EXPECT_EQ(fifth_decimals(w.S(9)), -7);
  EXPECT_EQ(fifth_decimals(w.S(10)), 99997);
  EXPECT_EQ(fifth_decimals(w.S(11)), 6);
  EXPECT_EQ(fifth_decimals(sums_of(w.S, 20).sum), 99984);

  ASSERT_EQ(w.stencil(20, 30, 0, 19), 0);
  for (int i = 1; i <= 20; ++i) EXPECT_EQ(fifth_decimals(w.S(i)), -87082) << "S(" << i << ")";
}

struct Magnitude {
  int ni, ns, exponent;

  friend std::ostream& operator<<(std::ostream& out, const Magnitude& m) {
    return out << "NI=" << m.ni << " NS=" << m.ns;
  }
};

class FarOutside : public ::testing::TestWithParam<Magnitude> {};

TEST_P(FarOutside, LargestWeightHasTheOrderOfMagnitude) {
  const Magnitude& m = GetParam();
  GuardedWorkspace w;
  ASSERT_EQ(w.stencil(20, m.ni, 0, m.ns), 0);
  double largest = 0.0;
  for (int i = 1; i <= 20; ++i) largest = std::max(largest, std::fabs(w.S(i)));
  // The floor of the logarithm is the decimal exponent, so 28 accepts a largest weight from 1e28
  // up to, but not including, 1e29.
  EXPECT_EQ(static_cast<int>(std::floor(std::log10(largest))), m.exponent);
}

INSTANTIATE_TEST_SUITE_P(Stencil, FarOutside,
                         ::testing::Values(Magnitude{1000, 19, 28}, Magnitude{1000, 0, 44},
                                           Magnitude{-32768, 0, 73}));

TEST(Stencil, IntegralFromFarBelowDividesByOne) {
  GuardedWorkspace w;
  // NI - 1 is -32769 here, one below the 16-bit range, so the engine cannot form it in 16 bits
  // without overflow.
  ASSERT_EQ(w.stencil(3, -32768, -1, 0), 0);
  // The weights of the plain integral sum to NI - 1.
  EXPECT_NEAR(sums_of(w.S, 3).sum / -32769.0, 1.0, 1e-12);
}

struct Refusal {
  int np, nd, ns;

  friend std::ostream& operator<<(std::ostream& out, const Refusal& r) {
    return out << "NP=" << r.np << " ND=" << r.nd << " NS=" << r.ns;
  }
};

class RefusedRequest : public ::testing::TestWithParam<Refusal> {};

TEST_P(RefusedRequest, FailsAndLeavesEveryArrayAsItWas) {
  const Refusal& r = GetParam();
  GuardedWorkspace w;
  // The fill pattern is the same for each new workspace, so an untouched one serves as the picture
  // of w before the call. same_bits leaves out IERR, which the refusal does change.
  const GuardedWorkspace before;
  EXPECT_EQ(w.stencil(r.np, 3, r.nd, r.ns), 1);
  EXPECT_TRUE(w.same_bits(before));
}

INSTANTIATE_TEST_SUITE_P(Stencil, RefusedRequest,
                         ::testing::Values(Refusal{21, 0, 0}, Refusal{5, -2, 0}, Refusal{5, 0, -1},
                                           Refusal{5, 0, 5}, Refusal{0, 0, 0},
                                           Refusal{-32768, -32768, -32768},
                                           Refusal{32767, 32767, 32767}));

// ND above NP has no derivative left: the weights are zero.
TEST(Stencil, OrderAboveNpGivesZeroWeights) {
  for (const int nd : {5, 6, 20, 32767}) {
    // A new workspace for each order brings the pattern back, so zeros left by the previous pass
    // cannot satisfy the check.
    GuardedWorkspace w;
    ASSERT_EQ(w.stencil(5, 2, nd, 1), 0) << "ND=" << nd;
    for (int i = 1; i <= NMAX; ++i) EXPECT_EQ(w.S(i), 0.0) << "ND=" << nd << " S(" << i << ")";
  }
}

// Whatever the 16-bit arguments, the engine answers within its arrays.
TEST(Stencil, StaysInsideItsArraysForAnyArguments) {
  const int extremes[] = {-32768, -2, -1, 0, 1, 2, 19, 20, 21, 32767};
  GuardedWorkspace w;
  for (const int np : extremes) {
    for (const int nd : extremes) {
      for (const int ns : extremes) {
        for (const int ni : {-32768, 0, 32767}) {
          // NI has no part in the rule: any 16-bit value is accepted. NS must stay below NP, so NP
          // = 20 takes NS = 19 but not 20.
          const bool valid = np >= 1 && np <= NMAX && nd >= -1 && ns >= 0 && ns < np;
          ASSERT_EQ(w.stencil(np, ni, nd, ns), valid ? 0 : 1)
              << np << " " << ni << " " << nd << " " << ns;
          ASSERT_TRUE(w.guards_intact()) << np << " " << ni << " " << nd << " " << ns;
        }
      }
    }
  }
}

}  // namespace
}  // namespace talmo::engine::testing
