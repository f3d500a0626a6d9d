// Choosing a window and a degree: the scores against a refit without each
// sample in exact arithmetic, the choice on noisy samples of known functions
// against the error that only knowing the function can measure, and the
// series and grids that cannot be scored.
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "talmo/filter.hpp"

namespace talmo::filter {
namespace {

using Samples = std::vector<double>;

std::vector<int> range(int from, int to, int step = 1) {
  std::vector<int> out;
  for (int v = from; v <= to; v += step) out.push_back(v);
  return out;
}

// The least-squares polynomial of a degree through the points (t, y), in
// rationals, evaluated at x.
mpq_class fitted_at(const std::vector<mpq_class>& t, const std::vector<mpq_class>& y, int degree,
                    const mpq_class& x) {
  const auto k = static_cast<std::size_t>(degree) + 1;
  // The normal equations, solved by elimination: exact in rationals.
  std::vector<std::vector<mpq_class>> a(k, std::vector<mpq_class>(k + 1));
  for (std::size_t p = 0; p < t.size(); ++p) {
    std::vector<mpq_class> powers(2 * k, 1);
    for (std::size_t e = 1; e < 2 * k; ++e) powers[e] = powers[e - 1] * t[p];
    for (std::size_t i = 0; i < k; ++i) {
      for (std::size_t j = 0; j < k; ++j) a[i][j] += powers[i + j];
      a[i][k] += powers[i] * y[p];
    }
  }
  for (std::size_t c = 0; c < k; ++c) {
    for (std::size_t r = c + 1; r < k; ++r) {
      const mpq_class f = a[r][c] / a[c][c];
      for (std::size_t j = c; j <= k; ++j) a[r][j] -= f * a[c][j];
    }
  }
  std::vector<mpq_class> coef(k);
  for (std::size_t c = k; c-- > 0;) {
    mpq_class v = a[c][k];
    for (std::size_t j = c + 1; j < k; ++j) v -= a[c][j] * coef[j];
    coef[c] = v / a[c][c];
  }
  mpq_class value = 0;
  for (std::size_t c = k; c-- > 0;) value = value * x + coef[c];
  return value;
}

// A pair's numbers from refitting: each output's window (the first and last
// full ones at the edges, as a fit takes them), fitted with every sample and
// without the output's own, in exact arithmetic.
talmo_choice_score refitted(const Samples& samples, int np, int degree) {
  const std::size_t n = samples.size();
  const auto m = static_cast<std::size_t>(np);
  const std::size_t left = static_cast<std::size_t>((np + 1) / 2) - 1;
  mpq_class rss = 0, loo = 0, trace = 0;
  for (std::size_t s = 0; s < n; ++s) {
    const std::size_t start = std::min(s < left ? 0 : s - left, n - m);
    std::vector<mpq_class> t, y, t_out, y_out, unit;
    for (std::size_t j = start; j < start + m; ++j) {
      t.emplace_back(static_cast<long>(j));
      y.emplace_back(samples[j]);
      unit.emplace_back(j == s ? 1 : 0);
      if (j != s) {
        t_out.emplace_back(static_cast<long>(j));
        y_out.emplace_back(samples[j]);
      }
    }
    const mpq_class x(static_cast<long>(s));
    const mpq_class own(samples[s]);
    const mpq_class r = own - fitted_at(t, y, degree, x);
    const mpq_class r_out = own - fitted_at(t_out, y_out, degree, x);
    rss += r * r;
    loo += r_out * r_out;
    trace += fitted_at(t, unit, degree, x);
  }
  const double total = static_cast<double>(n);
  const double tr = trace.get_d();
  return {np,
          degree,
          mpq_class(loo / n).get_d(),
          rss.get_d() / total / ((1 - tr / total) * (1 - tr / total)),
          tr,
          std::sqrt(rss.get_d() / (total - tr))};
}

Samples noisy(std::size_t n, unsigned seed, const std::function<double(double)>& f, double sigma) {
  std::mt19937_64 random(seed);
  std::normal_distribution<double> noise(0, sigma);
  Samples y(n);
  for (std::size_t i = 0; i < n; ++i) y[i] = f(static_cast<double>(i) / (n - 1)) + noise(random);
  return y;
}

void expect_near_relative(double actual, double expected, const std::string& what) {
  EXPECT_NEAR(actual, expected, 1e-12 * std::fabs(expected)) << what;
}

TEST(Choose, ScoresAreThoseOfRefittingWithoutEachSample) {
  struct Case {
    std::size_t n;
    std::vector<int> windows;
    std::vector<int> degrees;
  };
  const Case cases[] = {
      {15, {3, 5, 7, 9}, {0, 1, 2, 3}},
      {12, {4, 6, 8}, {0, 1, 2, 4}},  // even windows: one more sample after than before
      {9, {9}, {0, 3, 7}},            // one window, every output an edge but one
      {40, {11, 13}, {2, 5, 6}},
  };
  for (const Case& c : cases) {
    const Samples y = noisy(
        c.n, 7 + c.n, [](double x) { return std::sin(5 * x); }, 0.3);
    const Choice choice = choose(y.data(), y.size(), 1, c.windows, c.degrees);
    for (const talmo_choice_score& s : choice.scores) {
      const std::string what = "n " + std::to_string(c.n) + ", np " + std::to_string(s.np) +
                               ", degree " + std::to_string(s.degree);
      if (s.degree >= s.np - 1) {
        EXPECT_TRUE(std::isnan(s.loo)) << what;
        continue;
      }
      const talmo_choice_score e = refitted(y, s.np, s.degree);
      expect_near_relative(s.loo, e.loo, what + ": leave-one-out");
      expect_near_relative(s.gcv, e.gcv, what + ": generalised cross-validation");
      expect_near_relative(s.trace, e.trace, what + ": trace");
      expect_near_relative(s.sigma, e.sigma, what + ": noise");
    }
  }
}

TEST(Choose, StridedSamplesScoreAsContiguousOnes) {
  const Samples y = noisy(
      300, 3, [](double x) { return x * x; }, 0.1);
  Samples spread(2 * y.size());
  for (std::size_t i = 0; i < y.size(); ++i) spread[2 * (y.size() - 1 - i)] = y[i];
  const std::vector<int> windows = range(5, 31, 2), degrees = range(0, 3);
  const Choice a = choose(y.data(), y.size(), 1, windows, degrees);
  const Choice b = choose(spread.data() + spread.size() - 2, y.size(), -2, windows, degrees);
  ASSERT_EQ(a.best, b.best);
  for (std::size_t i = 0; i < a.scores.size(); ++i) EXPECT_EQ(a.scores[i].loo, b.scores[i].loo);
}

// The true error of each pair of a grid, against the function itself: the
// filters' own outputs, from exact weights, built once for every case.
class TrueErrors {
 public:
  TrueErrors(const std::vector<int>& windows, const std::vector<int>& degrees) {
    for (const int np : windows) {
      for (const int degree : degrees) {
        if (degree < np - 1)
          filters_.emplace_back(
              Design{np, degree, 0, 1.0, 0, TALMO_EDGES_FIT, 0, TALMO_METHOD_AUTO});
        pairs_.push_back(degree < np - 1 ? filters_.size() - 1 : NONE);
      }
    }
  }

