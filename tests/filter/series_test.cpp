// Series in memory through the public interface: polynomials come back
// exactly, the edges fill in as documented, strides, and the designs that
// are refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "exact_sum.h"
#include "filter/weights_held.h"
#include "orthonormal.h"
#include "plan.h"
#include "talmo/exact.hpp"
#include "talmo/filter.hpp"
#include "workers.h"

namespace talmo::filter {
namespace {

Design design(int np, int degree, int nd = 0, double spacing = 1,
              talmo_edges edges = TALMO_EDGES_FIT, double cval = 0, double position = 0,
              talmo_method method = TALMO_METHOD_AUTO) {
  return {np, degree, nd, spacing, position, edges, cval, method};
}

std::vector<double> filtered(const Design& d, const std::vector<double>& x) {
  const Filter filter(d);
  std::vector<double> y(x.size());
  filter.apply(x.data(), x.size(), 1, y.data(), 1);
  return y;
}

using Function = std::function<double(double)>;

// The samples f(X) at X = h·(X0 + i), and what the filter must give at each:
// the derivative asked for, or for an integral the antiderivative, less its
// value at the first sample.
struct Polynomial {
  const char* what;
  Design d;
  Function f;
  Function expected;
};

constexpr double X0 = -5.25;
constexpr std::size_t N = 15;

TEST(Series, PolynomialsUpToTheDegreeExactlyAtEveryPointIncludingTheEdges) {
  const auto quadratic = [](double x) { return 3 - 2 * x + 0.5 * x * x; };
  const auto cubic = [](double x) { return x * x * x - 4 * x; };
  const Polynomial cases[] = {
      {"quadratic, odd window", design(5, 2), quadratic, quadratic},
      {"quadratic, even window", design(6, 2), quadratic, quadratic},
      {"quadratic, window of the whole series", design(N, 2), quadratic, quadratic},
      {"derivative of a cubic", design(7, 3, 1, 0.25), cubic,
       [](double x) { return 3 * x * x - 4; }},
      {"second derivative of a cubic, even window", design(8, 3, 2, 0.25), cubic,
       [](double x) { return 6 * x; }},
      {"derivative at a spacing far below the exact engine's bounds", design(5, 1, 1, 1e-200),
       [](double x) { return 3 * x; }, [](double) { return 3.0; }},
      {"integral of a cubic", design(5, 3, -1, 0.5),
       [](double x) { return 1 + x - 2 * x * x + x * x * x / 3; },
       [](double x) { return x + x * x / 2 - 2 * x * x * x / 3 + x * x * x * x / 12; }},
      {"integral of a quadratic, even window", design(6, 2, -1, 0.5), quadratic,
       [](double x) { return 3 * x - x * x + x * x * x / 6; }},
  };
  for (const Polynomial& c : cases) {
    std::vector<double> x(N);
    std::vector<double> expected(N);
    for (std::size_t i = 0; i < N; ++i) {
      const double at = c.d.spacing * (X0 + static_cast<double>(i));
      x[i] = c.f(at);
      expected[i] = c.expected(at);
    }
    if (c.d.nd == -1) {
      for (std::size_t i = N; i-- > 0;) expected[i] -= expected[0];
    }
    const std::vector<double> y = filtered(c.d, x);
    double scale = 1;
    for (const double e : expected) scale = std::max(scale, std::abs(e));
    for (std::size_t i = 0; i < N; ++i)
      EXPECT_NEAR(y[i], expected[i], 1e-13 * scale) << c.what << ", sample " << i;
  }
}

// Where weights from floating-point least squares fall apart (their sum
// about 1e-25 instead of 1 for this window), the exact ones still give back
// a polynomial of the degree, T20 over [-1, 1] here, at every sample.
TEST(Series, AWideWindowOfHighDegree) {
  const std::size_t n = 301;
  std::vector<double> x(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double t = -1 + 2 * static_cast<double>(i) / static_cast<double>(n - 1);
    double before = 1;
    double now = t;
    for (int k = 1; k < 20; ++k) {
      const double next = 2 * t * now - before;
      before = now;
      now = next;
    }
    x[i] = now;
  }
  const std::vector<double> y = filtered(design(101, 20), x);
  for (std::size_t i = 0; i < n; ++i) EXPECT_NEAR(y[i], x[i], 1e-13) << i;
}

// An integral of a constant is exact whatever fills in beyond the ends,
// as long as the filling is that constant too.
TEST(Series, IntegralOfAConstantInEveryEdgeMode) {
  for (const talmo_edges edges : {TALMO_EDGES_FIT, TALMO_EDGES_MIRROR, TALMO_EDGES_NEAREST,
                                  TALMO_EDGES_WRAP, TALMO_EDGES_CONSTANT}) {
    const std::vector<double> y =
        filtered(design(5, 2, -1, 0.5, edges, 2), std::vector<double>(12, 2.0));
    for (std::size_t i = 0; i < y.size(); ++i)
      EXPECT_NEAR(y[i], static_cast<double>(i), 1e-14) << edges << " " << i;
  }
}

// A four-sample mean (weights 1/4, sums exact) shows where each mode's
// samples come from, and that an even window holds one more sample after
// its output than before it.
TEST(Series, EdgeModesFillInAsDocumented) {
  const std::vector<double> x = {1, 2, 4, 8, 16};
  struct Case {
    talmo_edges edges;
    std::vector<double> expected;
  };
  const Case cases[] = {
      {TALMO_EDGES_FIT, {15 / 4., 15 / 4., 30 / 4., 30 / 4., 30 / 4.}},
      {TALMO_EDGES_MIRROR, {9 / 4., 15 / 4., 30 / 4., 36 / 4., 36 / 4.}},   // 2 | 1 2 4 8 16 | 8 4
      {TALMO_EDGES_NEAREST, {8 / 4., 15 / 4., 30 / 4., 44 / 4., 56 / 4.}},  // 1 | ... | 16 16
      {TALMO_EDGES_WRAP, {23 / 4., 15 / 4., 30 / 4., 29 / 4., 27 / 4.}},    // 16 | ... | 1 2
      {TALMO_EDGES_CONSTANT, {107 / 4., 15 / 4., 30 / 4., 128 / 4., 224 / 4.}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(filtered(design(4, 0, 0, 1, c.edges, 100), x), c.expected) << c.edges;
}

// With the position half-way between an even window's middle samples, the
// interior outputs are taken there and the edges at their own samples.
TEST(Series, PositionBetweenTheMiddleSamples) {
  std::vector<double> x(10);
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = 2.0 * static_cast<double>(i) + 1;
  const std::vector<double> y = filtered(design(4, 1, 0, 1, TALMO_EDGES_FIT, 0, 2.5), x);
  for (std::size_t i = 0; i < y.size(); ++i) {
    const bool edge = i < 2 || i >= y.size() - 2;
    EXPECT_NEAR(y[i], x[i] + (edge ? 0 : 1), 1e-13) << i;
  }
}

// Every stride gives the very doubles of the contiguous series.
TEST(Series, StridesGiveTheSameOutputs) {
  const std::size_t n = 3000;  // more than one chunk
  std::vector<double> x(n);
  for (std::size_t i = 0; i < n; ++i)
    x[i] = std::sin(0.01 * static_cast<double>(i)) + 1e-3 * static_cast<double>(i % 7);
  std::vector<double> interleaved(2 * n);
  for (std::size_t i = 0; i < n; ++i) interleaved[2 * i] = x[i];
  for (const talmo_edges edges : {TALMO_EDGES_FIT, TALMO_EDGES_MIRROR, TALMO_EDGES_CONSTANT}) {
    for (const int nd : {0, -1}) {
      const Design d = design(9, 3, nd, 1, edges, 0.5);
      const std::vector<double> expected = filtered(d, x);
      std::vector<double> reversed(n);
      Filter(d).apply(interleaved.data(), n, 2, reversed.data() + n - 1, -1);
      std::reverse(reversed.begin(), reversed.end());
      EXPECT_EQ(reversed, expected) << edges << " " << nd;
    }
  }
}

TEST(Series, AFitNeedsAWholeWindow) {
  const std::vector<double> x(4, 1.0);
  std::vector<double> y(4);
  EXPECT_THROW(Filter(design(5, 2)).apply(x.data(), 4, 1, y.data(), 1), std::length_error);
  EXPECT_NO_THROW(
      Filter(design(5, 2, 0, 1, TALMO_EDGES_MIRROR)).apply(x.data(), 4, 1, y.data(), 1));
}

// Every output of windows of high degree, at every place in the window,
// against its exact value: the exact weights times the samples, rounded
// once. Where the weights' 1-norm is above 1024 the output is that value to
// the bit; elsewhere within the bound of a double sum of np terms.
TEST(Series, HighDegreeWindowsAgainstTheExactSumAtEveryOutput) {
  struct Case {
    int np;
    int degree;
    int nd;
  };
  const Case cases[] = {{21, 20, 0}, {31, 25, 3}, {41, 12, 2}, {51, 50, 1}, {101, 100, 1}};
  exact::Tables tables;
  for (const Case& c : cases) {
    const std::size_t np = static_cast<std::size_t>(c.np);
    const std::size_t n = np + 12;
    std::vector<double> x(n);
    for (std::size_t i = 0; i < n; ++i) x[i] = 100 * std::sin(static_cast<double>(i)) + i * 0.25;
    const std::vector<double> y = filtered(design(c.np, c.degree, c.nd), x);
    const std::size_t left = (np - 1) / 2;
    for (std::size_t s = 0; s < n; ++s) {
      // The window of output s and the output's place in it.
      std::size_t start = s - left;
      if (s < left) start = 0;
      if (s + (np - left) > n) start = n - np;
      exact::Request r;
      r.np = c.np;
      r.degree = c.degree;
      r.nd = c.nd;
      r.x = static_cast<long>(s - start + 1);
      const exact::Result w = exact::weights(r, tables);
      ASSERT_TRUE(w.weights) << w.error;
      mpq_class sum;
      double norm = 0;
      double bound = 0;
      for (std::size_t k = 0; k < np; ++k) {
        sum += w.weights->fractions[k] * mpq_class(x[start + k]);
        norm += std::fabs(w.weights->values[k]);
        bound += std::fabs(w.weights->values[k] * x[start + k]);
      }
      const double expected = exact::to_double(sum);
      const std::string where = std::to_string(c.np) + " " + std::to_string(c.degree) + " " +
                                std::to_string(c.nd) + " at " + std::to_string(s);
      if (norm > 1024) {
        EXPECT_EQ(y[s], expected) << where;
      } else {
        EXPECT_NEAR(y[s], expected, static_cast<double>(np) * 0x1p-52 * bound) << where;
      }
    }
  }
}

// Above NP 1001 the fitted edges of a value are the fit of the window
// projected on an orthonormal basis, without rows: against the exact sum at
// the edge samples, within NP · 2^-52 · the sum of |weight · sample| (what
// the manual promises).
TEST(Series, WideFittedEdgesWithoutRowsAgainstTheExactSum) {
  struct Case {
    int np;
    int degree;
  };
  const Case cases[] = {{1003, 2}, {2001, 0}, {2001, 3}, {2001, 60}, {10001, 3}};
  exact::Tables tables;
  for (const Case& c : cases) {
    const auto np = static_cast<std::size_t>(c.np);
    const std::size_t n = np + 7;
    std::vector<double> x(n);
    for (std::size_t i = 0; i < n; ++i) {
      x[i] = 1e3 * std::sin(static_cast<double>(i) / 50) + std::cos(static_cast<double>(i));
    }
    const std::vector<double> y = filtered(design(c.np, c.degree), x);
    const std::size_t left = (np - 1) / 2;
    // Places in the first window (1 on) and in the last (np on back).
    for (const std::size_t q : {std::size_t{1}, std::size_t{2}, std::size_t{17}, left}) {
      for (const bool last : {false, true}) {
        const std::size_t place = last ? np + 1 - q : q;
        const std::size_t start = last ? n - np : 0;
        exact::Request r;
        r.np = c.np;
        r.degree = c.degree;
        r.x = static_cast<long>(place);
        const exact::Result w = exact::weights(r, tables);
        ASSERT_TRUE(w.weights) << w.error;
        mpq_class sum;
        double bound = 0;
        for (std::size_t k = 0; k < np; ++k) {
          sum += w.weights->fractions[k] * mpq_class(x[start + k]);
          bound += std::fabs(w.weights->values[k] * x[start + k]);
        }
        const std::size_t s = start + place - 1;
        EXPECT_NEAR(y[s], exact::to_double(sum), static_cast<double>(np) * 0x1p-52 * bound)
            << c.np << " " << c.degree << " at " << s;
      }
    }
  }
}

// Above NP 1001 the fitted edges of a derivative and of the running integral
// are taken from the projected fit too, up to degree² =
// SQUARED_DEGREE_PER_POINT · NP: each edge output of the first and the
// last window (a derivative at its sample, or a step of the integral over
// the spacing up to it) against the exact sum of its exact row, within
// NP · 2^-52 · the sum of |weight · sample|.
TEST(Series, WideFittedEdgesOfDerivativesAndIntegralsAgainstTheExactSum) {
  struct Case {
    int np;
    int degree;
    int nd;
    bool rows;  // whether the edges keep their rows
  };
  const Case cases[] = {{1002, 141, 1, false},  {1002, 142, 1, true},  {1201, 0, -1, false},
                        {1201, 2, 1, false},    {1201, 50, 2, false},  {2001, 3, 1, false},
                        {2001, 3, -1, false},   {2001, 50, -1, false}, {2001, 200, 1, false},
                        {10001, 3, 1, false},   {10001, 3, 2, false},  {10001, 3, -1, false},
                        {10001, 50, -1, false}, {10001, 265, 1, false}};
  const mpq_class spacing(1, 4);
  exact::Tables tables;
  for (const Case& c : cases) {
    const std::string what =
        std::to_string(c.np) + " " + std::to_string(c.degree) + " " + std::to_string(c.nd);
    Request request;
    request.np = c.np;
    request.degree = c.degree;
    request.nd = c.nd;
    request.spacing = spacing;
    const Planned planned = make_plan(request);
    ASSERT_TRUE(planned.plan) << planned.error;
    const Plan& plan = *planned.plan;
    EXPECT_EQ(plan.basis.empty(), c.rows) << what;
    const auto np = static_cast<std::size_t>(c.np);
    std::vector<double> x(np);
    for (std::size_t i = 0; i < np; ++i) {
      x[i] = 1e3 * std::sin(static_cast<double>(i) / 50) + std::cos(static_cast<double>(i));
    }
    const std::vector<double> head = edge_outputs(plan, false, x.data());
    const std::vector<double> tail = edge_outputs(plan, true, x.data());
    // A tail's row is the head's mirrored: reversed, and for a derivative of
    // odd order negated.
    const double mirrored = c.nd > 0 && c.nd % 2 != 0 ? -1 : 1;
    const std::size_t left = (np - 1) / 2;
    // The q-th output from either end, at its sample (1 on) or for a step
    // of the integral over the spacing up to it.
    for (const std::size_t q : {std::size_t{1}, std::size_t{2}, std::size_t{17}, left - 1}) {
      exact::Request r;
      r.np = c.np;
      r.degree = c.degree;
      r.nd = c.nd;
      r.spacing = spacing;
      const auto place = static_cast<long>(q + plan.first());
      if (c.nd == -1) {
        r.interval = exact::Interval{place - 1, place};
      } else {
        r.x = place;
      }
      const exact::Result w = exact::weights(r, tables);
      ASSERT_TRUE(w.weights) << w.error;
      for (const bool last : {false, true}) {
        mpq_class sum;
        double bound = 0;
        for (std::size_t k = 0; k < np; ++k) {
          const double sample = last ? mirrored * x[np - 1 - k] : x[k];
          sum += w.weights->fractions[k] * mpq_class(sample);
          bound += std::fabs(w.weights->values[k] * sample);
        }
        EXPECT_NEAR(last ? tail[tail.size() - q] : head[q - 1], exact::to_double(sum),
                    static_cast<double>(np) * 0x1p-52 * bound)
            << what << (last ? " the last " : " the first ") << q;
      }
    }
  }
}

// What the projected derivatives and integrals rest on: up to degree² =
// SQUARED_DEGREE_PER_POINT · NP the polynomials' Chebyshev coefficients'
// magnitudes summed stay within 1024 times their largest value at the
// samples (their rounding counts that much more), at any NP.
TEST(Series, WithinTheirDegreesThePolynomialsSwingLittleBeyondTheSamples) {
  for (const int np : {1002, 2001, 5001}) {
    const auto degree = static_cast<int>(std::sqrt(SQUARED_DEGREE_PER_POINT * np));
    std::vector<Chebyshev> chebyshev;
    const std::vector<Column> basis = orthonormal(np, degree, &chebyshev);
    for (std::size_t k = 0; k < basis.size(); ++k) {
      double bound = 0;
      for (const double c : chebyshev[k]) bound += std::fabs(c);
      double top = 0;
      for (const double v : basis[k]) top = std::max(top, std::fabs(v));
      EXPECT_LE(bound, 1024 * top) << "NP " << np << " degree " << degree << ": q_" << k;
    }
  }
}

TEST(Series, RefusedDesignsSayWhy) {
  struct Case {
    Design d;
    const char* message;
  };
  const Case cases[] = {
      {design(1, 0), "NP must be from 2 to 10001, not 1"},
      {design(5, 5), "the degree must be from 0 to NP - 1 = 4, not 5"},
      {design(5, 2, -2), "ND must be -1 or more, not -2"},
      {design(5, 2, 0, 0), "the spacing must be greater than 0"},
      {design(5, 2, 0, NAN), "the spacing must be greater than 0"},
      {design(5, 2, 0, 1, TALMO_EDGES_FIT, 0, 5.5),
       "the position must be from 1 to NP = 5, not 5.5"},
      {design(6, 2, -1, 1, TALMO_EDGES_FIT, 0, 3.5),
       "the position of an integral must be a whole number, not 3.5"},
      {design(5, 2, 0, 1, static_cast<talmo_edges>(5)),
       "the edges must be fit, mirror, nearest, wrap or constant"},
      // The ends of an int, which no check may overflow on.
      {design(INT_MAX, 2), "NP must be from 2 to 10001, not 2147483647"},
      {design(INT_MIN, 2), "NP must be from 2 to 10001, not -2147483648"},
      {design(5, INT_MAX), "the degree must be from 0 to NP - 1 = 4, not 2147483647"},
      {design(5, INT_MIN), "the degree must be from 0 to NP - 1 = 4, not -2147483648"},
      {design(5, 2, INT_MAX), "ND must be at most 1000, not 2147483647"},
      {design(5, 2, INT_MIN), "ND must be -1 or more, not -2147483648"},
      {design(5, 2, INT_MIN, 0.5), "ND must be -1 or more, not -2147483648"},
  };
  for (const Case& c : cases) {
    char message[100] = "unchanged";
    EXPECT_EQ(talmo_filter_new(&c.d, message, sizeof message), nullptr);
    EXPECT_STREQ(message, c.message);
  }
  char cut[8];
  const Design d = design(1, 0);
  EXPECT_EQ(talmo_filter_new(&d, cut, sizeof cut), nullptr);
  EXPECT_STREQ(cut, "NP must");
}

// A design beyond the cost budget comes back at once, without its weights:
// the edge rows of a high-degree derivative, which need their exact forms.
// A value's at any degree take their doubles alone.
TEST(Series, ADesignBeyondTheCostBudgetIsRefused) {
  char message[300] = "unchanged";
  const Design d = design(1001, 900, 1);
  EXPECT_EQ(talmo_filter_new(&d, message, sizeof message), nullptr);
  EXPECT_STREQ(message,
               "NP 1001 with degree 900 needs 501 rows of weights, about 228 s of exact "
               "arithmetic on one core, more than the 10 s a filter may take: a lower degree, "
               "or edges other than fit, take less");
}

// Where the budget draws its line: a first derivative's edge rows, which
// may need their exact forms, up to degree 183 at NP 1001; a value's at any
// degree, through every sample too.
TEST(Series, TheCostBudgetDrawsItsLine) {
  struct Case {
    Design d;
    bool made;
  };
  const Case cases[] = {
      {design(1001, 183, 1), true},
      {design(1001, 184, 1), false},
      {design(1001, 1000, 0), true},
      {design(2001, 20, 0), true},
  };
  for (const Case& c : cases) {
    char message[300] = "";
    talmo_filter* filter = talmo_filter_new(&c.d, message, sizeof message);
    EXPECT_EQ(filter != nullptr, c.made) << c.d.np << " " << c.d.degree << ": " << message;
    if (!c.made) {
      EXPECT_NE(std::string(message).find("a filter may take"), std::string::npos);
    }
    talmo_filter_free(filter);
  }
}

// The fitted edges of a window of high degree: every row of a projection,
// so that a polynomial of that degree comes back as it is, to the rounding
// of a sum of 1-norm at most sqrt(NP).
TEST(Series, FittedEdgesOfAHighDegreeKeepItsPolynomials) {
  const Filter filter(design(1001, 900));
  const std::size_t n = 1500;
  std::vector<double> x(n);
  std::vector<double> y(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / static_cast<double>(n) - 0.5;
    x[i] = std::cos(40 * t) + t * t * t;  // far within degree 900 over any window
  }
  filter.apply(x.data(), n, 1, y.data(), 1);
  for (std::size_t i = 0; i < n; ++i) EXPECT_NEAR(y[i], x[i], 1e-12) << i;
}

// What a C caller may pass: a null design or filter, and in the edges and the
// method any int at all, which is read as an int and never loaded as the enum.
TEST(Series, TheCInterfaceChecksEveryArgument) {
  char message[100] = "unchanged";
  EXPECT_EQ(talmo_filter_new(nullptr, message, sizeof message), nullptr);
  EXPECT_STREQ(message, "the design must not be NULL");
  for (const int edges : {-1, 5, 8, INT_MAX, INT_MIN}) {
    Design d = design(5, 2);
    std::memcpy(&d.edges, &edges, sizeof edges);
    EXPECT_EQ(talmo_filter_new(&d, message, sizeof message), nullptr) << edges;
    EXPECT_STREQ(message, "the edges must be fit, mirror, nearest, wrap or constant");
    d = design(5, 2);
    std::memcpy(&d.method, &edges, sizeof edges);
    EXPECT_EQ(talmo_filter_new(&d, message, sizeof message), nullptr) << edges;
    EXPECT_STREQ(message, "the method must be auto, direct or fft");
  }
  const Design d = design(5, 2);
  talmo_filter* filter = talmo_filter_new(&d, message, sizeof message);
  ASSERT_NE(filter, nullptr);
  std::vector<double> x(8, 1.0);
  std::vector<double> y(8);
  EXPECT_EQ(talmo_filter_apply(nullptr, x.data(), 8, 1, y.data(), 1), TALMO_FILTER_NULL);
  EXPECT_EQ(talmo_filter_apply(filter, nullptr, 8, 1, y.data(), 1), TALMO_FILTER_NULL);
  EXPECT_EQ(talmo_filter_apply(filter, x.data(), 8, 1, nullptr, 1), TALMO_FILTER_NULL);
  // No samples, nothing to read or write: a fit asks for a whole window all the same.
  EXPECT_EQ(talmo_filter_apply(filter, nullptr, 0, 1, nullptr, 1), TALMO_FILTER_TOO_SHORT);
  talmo_filter_free(filter);
  talmo_filter_free(nullptr);

  Filter kept(d);
  const Filter moved(std::move(kept));
  EXPECT_THROW(kept.apply(x.data(), 8, 1, y.data(), 1),
               std::logic_error);  // NOLINT(bugprone-use-after-move)
  EXPECT_THROW(moved.apply(nullptr, 8, 1, y.data(), 1), std::invalid_argument);
  EXPECT_NO_THROW(moved.apply(x.data(), 8, 1, y.data(), 1));
}

// A long series shared out between threads gives the bits of one thread,
// by the direct kernel and by the FFT, strided, and as a running sum.
TEST(Series, AnyNumberOfThreadsGivesTheBitsOfOne) {
  struct Case {
    const char* what;
    Design d;
    std::ptrdiff_t stride;
  };
  const Case cases[] = {
      {"direct, fitted edges", design(21, 3), 1},
      {"FFT, mirrored edges", design(201, 4, 0, 1, TALMO_EDGES_MIRROR, 0, 0, TALMO_METHOD_FFT), 1},
      {"running integral, wrapped, strided", design(9, 2, -1, 0.5, TALMO_EDGES_WRAP), 3},
  };
  const std::size_t n = 1'000'003;  // some parts of a thread's least and a remainder
  for (const Case& c : cases) {
    const auto s = static_cast<std::size_t>(c.stride);
    std::vector<double> x(n * s);
    for (std::size_t i = 0; i < x.size(); ++i)
      x[i] =
          std::sin(0.001 * static_cast<double>(i)) + 0.3 * std::cos(2.1 * static_cast<double>(i));
    const Filter filter(c.d);
    std::vector<double> one(n * s);
    filter.apply(x.data(), n, c.stride, one.data(), c.stride, 1);
    for (const int threads : {2, 3, 16}) {
      std::vector<double> many(n * s);
      filter.apply(x.data(), n, c.stride, many.data(), c.stride, threads);
      EXPECT_TRUE(std::memcmp(one.data(), many.data(), one.size() * sizeof(double)) == 0)
          << c.what << ", " << threads << " threads";
    }
  }
}

// Pieces of a long series, each told where it lies and holding the reach
// either side (wrapped round where the edges wrap), give the whole series'
// bits: the FFT's blocks fall where they fall in the whole.
TEST(Series, APieceToldWhereItLiesGivesTheWholeSeriesBits) {
  struct Case {
    const char* what;
    Design d;
  };
  const Case cases[] = {
      {"FFT, fitted edges", design(101, 3, 0, 1, TALMO_EDGES_FIT, 0, 0, TALMO_METHOD_FFT)},
      {"FFT, mirrored edges, a derivative",
       design(201, 4, 1, 1, TALMO_EDGES_MIRROR, 0, 0, TALMO_METHOD_FFT)},
      {"FFT, wrapped", design(150, 2, 0, 1, TALMO_EDGES_WRAP, 0, 0, TALMO_METHOD_FFT)},
      {"direct, constant", design(21, 3, 0, 1, TALMO_EDGES_CONSTANT, 0.5, 0, TALMO_METHOD_DIRECT)},
  };
  const std::size_t n = 100'003;
  const std::size_t piece = 300;
  // Pieces a prime apart fall across every block's ends, and the series' ends.
  std::vector<std::size_t> starts;
  for (std::size_t a = 0; a + piece < n; a += 7919) starts.push_back(a);
  starts.push_back(n - piece);
  std::vector<double> x(n);
  for (std::size_t i = 0; i < n; ++i)
    x[i] = std::sin(0.001 * static_cast<double>(i)) + 0.3 * std::cos(2.1 * static_cast<double>(i));
  for (const Case& c : cases) {
    const Filter filter(c.d);
    const std::vector<double> whole = filtered(c.d, x);
    const auto reach = static_cast<std::ptrdiff_t>(filter.reach());
    const bool wrap = c.d.edges == TALMO_EDGES_WRAP;
    const auto length = static_cast<std::ptrdiff_t>(n);
    for (const std::size_t a : starts) {
      const auto at = static_cast<std::ptrdiff_t>(a);
      const std::ptrdiff_t lo = wrap ? at - reach : std::max<std::ptrdiff_t>(0, at - reach);
      const std::ptrdiff_t hi =
          wrap ? at + static_cast<std::ptrdiff_t>(piece) + reach
               : std::min(length, at + static_cast<std::ptrdiff_t>(piece) + reach);
      std::vector<double> around;
      for (std::ptrdiff_t t = lo; t < hi; ++t)
        around.push_back(x[static_cast<std::size_t>((t + length) % length)]);
      std::vector<double> y(around.size());
      filter.apply_at(around.data(), around.size(), 1, y.data(), 1, 1, lo, n);
      const auto bits = [](double u, double v) {
        return std::bit_cast<std::uint64_t>(u) == std::bit_cast<std::uint64_t>(v);
      };
      EXPECT_TRUE(std::equal(whole.begin() + at, whole.begin() + at + std::ptrdiff_t(piece),
                             y.begin() + (at - lo), bits))
          << c.what << ", the piece from " << a;
    }
  }
}

TEST(Series, TheThreadsAreThoseAskedForElseTalmoThreadsElseEveryCpu) {
  ::unsetenv("TALMO_THREADS");
  EXPECT_EQ(Workers::wanted(0), Workers::cores());
  EXPECT_EQ(Workers::wanted(5), 5U);
  for (const char* ignored : {"", "0", "-2", "3x", "many"}) {
    ::setenv("TALMO_THREADS", ignored, 1);
    EXPECT_EQ(Workers::wanted(0), Workers::cores()) << ignored;
  }
  ::setenv("TALMO_THREADS", "3", 1);
  EXPECT_EQ(Workers::wanted(0), 3U);
  EXPECT_EQ(Workers::wanted(2), 2U);
  EXPECT_EQ(Workers::wanted(100000), std::size_t{TALMO_MOST_THREADS});
  for (const char* beyond : {"1025", "100000", "99999999999999999999"}) {
    ::setenv("TALMO_THREADS", beyond, 1);
    EXPECT_EQ(Workers::wanted(0), std::size_t{TALMO_MOST_THREADS}) << beyond;
  }
  ::unsetenv("TALMO_THREADS");
}

}  // namespace
}  // namespace talmo::filter
