// The filter of uneven and gappy series against the exact fit of the same
// doubles: every output and its standard error on uneven, clustered and
// nearly repeated abscissae, with gaps and weights, for degrees up to 6;
// then the rules of windows with too few samples, of the gaps, and the
// refusals.
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "talmo/exact.hpp"
#include "talmo/filter.hpp"

namespace talmo::filter {
namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();

struct Series {
  const char* what;
  std::vector<double> t, y, sigma;  // sigma empty: unweighted
};

Series make(const char* what, unsigned seed, int kind, double missing, bool weighted) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> unit(0, 1);
  Series s{what, {}, {}, {}};
  double t = -3.7;
  for (int i = 0; i < 30; ++i) {
    if (kind == 0) t += 0.01 + unit(random);                        // uneven
    if (kind == 1) t += i % 4 == 0 ? 1 + unit(random) : 1e-3 * unit(random) + 1e-4;  // clusters
    if (kind == 2) t += i % 2 == 0 ? 0.5 + unit(random) : 1e-9 * (1 + std::abs(t));  // near repeats
    s.t.push_back(t);
    const double value = std::sin(t) + 0.3 * t + 0.1 * (unit(random) - 0.5);
    s.y.push_back(unit(random) < missing ? NaN : value);
    if (weighted) s.sigma.push_back(0.1 + 3 * unit(random));
  }
  return s;
}

struct Exact {
  double value;
  double std_error;  // with sigma
  double terms;      // the sum of the magnitudes of the weighted samples
};

// The exact engine's request for the window's present samples: their
// abscissae and fit weights, their samples and sigmas into y and sigma.
exact::Request window_request(const Series& s, std::size_t from, std::size_t to,
                              std::vector<double>& y, std::vector<double>& sigma) {
  exact::Request r;
  for (std::size_t j = from; j < to; ++j) {
    if (std::isnan(s.y[j])) continue;
    r.abscissae.emplace_back(s.t[j]);
    y.push_back(s.y[j]);
    if (!s.sigma.empty()) {
      const mpq_class sj(s.sigma[j]);
      r.fit_weights.emplace_back(1 / (sj * sj));
      sigma.push_back(s.sigma[j]);
    }
  }
  r.np = static_cast<int>(y.size());
  return r;
}

// The exact fit of the window's present samples at t[i], from the weights
// at the point set, summed and rounded once.
Exact exact_output(const Series& s, std::size_t from, std::size_t to, std::size_t i, int degree,
                   int nd) {
  std::vector<double> y, sigma;
  exact::Request r = window_request(s, from, to, y, sigma);
  r.degree = degree;
  r.nd = nd;
  r.x = s.t[i];
  const exact::Result result = exact::weights(r);
  EXPECT_TRUE(result.weights) << result.error;
  if (!result.weights) return {NaN, NaN, NaN};
  mpq_class value, variance, terms;
  for (std::size_t j = 0; j < y.size(); ++j) {
    const mpq_class& w = result.weights->fractions[j];
    value += w * mpq_class(y[j]);
    terms += abs(w * mpq_class(y[j]));
    if (!sigma.empty()) variance += w * w * mpq_class(sigma[j]) * mpq_class(sigma[j]);
  }
  // The standard error relative to its largest term, so that its square is
  // a double whatever the sigmas' magnitude.
  mpq_class most = 1;
  for (std::size_t j = 0; j < sigma.size(); ++j) {
    const mpq_class term = abs(result.weights->fractions[j]) * mpq_class(sigma[j]);
    if (j == 0 || term > most) most = term;
  }
  if (most == 0) most = 1;
  return {exact::to_double(value),
          std::sqrt(exact::to_double(variance / (most * most))) * exact::to_double(most),
          exact::to_double(terms)};
}

std::pair<std::size_t, std::size_t> window(const talmo_uneven_design& d, const Series& s,
                                           std::size_t i) {
  const std::size_t n = s.t.size();
  if (d.np != 0) {
    const auto np = static_cast<std::size_t>(d.np);
    const std::size_t first = std::min(i >= (np - 1) / 2 ? i - (np - 1) / 2 : 0, n - np);
    return {first, first + np};
  }
  std::size_t from = 0, to = 0;
  while (s.t[from] < s.t[i] - d.span / 2) ++from;
  while (to < n && s.t[to] <= s.t[i] + d.span / 2) ++to;
  return {from, to};
}