  // Of the table's pair i; infinite for one left out.
  double of(std::size_t i, const Samples& y, const Samples& f) const {
    if (pairs_[i] == NONE) return std::numeric_limits<double>::infinity();
    Samples fit(y.size());
    filters_[pairs_[i]].apply(y.data(), y.size(), 1, fit.data(), 1);
    double error = 0;
    for (std::size_t j = 0; j < y.size(); ++j) error += (fit[j] - f[j]) * (fit[j] - f[j]);
    return error;
  }

 private:
  static constexpr std::size_t NONE = static_cast<std::size_t>(-1);
  std::vector<Filter> filters_;
  std::vector<std::size_t> pairs_;
};

// On noisy samples of known functions, the error the choice makes against
// the function itself (which the scores cannot see) is near the least of the
// grid's, and the noise's estimate near the noise's deviation.
TEST(Choose, ChoiceIsNearTheLeastTrueErrorAndTheNoiseIsEstimated) {
  struct Shape {
    const char* name;
    std::function<double(double)> f;
  };
  const Shape shapes[] = {
      {"sine", [](double x) { return std::sin(6 * M_PI * x); }},
      {"bump", [](double x) { return std::exp(-std::pow((x - 0.4) / 0.05, 2)); }},
      {"cubic", [](double x) { return 4 * x * x * x - 3 * x; }},
      {"chirp", [](double x) { return std::sin(40 * x * x); }},
  };
  // The scores see the noise's own draw, which the true error averages out.
  constexpr double ERROR_RATIO = 1.5;
  // The estimate's own spread on 4000 samples is about 1.1 %.
  constexpr double NOISE_TOLERANCE = 0.05;
  const std::size_t n = 4000;
  const std::vector<int> windows = range(5, 161, 4), degrees = range(0, 6);
  const TrueErrors true_errors(windows, degrees);
  unsigned seed = 1;
  for (const Shape& shape : shapes) {
    Samples f(n);
    for (std::size_t j = 0; j < n; ++j) f[j] = shape.f(static_cast<double>(j) / (n - 1));
    for (const double sigma : {0.01, 0.1, 0.5}) {
      const Samples y = noisy(n, seed++, shape.f, sigma);
      std::vector<double> errors;
      for (std::size_t i = 0; i < windows.size() * degrees.size(); ++i) {
        errors.push_back(true_errors.of(i, y, f));
      }
      const double least = *std::min_element(errors.begin(), errors.end());
      for (const talmo_criterion criterion : {TALMO_CRITERION_LOO, TALMO_CRITERION_GCV}) {
        const Choice choice = choose(y.data(), n, 1, windows, degrees, criterion);
        const talmo_choice_score& best = choice.scores[choice.best];
        const std::string what = std::string(shape.name) + ", sigma " + std::to_string(sigma) +
                                 (criterion == TALMO_CRITERION_GCV ? ", gcv" : ", loo") + ": np " +
                                 std::to_string(best.np) + ", degree " +
                                 std::to_string(best.degree);
        EXPECT_LE(errors[choice.best], ERROR_RATIO * least) << what;
        EXPECT_NEAR(best.sigma / sigma, 1, NOISE_TOLERANCE) << what;
      }
    }
  }
}

TEST(Choose, RefusesWhatCannotBeScored) {
  const Samples ramp = noisy(
      50, 5, [](double x) { return x; }, 0.1);
  const Samples flat(50, 2.5);
  Samples gap = ramp;
  gap[17] = std::nan("");
  struct Case {
    const char* what;
    const Samples& y;
    std::vector<int> windows;
    std::vector<int> degrees;
    int status;
    const char* says;
  };
  const Case cases[] = {
      {"no windows", ramp, {}, {1}, TALMO_CHOOSE_BAD_GRID, "the list of windows is empty"},
      {"no degrees", ramp, {5}, {}, TALMO_CHOOSE_BAD_GRID, "the list of degrees is empty"},
      {"a window of 1", ramp, {1, 5}, {1}, TALMO_CHOOSE_BAD_GRID, "not 1"},
      {"a window of 10002", ramp, {10002}, {1}, TALMO_CHOOSE_BAD_GRID, "from 2 to 10001"},
      {"a negative degree", ramp, {5}, {-1}, TALMO_CHOOSE_BAD_GRID, "0 or more, not -1"},
      {"degrees that interpolate", ramp, {3, 5}, {4, 6}, TALMO_CHOOSE_BAD_GRID, "less 1 (4)"},
      {"too short", ramp, {51, 61}, {2}, TALMO_CHOOSE_TOO_SHORT, "50 samples, fewer than"},
      {"too short to score", ramp, {3, 61}, {2}, TALMO_CHOOSE_TOO_SHORT, "NP = 61"},
      {"constant", flat, {5}, {1}, TALMO_CHOOSE_CONSTANT, "every sample is the same"},
      {"not finite", gap, {5}, {1}, TALMO_CHOOSE_NOT_FINITE, "sample 18 is not"},
  };
  for (const Case& c : cases) {
    try {
      choose(c.y.data(), c.y.size(), 1, c.windows, c.degrees);
      ADD_FAILURE() << c.what << ": chosen";
    } catch (const ChoiceError& e) {
      EXPECT_EQ(e.status, c.status) << c.what;
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos)
          << c.what << ": " << e.what();
    }
  }
}

TEST(Choose, PairsBeyondTheSeriesOrInterpolatingAreLeftOut) {
  const Samples y = noisy(
      30, 9, [](double x) { return std::cos(3 * x); }, 0.05);
  const Choice c = choose(y.data(), y.size(), 1, {3, 5, 31}, {0, 2, 4});
  for (const talmo_choice_score& s : c.scores) {
    EXPECT_EQ(std::isnan(s.gcv), s.np == 31 || s.degree >= s.np - 1) << s.np << " " << s.degree;
  }
  EXPECT_FALSE(std::isnan(c.scores[c.best].loo));
}

}  // namespace
}  // namespace talmo::filter
