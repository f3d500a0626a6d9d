// Weights at any abscissae and with fit weights: against the weighted
// normal equations solved here in rationals, against the classical formulas
// of uneven grids, against the equally spaced engine on 1..np, and the
// requests that are refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "exact/checks.h"

namespace talmo::exact::testing {
namespace {

using Values = std::vector<mpq_class>;

// Reads exact rationals, so "0.1" is 1/10 and not the nearest double. Each text must be a valid
// number, because the result is dereferenced unchecked.
Values q(std::initializer_list<const char*> texts) {
  Values v;
  for (const char* t : texts) v.push_back(*parse_rational(t));
  return v;
}

// What the operation of r gives for x^m, in the abscissae's units.
mpq_class operation_of_power(const Request& r, const Values& t, int m) {
  // The return type is spelled out because GMP's operators yield expression objects that refer to
  // their operands, and the powers here are temporaries.
  auto integral = [m](const mpq_class& a, const mpq_class& b) -> mpq_class {
    return (power(b, m + 1) - power(a, m + 1)) / (m + 1);
  };
  // An interval takes precedence over nd and x. With b below a the integral changes sign, while
  // the mean does not.
  if (r.interval) {
    const mpq_class i = integral(r.interval->a, r.interval->b);
    return r.interval->mean ? mpq_class(i / (r.interval->b - r.interval->a)) : i;
  }
  // The integral starts at the first abscissa as listed, which need not be the smallest, and is
  // not divided by its length.
  if (r.nd == -1) return integral(t.front(), r.x);
  if (r.nd > m) return 0;
  mpq_class d = 1;
  // The product is m(m - 1)...(m - nd + 1): for m = 4 and nd = 2 it is 4 * 3 = 12, times x^2. For
  // nd = 0 it stays 1.
  for (int i = 0; i < r.nd; ++i) d *= m - i;
  return d * power(r.x, m - r.nd);
}

// w = C·A·(Aᵀ·C·A)⁻¹·ℓ with A(i, j) = t(i)^j and ℓ(j) the operation on x^j,
// by Gaussian elimination in rationals.
Values normal_equation_weights(const Request& r) {
  const Values& t = r.abscissae;
  const std::size_t n = t.size();
  const auto m = static_cast<std::size_t>(r.degree) + 1;
  // No fit weights means a weight of 1 for each sample.
  const Values c = r.fit_weights.empty() ? Values(n, mpq_class(1)) : r.fit_weights;
  // Each row holds the m coefficients of one normal equation, with its right-hand side in column
  // m.
  std::vector<Values> g(m, Values(m + 1));
  for (std::size_t j = 0; j < m; ++j) {
    for (std::size_t k = 0; k < m; ++k) {
      for (std::size_t i = 0; i < n; ++i)
        g[j][k] += c[i] * power(t[i], static_cast<int>(j + k));
    }
    g[j][m] = operation_of_power(r, t, static_cast<int>(j));
  }
  for (std::size_t col = 0; col < m; ++col) {
    // Rationals have no rounding error, so any nonzero pivot will do. One exists as long as the
    // abscissae are distinct, the fit weights positive and the degree below the number of points.
    std::size_t pivot = col;
    while (g[pivot][col] == 0) ++pivot;
    std::swap(g[pivot], g[col]);
    for (std::size_t row = 0; row < m; ++row) {
      if (row == col || g[row][col] == 0) continue;
      // The factor must be a copy: the first step of the loop below, k = col, turns g[row][col]
      // into zero.
      const mpq_class f = g[row][col] / g[col][col];
      for (std::size_t k = col; k <= m; ++k) g[row][k] -= f * g[col][k];
    }
  }
  Values w(n);
  for (std::size_t i = 0; i < n; ++i) {
    // Elimination cleared each column both above and below the diagonal, so unknown j is simply
    // g[j][m] / g[j][j], with no back substitution.
    for (std::size_t j = 0; j < m; ++j)
      w[i] += c[i] * power(t[i], static_cast<int>(j)) * g[j][m] / g[j][j];
  }
  return w;
}

// Uses EXPECT because ASSERT cannot return from a function with a result. After a refusal the
// caller gets an empty Weights, so its comparisons fail without reading an empty optional.
Weights weights_of(const Request& r) {
  const Result result = weights(r);
  EXPECT_TRUE(result.weights) << result.error;
  return result.weights.value_or(Weights{});
}

Request at_points(Values t, int degree, int nd, const char* x, Values c = {}) {
  Request r;
  // The size has to be read before t is moved from on the next line.
  r.np = static_cast<int>(t.size());
  r.abscissae = std::move(t);
  r.fit_weights = std::move(c);
  r.degree = degree;
  r.nd = nd;
  r.x = *parse_rational(x);
  return r;
}

struct PointSet {
  Values t;
  Values c;
};

TEST(Points, AreTheWeightedNormalEquationsSolution) {
  // The sets cover uneven gaps, very unequal fit weights, abscissae out of order with negative
  // ones among them, and tight clusters far apart.
  const std::vector<PointSet> sets = {
      {q({"0", "0.1", "0.3", "0.7", "1.5"}), {}},
      {q({"0", "0.1", "0.3", "0.7", "1.5"}), q({"1", "4", "1/9", "2", "100"})},
      {q({"3", "-1/3", "7", "2/7", "-5", "1/1000", "11"}), q({"1", "1", "3", "1", "1/2", "1", "5"})},
      {q({"1", "1.001", "1.002", "2", "40", "40.5"}), {}},
  };
  const std::vector<const char*> xs = {"0.5", "0", "-2", "13/7"};
  // The second interval runs backwards, from 2 to -1, and the third asks for the mean.
  const std::vector<Interval> intervals = {
      {0, mpq_class(3, 2), false}, {2, -1, false}, {mpq_class(1, 3), 5, true}};
  for (const PointSet& set : sets) {
    const int np = static_cast<int>(set.t.size());
    for (int degree = 0; degree < np; ++degree) {
      std::vector<Request> requests;
      // The order runs one past the degree, where the derivative of the fitted polynomial is zero
      // and so is each weight.
      for (int nd = -1; nd <= degree + 1; ++nd) {
        for (const char* x : xs) requests.push_back(at_points(set.t, degree, nd, x, set.c));
      }
      for (const Interval& interval : intervals) {
        requests.push_back(at_points(set.t, degree, 0, "0", set.c));
        requests.back().interval = interval;
      }
      for (const Request& r : requests) {
        SCOPED_TRACE(describe(r));
        const Weights w = weights_of(r);
        ASSERT_EQ(w.fractions, normal_equation_weights(r));
        // Starts from minus the true result and adds what the weights give for x^m, so zero means
        // exact for that power.
        auto error_for = [&](int m) {
          mpq_class error = -operation_of_power(r, set.t, m);
          for (std::size_t i = 0; i < set.t.size(); ++i) error += w.fractions[i] * power(set.t[i], m);
          return error;
        };
        // An empty integral, or the interpolating value at a sample.
        const bool every = !r.interval && ((r.nd == -1 && r.x == set.t.front()) ||
                                           (r.nd == 0 && degree == np - 1 &&
                                            std::count(set.t.begin(), set.t.end(), r.x) == 1));
        // An empty exact_degree means that the weights are exact for every polynomial; the
        // continue below keeps it from being dereferenced.
        ASSERT_EQ(!w.exact_degree, every);
        if (every) {
          EXPECT_EQ(w.leading_error, 0);
          continue;
        }
        // The degree is only a lower bound, since weights can be exact for higher powers as well.
        // The power just after exact_degree must then be the first to fail, and its error is
        // leading_error.
        EXPECT_GE(*w.exact_degree, std::max(degree, r.nd - 1));
        for (int m = 0; m <= *w.exact_degree; ++m) ASSERT_EQ(error_for(m), 0) << "x^" << m;
        EXPECT_EQ(w.leading_error, error_for(*w.exact_degree + 1));
        EXPECT_NE(w.leading_error, 0);
      }
    }
  }
}

// Points x0 - h1, x0, x0 + h2 and the interpolating parabola: the uneven
// grid's three-point first derivative, and Simpson's rule over [x0 - h1,
// x0 + h2]; the trapezoid of two points.
TEST(Points, GiveTheClassicalFormulasOfUnevenGrids) {
  const mpq_class h1(1, 10);
  const mpq_class h2(3, 10);
  const Values t = {mpq_class(2) - h1, 2, mpq_class(2) + h2};
  const mpq_class s = h1 + h2;
  // With h1 = 1/10, h2 = 3/10 and s = 2/5 the weights are -15/2, 20/3 and 5/6, which sum to 0 as
  // those of a derivative must.
  EXPECT_EQ(weights_of(at_points(t, 2, 1, "2")).fractions,
            (Values{-h2 / (h1 * s), (h2 - h1) / (h1 * h2), h1 / (h2 * s)}));

  // The weights come to -1/15, 16/45 and 1/9, whose sum is the length 2/5. The first is negative
  // because h2 is more than twice h1.
  Request simpson = at_points(t, 2, 0, "0");
  simpson.interval = Interval{t[0], t[2], false};
  EXPECT_EQ(weights_of(simpson).fractions,
            (Values{s / 6 * (2 - h2 / h1), s / 6 * (s * s / (h1 * h2)), s / 6 * (2 - h1 / h2)}));
  // 2.3 is the last abscissa, so the integral from the first one up to x covers the same interval
  // as the request above.
  Request integral = at_points(t, 2, -1, "2.3");
  EXPECT_EQ(weights_of(integral).fractions, weights_of(simpson).fractions);

  Request trapezoid = at_points(q({"0.25", "1.75"}), 1, 0, "0");
  trapezoid.interval = Interval{mpq_class(1, 4), mpq_class(7, 4), false};
  EXPECT_EQ(weights_of(trapezoid).fractions, (Values{mpq_class(3, 4), mpq_class(3, 4)}));
  // Simpson's rule is exact for cubics only when the points are even.
  EXPECT_EQ(weights_of(simpson).exact_degree, 2);
}

// Abscissae 1..np, or fit weights all 1, ask what the equally spaced engine
// answers, to the last figure; the interpolating value at a sample is exact
// for every polynomial.
TEST(Points, OnTheSampleNumbersAreTheEquallySpacedWeights) {
  for (const int np : {2, 5, 8}) {
    for (int degree = 0; degree < np; ++degree) {
      for (int nd = -1; nd <= degree + 1; ++nd) {
        for (const char* x : {"1", "3", "7/2", "-4"}) {
          Request even;
          even.np = np;
          even.degree = degree;
          even.nd = nd;
          even.x = *parse_rational(x);
          even.spacing = mpq_class(1, 3);
          // Fit weights may go with a spacing other than 1; only abscissae rule it out.
          Request ones = even;
          ones.fit_weights.assign(static_cast<std::size_t>(np), 1);
          SCOPED_TRACE(describe(even));
          const Weights a = weights_of(even);
          const Weights b = weights_of(ones);
          EXPECT_EQ(a.fractions, b.fractions);
          EXPECT_EQ(a.exact_degree, b.exact_degree);
          EXPECT_EQ(a.leading_error, b.leading_error);
          EXPECT_EQ(a.values, b.values);
          // Order -1 is left out because the two forms differ: on sample numbers the integral is
          // divided by the larger of 1 and x - 1, with abscissae it is not. At x = 3 they differ
          // by a factor of 2.
          if (nd != -1) {
            Request numbered = even;
            // Abscissae are accepted only with a spacing of 1, so both requests drop the 1/3.
            numbered.spacing = 1;
            for (int i = 1; i <= np; ++i) numbered.abscissae.emplace_back(i);
            Request plain = numbered;
            plain.abscissae.clear();
            EXPECT_EQ(weights_of(numbered).fractions, weights_of(plain).fractions);
            EXPECT_EQ(weights_of(numbered).exact_degree, weights_of(plain).exact_degree);
          }
        }
      }
    }
  }
}

TEST(Points, RefuseWhatDoesNotHoldTogether) {
  struct Case {
    Request request;
    std::string error;
    long index = 0;  // of the value the refusal names
  };
  const Values five = q({"0", "0.1", "0.3", "0.7", "1.5"});
  std::vector<Case> cases;
  cases.push_back({at_points(five, 2, 0, "1"), ""});
  // at_points takes np from the number of abscissae, so a mismatch has to be set afterwards.
  cases.back().request.np = 4;
  cases.back().error = "there must be NP = 4 abscissae, not 5";
  cases.push_back({at_points(five, 2, 0, "1", q({"1", "2"})), "there must be NP = 5 fit weights, not 2"});
  // 0.3 and 0.30 are the same rational. The refusal names both positions, and its index is the
  // later one, counted from 1.
  cases.push_back({at_points(q({"0", "0.3", "1", "0.30", "2"}), 2, 0, "1"),
                   "the abscissae t(2) and t(4) are equal: they must be distinct", 4});
  cases.push_back({at_points(five, 2, 0, "1", q({"1", "2", "0", "1", "1"})),
                   "the fit weight c(3) must be greater than 0", 3});
  cases.push_back({at_points(five, 2, 0, "1", q({"1", "2", "1", "-1/2", "1"})),
                   "the fit weight c(4) must be greater than 0", 4});
  cases.push_back({at_points(five, 2, 0, "1"),
                   "the spacing must be 1 with abscissae: they place the samples themselves"});
  cases.back().request.spacing = 2;
  cases.push_back({at_points(five, 5, 0, "1"), "the degree must be from 0 to NP - 1 = 4, not 5"});
  Values huge = five;
  // 2 to the power max_bits(3) has one bit more than max_bits(3), so this numerator is just over
  // the limit. The denominator 3 leaves the fraction in lowest terms.
  huge[2] = mpq_class(mpz_class(1) << max_bits(3), 3);
  cases.push_back({at_points(huge, 2, 0, "1"),
                   "t(3) is too long for degree 2: its numerator and denominator must have at most " +
                       std::to_string(max_bits(3)) + " bits",
                   3});
  Values undefined = five;
  // The zero is written straight into the denominator, since reducing such a fraction would make
  // GMP raise a division by zero.
  mpz_set_ui(undefined[1].get_den_mpz_t(), 0);
  cases.push_back({at_points(undefined, 2, 0, "1"), "t(2) has a zero denominator", 2});
  // As fit weights these values also begin with a 0, which is refused too. The expected text names
  // c(2), so denominators must be checked before signs.
  cases.push_back({at_points(five, 2, 0, "1", undefined), "c(2) has a zero denominator", 2});
  for (const Case& c : cases) {
    const Result result = weights(c.request);
    EXPECT_EQ(result.error, c.error);
    EXPECT_EQ(result.weights.has_value(), c.error.empty());
    // refusal must point to the same value as the message from weights; an index of 0 means that
    // no single value is to blame.
    if (const std::optional<Refusal> why = refusal(c.request)) {
      EXPECT_EQ(why->index, c.index);
    }
  }
}

}  // namespace
}  // namespace talmo::exact::testing