struct Filtered {
  std::vector<double> out, std_error;
  std::size_t unfit = 0;
  int status = 0;
  std::string message;
};

Filtered run(const talmo_uneven_design& d, const Series& s, bool errors = true, int threads = 0) {
  Filtered f;
  f.out.assign(s.t.size(), 0.0);
  f.std_error.assign(s.t.size(), 0.0);
  char message[256] = "";
  std::size_t where = 0;
  f.status = talmo_filter_uneven_on(&d, s.t.data(), s.y.data(),
                                    s.sigma.empty() ? nullptr : s.sigma.data(), s.t.size(),
                                    f.out.data(), errors ? f.std_error.data() : nullptr, &f.unfit,
                                    &where, message, sizeof message, threads);
  f.message = message;
  return f;
}

// A window of np samples or, by span, of a span.
talmo_uneven_design design_of(bool by_span, int degree, int nd, int np = 13, double span = 8) {
  talmo_uneven_design d{};
  if (by_span) {
    d.span = span;
  } else {
    d.np = np;
  }
  d.degree = degree;
  d.nd = nd;
  return d;
}

double scale_of(const Series& s) {
  double most = 0;
  for (const double y : s.y) {
    if (!std::isnan(y)) most = std::max(most, std::abs(y));
  }
  return most;
}

// Every output of the design on s, and its standard error where s has
// sigmas, against the exact fit of its window.
void expect_the_exact_fits(const Series& s, const talmo_uneven_design& d, const char* how,
                           bool errors = true) {
  const double scale = scale_of(s);
  const Filtered f = run(d, s);
  ASSERT_EQ(f.status, TALMO_UNEVEN_OK) << f.message;
  for (std::size_t i = 0; i < s.t.size(); ++i) {
    SCOPED_TRACE(std::string(s.what) + " degree " + std::to_string(d.degree) + " nd " +
                 std::to_string(d.nd) + how + " output " + std::to_string(i));
    const auto [from, to] = window(d, s, i);
    const auto present = static_cast<int>(
        std::count_if(s.y.begin() + static_cast<std::ptrdiff_t>(from),
                      s.y.begin() + static_cast<std::ptrdiff_t>(to),
                      [](double y) { return !std::isnan(y); }));
    if (present <= d.degree) {
      EXPECT_TRUE(std::isnan(f.out[i]));
      continue;
    }
    const Exact e = exact_output(s, from, to, i, d.degree, d.nd);
    // A derivative's scale is that of the terms it is the sum of.
    const double tolerance = 1e-12 * (d.nd == 0 ? scale : e.terms);
    ASSERT_NEAR(f.out[i], e.value, tolerance);
    if (errors && !s.sigma.empty()) {
      // Nearly repeated abscissae cost the standard error digits that the
      // value keeps.
      ASSERT_NEAR(f.std_error[i], e.std_error, 1e-7 * e.std_error);
    }
  }
}

TEST(Uneven, AgreesWithTheExactFitOfTheSameDoubles) {
  const std::vector<Series> series = {
      make("uneven", 1, 0, 0, false),           make("uneven, weighted", 2, 0, 0, true),
      make("nearly repeated, weighted", 4, 2, 0, true), make("clustered, gappy", 3, 1, 0.15, false),
      make("uneven, gappy, weighted", 5, 0, 0.2, true), make("clustered, weighted", 6, 1, 0, true)};
  for (std::size_t k = 0; k < series.size(); ++k) {
    // Windows of np samples and of a span, in turn.
    const bool by_span = k % 2 == 1;
    for (int degree = 0; degree <= 6; ++degree) {
      for (const int nd : {0, 1}) {
        expect_the_exact_fits(series[k], design_of(by_span, degree, nd), by_span ? " span" : " np");
      }
    }
  }
}

// Groups of eight abscissae within 3e-3, some of them pairs 1e-6 apart,
// each with one sample 0.5 away: a window holding a group and its far
// sample fits that sample's y to within the rounding of the y, however
// close the group's points.
Series clustered_with_one_apart(unsigned seed) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> unit(0, 1);
  Series s{"clustered, one apart", {}, {}, {}};
  const double group[] = {0, 1e-6, 1e-4, 1.01e-4, 1.1e-3, 2.1e-3, 2.101e-3, 3.1e-3};
  double base = 120.50871;
  for (int g = 0; g < 4; ++g) {
    for (const double offset : group) s.t.push_back(base + offset);
    s.t.push_back(base + 0.5031);
    base += 0.8;
  }
  for (const double t : s.t) s.y.push_back(-800 + 100 * std::sin(t) + 5 * (unit(random) - 0.5));
  return s;
}

