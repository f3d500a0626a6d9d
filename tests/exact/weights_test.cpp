// The weights of a spread of requests meet both conditions that make them
// the least-squares weights, exactly: every np up to 30 with every degree
// and every order at points inside, outside and between the samples, and a
// sample of larger np.
#include <gtest/gtest.h>

#include <vector>

#include "exact/checks.h"

namespace talmo::exact::testing {
namespace {

// Sample points, far points on both sides, the middle, fractions in between
// and beyond.
std::vector<mpq_class> points(int np) {
  return {1,
          np,
          fraction(np + 1, 2),
          0,
          -32768,
          32767,
          fraction(2 * np + 1, 3),
          fraction(-7, 3),
          fraction(1001, 2) + np};
}

class EveryRequest : public ::testing::TestWithParam<int> {};

TEST_P(EveryRequest, IsTheLeastSquaresOne) {
  const int np = GetParam();
  Tables tables;
  for (int degree = 0; degree < np; ++degree) {
    for (int nd = -1; nd <= np; ++nd) {
      for (const mpq_class& x : points(np)) {
        Request r;
        r.np = np;
        r.degree = degree;
        r.nd = nd;
        r.x = x;
        expect_least_squares(r, tables);
        if (::testing::Test::HasFatalFailure()) return;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Exact, EveryRequest, ::testing::Range(2, 31));

TEST(Exact, IntervalsAndSpacings) {
  Tables tables;
  const std::vector<Interval> intervals = {
      {1, 2, false},   {3, 1, false}, {mpq_class(1, 2), mpq_class(17, 3), true},
      {-40, 90, true}, {4, 4, false}, {mpq_class(5, 2), mpq_class(7, 2), true}};
  const std::vector<mpq_class> spacings = {1, mpq_class(1, 10), 3};
  for (const int np : {2, 3, 7, 12, 25}) {
    for (int degree = 0; degree < np; degree += 1 + np / 6) {
      for (const mpq_class& h : spacings) {
        for (const Interval& interval : intervals) {
          Request r;
          r.np = np;
          r.degree = degree;
          r.interval = interval;
          r.spacing = h;
          expect_least_squares(r, tables);
        }
        for (const int nd : {-1, 0, 1, 2, np}) {
          Request r;
          r.np = np;
          r.degree = degree;
          r.nd = nd;
          r.x = fraction(np, 3);
          r.spacing = h;
          expect_least_squares(r, tables);
        }
      }
    }
  }
}

struct Large {
  int np;
  std::vector<int> degrees;
};

class LargeRequest : public ::testing::TestWithParam<Large> {};

TEST_P(LargeRequest, IsTheLeastSquaresOne) {
  const Large& l = GetParam();
  Tables tables;
  for (const int degree : l.degrees) {
    for (const int nd : {-1, 0, 1, 3}) {
      for (const mpq_class& x :
           {mpq_class(1), fraction(l.np + 1, 2), mpq_class(-5000), fraction(3 * l.np + 1, 4)}) {
        Request r;
        r.np = l.np;
        r.degree = degree;
        r.nd = nd;
        r.x = x;
        expect_least_squares(r, tables);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Exact, LargeRequest,
                         ::testing::Values(Large{31, {0, 15, 30}}, Large{64, {2, 40, 63}},
                                           Large{101, {0, 4, 20, 100}}, Large{256, {3, 12}},
                                           Large{1001, {0, 2, 10}}));

}  // namespace
}  // namespace talmo::exact::testing
