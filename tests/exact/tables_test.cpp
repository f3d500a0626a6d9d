// Weights as the classic tables print them, over one common denominator:
// smoothing and derivative weights of least-squares polynomials, the
// Newton-Cotes rules as means over the points, and the dialogue's examples.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "exact/checks.h"
#include "gram.h"

namespace talmo::exact::testing {
namespace {

// Compares the weights computed for a request with printed tables, and checks how spacing,
// intervals, kept tables and limits affect them. Each test fills a Request and passes it to
// weights(), whose Result holds either the weights or an error sentence, so the tests look at
// which one is there before reading on. Samples sit at 1 to np, and x is given on the same scale.
// Refused requests also go through refusal(), which must tell the same story in structured form.
struct Published {
  const char* what;
  int np, degree, nd;
  mpq_class x;
  // One for each sample in order, from point 1 to point np: at x = 1 with five points, 69/70 falls
  // on the first.
  std::vector<long> numerators;
  long denominator;
  // Highest degree of polynomial the weights reproduce, which can exceed the fitted degree.
  // Centred quadratic smoothing is exact to 3, since symmetric weights cancel the odd cubic term;
  // the centred quadratic slope stays at 2, because there the cubic term does not cancel.
  int exact_degree;

  // Lets googletest name the failing case instead of printing its raw bytes.
  friend std::ostream& operator<<(std::ostream& out, const Published& p) { return out << p.what; }
};

class PublishedWeights : public ::testing::TestWithParam<Published> {};

TEST_P(PublishedWeights, AreTheNumeratorsOverTheDenominator) {
  const Published& p = GetParam();
  Request r;
  r.np = p.np;
  r.degree = p.degree;
  r.nd = p.nd;
  r.x = p.x;
  const Result result = weights(r);
  // Must stop the test here, as the next line dereferences the optional.
  ASSERT_TRUE(result.weights) << result.error;
  const Weights& w = *result.weights;
  std::vector<long> numerators;
  for (const mpz_class& n : w.numerators) numerators.push_back(n.get_si());
  // Compares integers, not quotients, so the reduced form is tested too: -6 over 70 would fail
  // where -3 over 35 is expected.
  EXPECT_EQ(numerators, p.numerators);
  EXPECT_EQ(w.denominator, p.denominator);
  EXPECT_EQ(w.exact_degree, p.exact_degree);
  expect_least_squares(r, w);
}

// With nd = -1, Simpson's weights sum to (1 + 4 + 1)/6 = 1, a mean, where the plain integral from
// 1 to 3 would sum to 2. From 1 down to 0 the sum is (-23 + 16 - 5)/12 = -1, negative because the
// direction is reversed. The two plain means agree at x = 20 and x = 30, since a fitted constant
// has the same value everywhere.
INSTANTIATE_TEST_SUITE_P(
    Exact, PublishedWeights,
    ::testing::Values(
        Published{"smoothing, quadratic, 5 points", 5, 2, 0, 3, {-3, 12, 17, 12, -3}, 35, 3},
        Published{"smoothing, quadratic, 7 points", 7, 2, 0, 4, {-2, 3, 6, 7, 6, 3, -2}, 21, 3},
        Published{"smoothing, quadratic, 9 points",
                  9,
                  2,
                  0,
                  5,
                  {-21, 14, 39, 54, 59, 54, 39, 14, -21},
                  231,
                  3},
        Published{"smoothing, cubic, 11 points",
                  11,
                  3,
                  0,
                  6,
                  {-36, 9, 44, 69, 84, 89, 84, 69, 44, 9, -36},
                  429,
                  3},
        Published{
            "smoothing, quartic, 7 points", 7, 4, 0, 4, {5, -30, 75, 131, 75, -30, 5}, 231, 5},
        Published{"smoothing, quartic, 9 points",
                  9,
                  4,
                  0,
                  5,
                  {15, -55, 30, 135, 179, 135, 30, -55, 15},
                  429,
                  5},
        Published{"smoothing, cubic, first of 5 points", 5, 3, 0, 1, {69, 4, -6, 4, -1}, 70, 3},
        Published{"first derivative, quadratic, 5 points", 5, 2, 1, 3, {-2, -1, 0, 1, 2}, 10, 2},
        Published{
            "first derivative, quadratic, 7 points", 7, 2, 1, 4, {-3, -2, -1, 0, 1, 2, 3}, 28, 2},
        Published{"first derivative, cubic, 5 points", 5, 3, 1, 3, {1, -8, 0, 8, -1}, 12, 4},
        Published{"first derivative, cubic, 7 points",
                  7,
                  3,
                  1,
                  4,
                  {22, -67, -58, 0, 58, 67, -22},
                  252,
                  4},
        Published{"second derivative, quadratic, 5 points", 5, 2, 2, 3, {2, -1, -2, -1, 2}, 7, 3},
        Published{
            "second derivative, quadratic, 7 points", 7, 2, 2, 4, {5, 0, -3, -4, -3, 0, 5}, 42, 3},
        Published{"third derivative, cubic, 5 points", 5, 3, 3, 3, {-1, 2, 0, -2, 1}, 2, 4},
        Published{"trapezoidal rule", 2, 1, -1, 2, {1, 1}, 2, 1},
        Published{"Simpson's rule", 3, 2, -1, 3, {1, 4, 1}, 6, 3},
        Published{"Simpson's 3/8 rule", 4, 3, -1, 4, {1, 3, 3, 1}, 8, 3},
        Published{"Boole's rule", 5, 4, -1, 5, {7, 32, 12, 32, 7}, 90, 5},
        Published{"six-point Newton-Cotes rule", 6, 5, -1, 6, {19, 75, 50, 50, 75, 19}, 288, 5},
        Published{
            "seven-point Newton-Cotes rule", 7, 6, -1, 7, {41, 216, 27, 272, 27, 216, 41}, 840, 7},
        Published{"cubic extrapolation one step on", 4, 3, 0, 5, {-1, 4, -6, 4}, 1, 3},
        Published{"integral from 1 down to 0", 3, 2, -1, 0, {-23, 16, -5}, 12, 2},
        Published{"a plain mean of 20 points", 20, 0, 0, 20, std::vector<long>(20, 1), 20, 0},
        Published{"a plain mean of 20 points, far out", 20, 0, 0, 30, std::vector<long>(20, 1), 20,
                  0}));

TEST(Exact, SpacingScalesDerivativesAndIntegrals) {
  Request r;
  r.np = 5;
  r.degree = 3;
  r.nd = 1;
  r.x = 3;
  r.spacing = mpq_class(1, 10);
  Result result = weights(r);
  ASSERT_TRUE(result.weights);
  // A first derivative is divided by the spacing: 1/12 over 0.1 is 10/12, and -8/12 becomes
  // -80/12.
  EXPECT_EQ(result.weights->fractions[0], fraction(10, 12));
  EXPECT_EQ(result.weights->fractions[1], fraction(-80, 12));
  // X^5 at X = 0.3 with h = 0.1: the error for h = 1 times h^(4 + 1 - 1).
  EXPECT_EQ(result.weights->leading_error, mpq_class(-4) * mpq_class(1, 10000));

  // The request is reused, so x is still 3, now the last of three points.
  r.nd = -1;
  r.degree = 2;
  r.np = 3;
  r.spacing = 2;
  result = weights(r);
  ASSERT_TRUE(result.weights);
  // Simpson's 1/6, 4/6, 1/6 times the spacing 2.
  EXPECT_EQ(result.weights->fractions,
            (std::vector<mpq_class>{mpq_class(1, 3), mpq_class(4, 3), mpq_class(1, 3)}));

  r.interval = Interval{1, 3, true};  // a mean stays as it is
  result = weights(r);
  ASSERT_TRUE(result.weights);
  // Spacing multiplies both the integral and the length it is divided by, so it cancels and the
  // weights are again 1, 4, 1 over 6.
  EXPECT_EQ(result.weights->numerators, (std::vector<mpz_class>{1, 4, 1}));
  EXPECT_EQ(result.weights->denominator, 6);
}

TEST(Exact, IntervalGivesThePlainIntegral) {
  Request r;
  r.np = 3;
  r.degree = 2;
  r.interval = Interval{1, 3, false};
  Result result = weights(r);
  ASSERT_TRUE(result.weights);
  EXPECT_EQ(result.weights->numerators, (std::vector<mpz_class>{1, 4, 1}));
  // The sum is 6/3 = 2, the length of the interval from 1 to 3; as a mean the same numerators
  // stand over 6.
  EXPECT_EQ(result.weights->denominator, 3);

  // Swapping the ends changes the sign of both the integral and the length, which leaves their
  // quotient alone.
  r.interval = Interval{3, 1, true};  // backwards, as a mean: the same as forwards
  result = weights(r);
  ASSERT_TRUE(result.weights);
  EXPECT_EQ(result.weights->numerators, (std::vector<mpz_class>{1, 4, 1}));
  EXPECT_EQ(result.weights->denominator, 6);
}

TEST(Exact, ExactForEveryPolynomialOnlyWhenNothingIsLeftOver) {
  struct Case {
    int np, degree, nd;
    mpq_class x;
    bool every;
  };
  // A full-degree fit at sample 2 returns that sample, so it is right for every polynomial. At 5/2
  // it is not: (X-1)(X-2)(X-3)(X-4)(X-5) is zero at all the samples but not there. With nd = -1
  // and x = 1 the integral is empty, and its value 0 is right at any degree.
  for (const Case& c : {Case{5, 4, 0, 2, true}, Case{5, 4, 0, mpq_class(5, 2), false},
                        Case{5, 3, 0, 2, false}, Case{5, 4, 1, 2, false}, Case{5, 4, -1, 1, true},
                        Case{5, 2, -1, 1, true}, Case{5, 4, -1, 2, false}}) {
    Request r;
    r.np = c.np;
    r.degree = c.degree;
    r.nd = c.nd;
    r.x = c.x;
    const Result result = weights(r);
    ASSERT_TRUE(result.weights);
    // An empty exact_degree means that no polynomial is missed.
    EXPECT_EQ(!result.weights->exact_degree, c.every) << describe(r);
  }
}

TEST(Exact, OrderAboveTheDegreeGivesZerosAndMinusItsFactorial) {
  Request r;
  r.np = 5;
  r.degree = 2;
  // The limit is 1000, far above degree 2, so this derivative of the fit is zero everywhere.
  r.nd = MAX_ORDER;
  r.x = 3;
  const Result result = weights(r);
  ASSERT_TRUE(result.weights) << result.error;
  for (const mpz_class& n : result.weights->numerators) EXPECT_EQ(n, 0);
  // Zero weights are right up to degree 999, whose 1000th derivative vanishes; X^1000 is the first
  // power they miss.
  EXPECT_EQ(result.weights->exact_degree, MAX_ORDER - 1);
  mpz_class factorial;
  mpz_fac_ui(factorial.get_mpz_t(), MAX_ORDER);
  // The error is the estimate less the true value: 0 - 1000!.
  EXPECT_EQ(result.weights->leading_error, -factorial);
}

// Kept tables, tables that must give way to others, and rows computed on
// the way give the same weights as a fresh start.
TEST(Exact, KeptTablesChangeNothing) {
  Tables kept;
  Tables short_of_memory;
  // A limit this small forces tables out between requests, while kept runs with its default limit.
  TablesAccess::impl(short_of_memory).max_bytes = 4096;
  // 40 and 7 come back after other sizes, so a request can meet tables that were kept as well as
  // ones that were dropped.
  for (const int np : {40, 7, 40, 120, 7}) {
    // Runs from a middle degree to the highest and then down to 1, so a low degree is also asked
    // for after a higher one at the same np.
    for (const int degree : {np / 3, np - 1, 1}) {
      Request r;
      r.np = np;
      r.degree = degree;
      r.nd = 1;
      r.x = mpq_class(np, 3);
      // Takes no Tables argument and serves as the reference for both sets.
      const Result fresh = weights(r);
      ASSERT_TRUE(fresh.weights);
      for (Tables* t : {&kept, &short_of_memory}) {
        const Result again = weights(r, *t);
        ASSERT_TRUE(again.weights);
        EXPECT_EQ(again.weights->numerators, fresh.weights->numerators) << describe(r);
        EXPECT_EQ(again.weights->denominator, fresh.weights->denominator) << describe(r);
      }
    }
  }
  // Shows that the limit really took effect; otherwise the comparisons above would say nothing
  // about dropped tables.
  EXPECT_EQ(TablesAccess::impl(short_of_memory).grids.size(), 1U);  // the others gave way
}

using Value = Refusal::Value;
using Bound = Refusal::Bound;

// A refused request: the sentence, and the value and bound it names.
struct Refused {
  Request request;
  std::string error;
  Value value;
  Bound bound;
  // Both stay 0 for bounds that carry no numbers: positive, nonempty and defined.
  long lowest = 0;
  long highest = 0;
};

Request make(int np, int degree, int nd, mpq_class x = 1, mpq_class spacing = 1) {
  Request r;
  r.np = np;
  r.degree = degree;
  r.nd = nd;
  r.x = std::move(x);
  r.spacing = std::move(spacing);
  return r;
}

Request over(int np, const mpq_class& a, const mpq_class& b, bool mean) {
  // -5 is below the lowest order allowed, so a check of nd would show up as a refusal about ND.
  Request r = make(np, 1, -5);  // nd is not looked at
  r.interval = Interval{a, b, mean};
  return r;
}

TEST(Exact, RefusedRequestsSayWhichValueAndWhy) {
  // Too long for degree 2, for an integral of degree 1, and for ND = 1.
  const mpq_class too_long_x = mpq_class(mpz_class(1) << max_bits(3), 3);
  // 2^k has k + 1 bits, one more than allowed, and dividing by 3 keeps the fraction in lowest
  // terms, so nothing cancels to shorten it.
  const mpq_class too_long_interval = mpq_class(mpz_class(1) << max_bits(2), 3);
  const mpq_class too_long_h = mpq_class(mpz_class(1) << max_bits(1), 3);
  mpq_class over_zero(1);
  mpz_set_ui(over_zero.get_den_mpz_t(), 0);
  // The limits are 131072 bits shared out and rounded down: over 3 for x at degree 2 gives 43690,
  // over 2 for an interval at degree 1 gives 65536, and over 1 for the spacing at ND = 1 leaves
  // all of it.
  const std::string x_limit = "its numerator and denominator must have at most 43690 bits";
  const std::string interval_limit = "its numerator and denominator must have at most 65536 bits";
  const std::string h_limit = "its numerator and denominator must have at most 131072 bits";
  // Limits are tried from both sides where they have two, and 1 / too_long_x puts the excess
  // length in the denominator instead of the numerator.
  const Refused cases[] = {
      {make(1, 0, 0), "NP must be from 2 to 10001, not 1", Value::np, Bound::range, 2, 10001},
      {make(10002, 0, 0), "NP must be from 2 to 10001, not 10002", Value::np, Bound::range, 2,
       10001},
      {make(-32768, 0, 0), "NP must be from 2 to 10001, not -32768", Value::np, Bound::range, 2,
       10001},
      {make(10001, 266, 0),
       "the degree must be from 0 to 265 at NP = 10001, not 266: a higher one takes more work "
       "than a request may take",
       Value::degree, Bound::range, 0, 265},
      {make(2001, 700, 0),
       "the degree must be from 0 to 673 at NP = 2001, not 700: a higher one takes more work "
       "than a request may take",
       Value::degree, Bound::range, 0, 673},
      {make(5, 5, 0), "the degree must be from 0 to NP - 1 = 4, not 5", Value::degree,
       Bound::range, 0, 4},
      {make(5, -1, 0), "the degree must be from 0 to NP - 1 = 4, not -1", Value::degree,
       Bound::range, 0, 4},
      {make(5, 2, -2), "ND must be -1 or more, not -2", Value::nd, Bound::range, -1, 1000},
      {make(5, 2, 32767), "ND must be at most 1000, not 32767", Value::nd, Bound::range, -1, 1000},
      {make(5, 2, 0, 1, 0), "the spacing must be greater than 0", Value::spacing, Bound::positive},
      {make(5, 2, 0, 1, mpq_class(-1, 2)), "the spacing must be greater than 0", Value::spacing,
       Bound::positive},
      {make(5, 2, 0, too_long_x), "x is too long for degree 2: " + x_limit, Value::x,
       Bound::length, 0, 43690},
      {make(5, 2, 0, 1 / too_long_x), "x is too long for degree 2: " + x_limit, Value::x,
       Bound::length, 0, 43690},
      {make(5, 2, 1, 1, too_long_h), "the spacing is too long for ND = 1: " + h_limit,
       Value::spacing, Bound::length, 0, 131072},
      {over(5, too_long_interval, 1, false),
       "the interval's start is too long for degree 1: " + interval_limit, Value::start,
       Bound::length, 0, 65536},
      {over(5, 1, too_long_interval, false),
       "the interval's end is too long for degree 1: " + interval_limit, Value::end, Bound::length,
       0, 65536},
      {over(5, 2, 2, true), "the interval of a mean must not be empty", Value::mean,
       Bound::nonempty},
      // Told before anything else: GMP cannot bring them to lowest terms.
      {make(0, 0, 0, over_zero), "x has a zero denominator", Value::x, Bound::defined},
      {make(5, 2, 0, 1, over_zero), "the spacing has a zero denominator", Value::spacing,
       Bound::defined},
      {over(5, over_zero, 1, false), "the interval's start has a zero denominator", Value::start,
       Bound::defined},
      {over(5, 1, over_zero, false), "the interval's end has a zero denominator", Value::end,
       Bound::defined},
  };
  for (const Refused& c : cases) {
    const Result result = weights(c.request);
    EXPECT_FALSE(result.weights) << c.error;
    EXPECT_EQ(result.error, c.error);
    // Asks again without computing weights; the sentence must match the error above, and value,
    // bound and limits must name the same cause.
    const std::optional<Refusal> why = refusal(c.request);
    ASSERT_TRUE(why) << c.error;
    EXPECT_EQ(why->sentence, c.error);
    EXPECT_EQ(why->value, c.value) << c.error;
    EXPECT_EQ(why->bound, c.bound) << c.error;
    EXPECT_EQ(why->lowest, c.lowest) << c.error;
    EXPECT_EQ(why->highest, c.highest) << c.error;
  }
  // The longest numbers that are not too long, and what that is at the
  // highest degree and order.
  const mpq_class longest((mpz_class(1) << max_bits(3)) - 1, (mpz_class(1) << max_bits(3)) - 3);
  // Numerator and denominator both have exactly 43690 bits. They are odd and differ by 2, so they
  // share no factor and the fraction cannot shrink.
  EXPECT_TRUE(weights(make(5, 2, 0, longest, longest)).weights);
  EXPECT_FALSE(refusal(make(5, 2, 0, longest, longest)));
  int highest = 0;
  // The highest degree does not simply grow with np: it is 4 at 5 points, 673 at 2001 and 265 at
  // 10001. Hence the whole range is searched for the peak.
  for (int np = MIN_POINTS; np <= MAX_POINTS; ++np) highest = std::max(highest, max_degree(np));
  EXPECT_EQ(highest, MAX_ORDER);
  // 131072 / 1001 is 130.9, rounded down to 130; with 1000 on the next line it is 131.07, giving
  // 131.
  EXPECT_EQ(max_bits(highest + 1), 130);
  EXPECT_EQ(max_bits(MAX_ORDER), 131);
}

}  // namespace
}  // namespace talmo::exact::testing