TEST(Uneven, AgreesWithTheExactFitOnClustersWithOneSampleApart) {
  const Series s = clustered_with_one_apart(7);
  for (int np = 9; np <= 21; np += 2) {
    for (int degree = 0; degree <= 6; ++degree) {
      expect_the_exact_fits(s, design_of(false, degree, 0, np), " np");
    }
  }
}

// Any finite positive σ and any finite y: the weights are taken relative to
// the window's least σ and the samples relative to the largest, so that
// neither overflows nor vanishes.
TEST(Uneven, FitsSamplesAndSigmasOfAnyMagnitude) {
  struct Case {
    const char* what;
    double y_scale;
    std::vector<double> sigma;
  };
  const std::vector<Case> cases = {
      {"sigmas of 1e-200", 1, std::vector<double>(12, 1e-200)},
      {"sigmas of 1e200", 1, std::vector<double>(12, 1e200)},
      {"one sigma of 1e-170", 1, {1, 1, 1, 1, 1e-170, 1, 1, 1, 1, 1, 1, 1}},
      // Three of any five have the small sigma: they alone are the fit.
      {"sigmas of 1e-150 and 1e150",
       1,
       {1e-150, 1e-150, 1e150, 1e-150, 1e-150, 1e150, 1e-150, 1e-150, 1e150, 1e-150, 1e-150, 1e150}},
      {"samples near 1.7e308", 1.7e308, {}},
      {"samples near 1e-300", 1e-300, {}},
  };
  for (const Case& c : cases) {
    Series s{c.what, {}, {}, c.sigma};
    for (int i = 0; i < 12; ++i) {
      s.t.push_back(i + 0.1 * std::sin(i));
      s.y.push_back(c.y_scale * (0.5 + 0.4 * std::cos(0.7 * i)));
    }
    for (int degree = 0; degree <= 2; ++degree) {
      for (const int nd : {0, 1}) {
        expect_the_exact_fits(s, design_of(false, degree, nd, 5), " np");
      }
    }
  }
}

// Abscissae 1e-300 apart: the derivative's 1/scale is applied once, to the
// sum, and a slope of 1e300 comes out finite.
TEST(Uneven, TakesTheDerivativeOfTinyAbscissae) {
  Series s{"abscissae 1e-300 apart", {}, {}, {}};
  for (int i = 1; i <= 8; ++i) {
    s.t.push_back(i * 1e-300);
    s.y.push_back(i + 0.01 * i * i);
  }
  for (int degree = 1; degree <= 2; ++degree) {
    expect_the_exact_fits(s, design_of(false, degree, 1, 5), " np");
  }
}

// One window of 13 samples, a few of them of σ 1 and the others of σ
// `ratio`, or σ from 1 to `ratio` evenly in their logarithm: past a ratio of
// about 1e10 Gram-Schmidt alone fitted the samples of small σ only to the
// rounding of the others, once they were too few to settle the degree.
Series sigmas_apart(double ratio, int small, bool spread) {
  constexpr int n = 13;  // a prime: i·small mod n < small picks `small` samples
  Series s{"sigmas apart", {}, {}, {}};
  for (int i = 0; i < n; ++i) {
    s.t.push_back(i + 0.3 * std::sin(1.7 * i));
    s.y.push_back(0.5 + 0.4 * std::cos(0.7 * i) + 0.05 * std::sin(5.1 * i));
    if (spread) {
      s.sigma.push_back(std::pow(ratio, static_cast<double>(5 * i % n) / (n - 1)));
    } else {
      s.sigma.push_back(i * small % n < small ? 1 : ratio);
    }
  }
  return s;
}

