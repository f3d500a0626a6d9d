// The doubles of doubles() are those of the exact weights, rounded once,
// times the scale: at every sample of small windows for every degree and
// order, and at the samples of larger ones, where the Christoffel–Darboux
// formula takes over from the Gram sums; elsewhere by the Gram sums.
#include <gtest/gtest.h>

#include <vector>

#include "talmo/exact.hpp"

namespace talmo::exact {
namespace {

std::vector<double> rounded(const Request& r, const mpq_class& scale) {
  Tables own;
  Unreduced w = *unreduced(r, own).weights;
  for (mpz_class& n : w.numerators) n *= scale.get_num();
  return to_doubles(w.numerators, w.denominator * scale.get_den());
}

void expect_rounded(const Request& r, const mpq_class& scale, Tables& tables) {
  const DoublesResult got = doubles(r, scale, tables);
  ASSERT_TRUE(got.weights) << got.error;
  EXPECT_EQ(*got.weights, rounded(r, scale))
      << "np " << r.np << ", degree " << r.degree << ", nd " << r.nd << ", x " << r.x.get_str()
      << ", spacing " << r.spacing.get_str() << ", scale " << scale.get_str();
}

Request request(int np, int degree, int nd, const mpq_class& x, const mpq_class& spacing = 1) {
  Request r;
  r.np = np;
  r.degree = degree;
  r.nd = nd;
  r.x = x;
  r.spacing = spacing;
  return r;
}

TEST(ExactDoubles, AtEverySampleOfSmallWindows) {
  Tables tables;
  for (int np = 2; np <= 12; ++np) {
    for (int degree = 0; degree < np; ++degree) {
      for (int nd = 0; nd <= degree + 1; ++nd) {
        for (int x = 1; x <= np; ++x) {
          expect_rounded(request(np, degree, nd, x), 1, tables);
          if (::testing::Test::HasFailure()) return;
        }
      }
    }
  }
}

TEST(ExactDoubles, AtTheSamplesOfLargerWindowsWithSpacingsAndScales) {
  struct Case {
    int np;
    int degree;
    int nd;
    mpq_class spacing;
    mpq_class scale;
  };
  const Case cases[] = {
      {101, 20, 0, 1, 1},
      {101, 100, 0, 1, 1},  // through every sample: the sample itself
      {101, 100, 1, 1, 1},  // weights of a 1-norm near 10^28
      {64, 30, 3, mpq_class(1, 3), mpq_class(1, 1024)},
      {201, 7, 2, mpq_class(7, 5), mpq_class(4096)},
      {1001, 3, 1, 1, 1},
      {2001, 2, 0, 1, 1},
      {10001, 3, 2, 1, 1},
  };
  Tables tables;
  for (const Case& c : cases) {
    for (const int x : {1, 2, c.np / 3, (c.np + 1) / 2, c.np - 1, c.np}) {
      expect_rounded(request(c.np, c.degree, c.nd, x, c.spacing), c.scale, tables);
    }
  }
}

TEST(ExactDoubles, BetweenTheSamplesAndForIntegrals) {
  Tables tables;
  expect_rounded(request(10, 3, 0, mpq_class(11, 2)), 1, tables);
  expect_rounded(request(10, 3, 1, 0), 1, tables);
  expect_rounded(request(10, 3, 1, 11), mpq_class(1, 8), tables);
  expect_rounded(request(10, 3, -1, 7), 2, tables);
  Request mean = request(10, 3, 0, 1);
  mean.interval = Interval{2, mpq_class(9, 2), true};
  expect_rounded(mean, 1, tables);
}

// Tables made ahead and copied, as a filter's threads take them, give the
// same doubles; so do their copies assigned, and ahead of an NP or a degree
// beyond the engine's, nothing is made.
TEST(ExactDoubles, PreparedTablesCopiedGiveTheSameDoubles) {
  Tables prepared;
  prepare_doubles(prepared, 301, 40);
  prepare_doubles(prepared, MAX_POINTS + 1, 3);
  prepare_doubles(prepared, 10001, 266);
  Tables copy = prepared;
  Tables assigned;
  assigned = copy;
  for (const int x : {1, 77, 151, 300}) {
    for (Tables* t : {&copy, &assigned}) {
      expect_rounded(request(301, 40, 0, x), 1, *t);
      expect_rounded(request(301, 40, 2, x), 1, *t);
    }
  }
}

TEST(ExactDoubles, RefusesAsWeightsDoes) {
  Tables tables;
  const DoublesResult got = doubles(request(5, 5, 0, 1), 1, tables);
  EXPECT_FALSE(got.weights);
  EXPECT_EQ(got.error, "the degree must be from 0 to NP - 1 = 4, not 5");
}

}  // namespace
}  // namespace talmo::exact