TEST(Uneven, AgreesWithTheExactFitHoweverFarApartTheSigmas) {
  for (const double ratio : {1e10, 1e30, 1e60, 1e150, 1e300}) {
    for (int degree = 1; degree <= 6; ++degree) {
      // Fewer samples of the small σ than the degree needs, as many, more.
      for (const int small : {degree, degree + 1, degree + 2}) {
        const Series s = sigmas_apart(ratio, small, false);
        const std::string how = " sigmas 1 and " + std::to_string(std::log10(ratio)) +
                                " (log), " + std::to_string(small) + " of 1";
        for (const int nd : {0, 1}) {
          // Beyond 1e250 the standard error's share of the samples held at
          // 1e140 outweighs its own, where the better ones settle the fit.
          expect_the_exact_fits(s, design_of(false, degree, nd, 13), how.c_str(), ratio < 1e250);
        }
      }
    }
  }
  for (const double ratio : {1e20, 1e130, 1e200}) {
    const Series s = sigmas_apart(ratio, 0, true);
    for (int degree = 1; degree <= 6; ++degree) {
      for (const int nd : {0, 1}) {
        expect_the_exact_fits(s, design_of(false, degree, nd, 13), " sigmas spread");
      }
    }
  }
  // Windows of every mix along a gappy series, σ over 40 decades.
  Series s = make("uneven, gappy, sigmas over 40 decades", 8, 0, 0.15, true);
  for (double& sigma : s.sigma) sigma = std::pow(10.0, 40 * (sigma - 0.1) / 3);
  for (const bool by_span : {false, true}) {
    for (int degree = 0; degree <= 6; ++degree) {
      for (const int nd : {0, 1}) {
        expect_the_exact_fits(s, design_of(by_span, degree, nd), by_span ? " span" : " np");
      }
    }
  }
}

// The exact integral of the window's fit over [a, b]; terms gains the sum
// of the magnitudes of its weighted samples.
mpq_class exact_integral(const Series& s, std::size_t from, std::size_t to, int degree,
                         const mpq_class& a, const mpq_class& b, bool& fitted, mpq_class& terms) {
  std::vector<double> y, sigma;
  exact::Request r = window_request(s, from, to, y, sigma);
  fitted = r.np > degree;
  if (!fitted) return 0;
  r.degree = degree;
  r.interval = exact::Interval{a, b};
  const exact::Result result = exact::weights(r);
  EXPECT_TRUE(result.weights) << result.error;
  if (!result.weights) return 0;
  mpq_class value;
  for (std::size_t j = 0; j < y.size(); ++j) {
    const mpq_class term = result.weights->fractions[j] * mpq_class(y[j]);
    value += term;
    terms += abs(term);
  }
  return value;
}

TEST(Uneven, IntegratesOverTheCellsAsTheExactFitsDo) {
  const std::vector<Series> series = {make("uneven", 1, 0, 0, false),
                                      make("clustered, gappy", 3, 1, 0.15, false),
                                      make("uneven, gappy, weighted", 5, 0, 0.2, true)};
  for (std::size_t k = 0; k < series.size(); ++k) {
    const Series& s = series[k];
    const double scale = scale_of(s);
    const bool by_span = k == 1;
    for (int degree = 0; degree <= 6; ++degree) {
      const talmo_uneven_design d = design_of(by_span, degree, -1);
      const Filtered f = run(d, s, false);
      ASSERT_EQ(f.status, TALMO_UNEVEN_OK) << f.message;
      ASSERT_EQ(f.out[0], 0);
      // Each sample's cell, from the midpoint with the one before to the
      // midpoint with the one after, in its own window's fit.
      mpq_class integral, terms;
      bool fitted = true;
      for (std::size_t i = 1; i < s.t.size(); ++i) {
        SCOPED_TRACE(std::string(s.what) + " degree " + std::to_string(degree) + " output " +
                     std::to_string(i));
        const mpq_class before(s.t[i - 1]);
        const mpq_class here(s.t[i]);
        const mpq_class middle = (before + here) / 2;
        bool one = true;
        bool other = true;
        const auto [from_before, to_before] = window(d, s, i - 1);
        integral += exact_integral(s, from_before, to_before, degree, before, middle, one, terms);
        const auto [from, to] = window(d, s, i);
        integral += exact_integral(s, from, to, degree, middle, here, other, terms);
        fitted = fitted && one && other;
        if (!fitted) {
          ASSERT_TRUE(std::isnan(f.out[i]));
          continue;
        }
        // The scale of the data over the length so far, or of the terms summed
        // where a fit between clusters goes far beyond it.
        ASSERT_NEAR(f.out[i], exact::to_double(integral),
                    1e-12 * std::max(scale * (s.t[i] - s.t[0]), exact::to_double(terms)));
      }
    }
  }
}

TEST(Uneven, GivesTheSameBitsOnAnyNumberOfThreads) {
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> unit(0, 1);
  Series s{"long", {}, {}, {}};
  double t = 0;
  for (int i = 0; i < 60000; ++i) {
    t += 0.5 + unit(random);
    s.t.push_back(t);
    s.y.push_back(unit(random) < 0.01 ? NaN : std::sin(0.01 * t) + 0.1 * unit(random));
    s.sigma.push_back(0.5 + unit(random));
  }
  for (const int nd : {-1, 0, 1}) {
    for (const bool by_span : {false, true}) {
      const talmo_uneven_design d = design_of(by_span, 3, nd, 21, 30);
      const Filtered one = run(d, s, nd >= 0, 1);
      ASSERT_EQ(one.status, TALMO_UNEVEN_OK) << one.message;
      for (const int threads : {3, 16}) {
        const Filtered more = run(d, s, nd >= 0, threads);
        EXPECT_EQ(more.unfit, one.unfit);
        EXPECT_EQ(std::memcmp(more.out.data(), one.out.data(), one.out.size() * sizeof(double)), 0)
            << "nd " << nd << (by_span ? " span " : " np ") << threads << " threads";
        EXPECT_EQ(std::memcmp(more.std_error.data(), one.std_error.data(),
                              one.std_error.size() * sizeof(double)),
                  0);
      }
    }
  }
}

TEST(Uneven, EstimatesTheErrorFromTheResidualsWithoutSigma) {
  // On a line plus one bump, the standard error of a straight fit of three
  // samples from their residual: 0 for the line itself.
  Series line{"line", {0, 1, 3, 4.5, 7}, {1, 3, 7, 10, 15}, {}};
  talmo_uneven_design d{};
  d.np = 3;
  d.degree = 1;
  Filtered f = run(d, line);
  for (const double e : f.std_error) EXPECT_NEAR(e, 0, 1e-14);
  line.y[2] += 1;
  f = run(d, line);
  // Window 0, 1, 3 about t = 1: residuals of (1, 3, 8) after their line.
  const double a = 0, b = 1, c = 3;
  const double mean = (a + b + c) / 3;
  const double sxx = (a - mean) * (a - mean) + (b - mean) * (b - mean) + (c - mean) * (c - mean);
  const double slope = ((a - mean) * 1 + (b - mean) * 3 + (c - mean) * 8) / sxx;
  double rss = 0;
  for (const auto& [t, y] : {std::pair{a, 1.0}, {b, 3.0}, {c, 8.0}}) {
    const double r = y - (4.0 + slope * (t - mean));
    rss += r * r;
  }
  const double leverage = 1.0 / 3 + (b - mean) * (b - mean) / sxx;
  EXPECT_NEAR(f.std_error[1], std::sqrt(rss / 1 * leverage), 1e-13);
  // Two samples for a line leave nothing to estimate from.
  d.np = 2;
  f = run(d, line);
  EXPECT_TRUE(std::isnan(f.std_error[0]));
  EXPECT_FALSE(std::isnan(f.out[0]));
}

TEST(Uneven, CountsWindowsWithTooFewSamplesAndFillsOrKeepsGaps) {
  const Series s{"gappy", {0, 1, 2, 3, 4, 5, 6, 7}, {0, 1, NaN, NaN, NaN, 5, 6, 7}, {}};
  talmo_uneven_design d{};
  d.np = 3;
  d.degree = 1;
  Filtered f = run(d, s);
  // Windows 1-3 and 2-4 and 3-5 hold fewer than two present samples.
  EXPECT_EQ(f.unfit, 3U);
  EXPECT_NEAR(f.out[1], 1, 1e-15);
  EXPECT_TRUE(std::isnan(f.out[2]) && std::isnan(f.out[3]) && std::isnan(f.out[4]));
  d.np = 5;
  f = run(d, s);
  EXPECT_EQ(f.unfit, 0U);
  EXPECT_NEAR(f.out[3], 3, 1e-14);  // filled: the line through the gap
  d.keep_gaps = 1;
  f = run(d, s);
  EXPECT_TRUE(std::isnan(f.out[3]));
  EXPECT_EQ(f.unfit, 0U);
  d.min_points = 3;
  f = run(d, s);
  EXPECT_EQ(f.unfit, 2U);  // the windows 0-4 of samples 0 and 1 hold two
  d = talmo_uneven_design{};
  d.span = 2.5;
  d.degree = 1;
  f = run(d, s);
  EXPECT_EQ(f.unfit, 3U);  // samples 2, 3 and 4: a span of 2.5 holds one neighbour either side
}

TEST(Uneven, RefusesWhatItCannotFit) {
  struct Case {
    const char* what;
    talmo_uneven_design design;
    Series series;
    int status;
    std::string message;
  };
  const Series good{"", {0, 1, 2}, {1, 2, 3}, {}};
  const std::vector<Case> cases = {
      {"abscissae that repeat", {3, 0, 1, 0, 0, 0}, {"", {0, 1, 1}, {1, 2, 3}, {}},
       TALMO_UNEVEN_BAD_ABSCISSA, "the abscissae must increase: t[2] is not above t[1]"},
      {"abscissae that decrease", {3, 0, 1, 0, 0, 0}, {"", {0, 2, 1}, {1, 2, 3}, {}},
       TALMO_UNEVEN_BAD_ABSCISSA, "the abscissae must increase: t[2] is not above t[1]"},
      {"a NaN abscissa", {3, 0, 1, 0, 0, 0}, {"", {0, NaN, 1}, {1, 2, 3}, {}},
       TALMO_UNEVEN_BAD_ABSCISSA, "the abscissa t[1] is not a finite number"},
      {"a sigma of zero", {3, 0, 1, 0, 0, 0}, {"", {0, 1, 2}, {1, 2, 3}, {1, 0, 1}},
       TALMO_UNEVEN_BAD_SIGMA, "sigma[1] must be a finite number greater than 0 where y is given"},
      {"a negative sigma", {3, 0, 1, 0, 0, 0}, {"", {0, 1, 2}, {1, 2, 3}, {1, 1, -2}},
       TALMO_UNEVEN_BAD_SIGMA, "sigma[2] must be a finite number greater than 0 where y is given"},
      {"a missing sigma", {3, 0, 1, 0, 0, 0}, {"", {0, 1, 2}, {1, 2, 3}, {NaN, 1, 1}},
       TALMO_UNEVEN_BAD_SIGMA, "sigma[0] must be a finite number greater than 0 where y is given"},
      {"a series shorter than the window", {4, 0, 1, 0, 0, 0}, good, TALMO_UNEVEN_TOO_SHORT,
       "the series has 3 samples, fewer than the window's 4"},
      {"np and a span", {3, 2, 1, 0, 0, 0}, good, TALMO_UNEVEN_BAD_DESIGN, "give np or a span, not both"},
      {"no span", {0, 0, 1, 0, 0, 0}, good, TALMO_UNEVEN_BAD_DESIGN,
       "the span must be a finite number greater than 0 when np is 0"},
      {"a degree too high", {3, 0, 3, 0, 0, 0}, good, TALMO_UNEVEN_BAD_DESIGN,
       "the degree must be from 0 to np - 1 = 2, not 3"},
      {"an order below the integral", {3, 0, 1, -2, 0, 0}, good, TALMO_UNEVEN_BAD_DESIGN,
       "nd must be from -1 (the running integral) to 1000, not -2"},
      {"a fit beyond the cost of an output", {1001, 0, 99, 0, 0, 0}, good, TALMO_UNEVEN_BAD_DESIGN,
       "np 1001 with degree 99 needs about 10010000 operations an output, more than the 10000000 "
       "an output may take: a lower degree, or a narrower window, takes less"},
      {"a span's fit beyond it", {0, 5, 31, 0, 0, 0}, good, TALMO_UNEVEN_BAD_DESIGN,
       "a span of up to 10000 samples with degree 31 needs about 10240000 operations an output, "
       "more than the 10000000 an output may take: a lower degree, or a narrower window, takes less"},
      {"the running integral's standard errors", {3, 0, 1, -1, 0, 0}, good,
       TALMO_UNEVEN_BAD_DESIGN, "the running integral (nd = -1) has no standard errors"},
  };
  for (const Case& c : cases) {
    const Filtered f = run(c.design, c.series);
    EXPECT_EQ(f.status, c.status) << c.what;
    EXPECT_EQ(f.message, c.message) << c.what;
  }
  // A sigma missing where its sample is missing too is no fault.
  const Series gap{"", {0, 1, 2, 3}, {1, NaN, 3, 4}, {1, NaN, 1, 1}};
  EXPECT_EQ(run({3, 0, 1, 0, 0, 0}, gap).status, TALMO_UNEVEN_OK);
}


}  // namespace
}  // namespace talmo::filter
