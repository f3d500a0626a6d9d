// talmo_filter_gappy, evenly spaced samples with gaps: without gaps the
// uniform filter's bits whatever the design; with them, the uniform
// filter's bits wherever a window is whole and the exact fit of the same
// doubles wherever it is not, at every edge mode, position, derivative and
// the running integral; each window with gaps summed in the order of its own
// row, however its gaps lie; then the windows with too few samples, the kept
// gaps, and the same bits on any number of threads.
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "talmo/exact.hpp"
#include "talmo/filter.hpp"

namespace talmo::filter {
namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double SPACING = 0.25;

struct Case {
  const char* what;
  talmo_filter_design design;
};

talmo_filter_design design(int np, int degree, int nd, talmo_edges edges, double position = 0,
                           double cval = 0, talmo_method method = TALMO_METHOD_AUTO) {
  return {np, degree, nd, SPACING, position, edges, cval, method};
}

const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      {"np 5, degree 2, fit", design(5, 2, 0, TALMO_EDGES_FIT)},
      {"np 21, degree 3, fit", design(21, 3, 0, TALMO_EDGES_FIT)},
      {"np 21, degree 3, first derivative, mirror", design(21, 3, 1, TALMO_EDGES_MIRROR)},
      {"np 15, degree 6, nearest", design(15, 6, 0, TALMO_EDGES_NEAREST)},
      {"np 20, degree 3, between the middle samples, wrap", design(20, 3, 0, TALMO_EDGES_WRAP, 10.5)},
      {"np 21, degree 4, second derivative, constant", design(21, 4, 2, TALMO_EDGES_CONSTANT, 0, 0.5)},
      {"np 11, degree 2, a constant of NaN", design(11, 2, 0, TALMO_EDGES_CONSTANT, 0, NaN)},
      {"np 9, degree 2, at the third sample, fit", design(9, 2, 1, TALMO_EDGES_FIT, 3)},
      {"np 21, degree 3, running integral, fit", design(21, 3, -1, TALMO_EDGES_FIT)},
      {"np 13, degree 4, running integral, mirror", design(13, 4, -1, TALMO_EDGES_MIRROR)},
      {"np 9, degree 2, running integral from the fourth sample, fit", design(9, 2, -1, TALMO_EDGES_FIT, 4)},
      {"np 101, degree 3, by FFT, fit", design(101, 3, 0, TALMO_EDGES_FIT, 0, 0, TALMO_METHOD_FFT)},
  };
  return all;
}

// A slow wave with noise; `missing` of it NaN, and a gap of three samples
// after the first few.
std::vector<double> series(std::size_t n, double missing, unsigned seed) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<double> x(n);
  for (std::size_t i = 0; i < n; ++i) {
    x[i] = std::sin(0.05 * static_cast<double>(i)) + 0.3 + 0.1 * (unit(random) - 0.5);
    if (unit(random) < missing) x[i] = NaN;
  }
  if (missing > 0 && n > 40) x[1] = x[30] = x[31] = x[32] = NaN;
  return x;
}

struct Filtered {
  std::vector<double> y;
  std::size_t unfit = 0;
};

Filtered gappy(const talmo_filter& filter, const std::vector<double>& x, int threads = 0,
               std::size_t min_points = 0, int keep_gaps = 0) {
  Filtered f;
  f.y.assign(x.size(), -1.0);
  EXPECT_EQ(talmo_filter_gappy(&filter, x.data(), x.size(), 1, f.y.data(), 1, threads, min_points,
                               keep_gaps, &f.unfit),
            TALMO_FILTER_OK);
  return f;
}

std::vector<double> uniform(const talmo_filter& filter, const std::vector<double>& x) {
  std::vector<double> y(x.size());
  EXPECT_EQ(talmo_filter_apply(&filter, x.data(), x.size(), 1, y.data(), 1), TALMO_FILTER_OK);
  return y;
}

bool same_bits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

struct Owned {
  explicit Owned(const talmo_filter_design& d) : filter(talmo_filter_new(&d, nullptr, 0)) {}
  ~Owned() { talmo_filter_free(filter); }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  talmo_filter* filter;
};

// The sample at index t of the series extended beyond its ends as the edges
// say, written out here on its own.
double extended(const std::vector<double>& x, long t, const talmo_filter_design& d) {
  const long n = static_cast<long>(x.size());
  if (t >= 0 && t < n) return x[static_cast<std::size_t>(t)];
  switch (d.edges) {
    case TALMO_EDGES_MIRROR: {
      while (t < 0 || t >= n) t = t < 0 ? -t : 2 * (n - 1) - t;
      return x[static_cast<std::size_t>(t)];
    }
    case TALMO_EDGES_NEAREST:
      return x[t < 0 ? 0 : static_cast<std::size_t>(n - 1)];
    case TALMO_EDGES_WRAP:
      return x[static_cast<std::size_t>(((t % n) + n) % n)];
    default:
      return d.cval;
  }
}

// What one window takes: np samples from the index `first` (of the extended
// series), its polynomial's value or derivative at a place (in sample
// numbers 1..np) or its integral from a to b.
struct Window {
  long first;
  bool integral;
  double a;
  double b;
};

struct Exact {
  mpq_class value;
  mpq_class terms;  // the sum of the magnitudes of its weighted samples
  bool fitted = false;
};

// The exact fit of the window's present samples, at their numbers in it.
Exact exact_window(const std::vector<double>& x, const Window& w, const talmo_filter_design& d) {
  exact::Request r;
  std::vector<double> y;
  for (int k = 0; k < d.np; ++k) {
    const double v = extended(x, w.first + k, d);
    if (std::isnan(v)) continue;
    r.abscissae.emplace_back(k + 1);
    y.push_back(v);
  }
  Exact e;
  if (static_cast<int>(y.size()) <= d.degree) return e;
  r.np = static_cast<int>(y.size());
  r.degree = d.degree;
  mpq_class unit(SPACING);
  if (w.integral) {
    r.interval = exact::Interval{mpq_class(w.a), mpq_class(w.b)};
  } else {
    r.nd = d.nd;
    r.x = mpq_class(w.a);
    mpq_class power = 1;
    for (int i = 0; i < d.nd; ++i) power /= unit;
    unit = power;
  }
  const exact::Result result = exact::weights(r);
  EXPECT_TRUE(result.weights) << result.error;
  if (!result.weights) return e;
  for (std::size_t j = 0; j < y.size(); ++j) {
    const mpq_class term = result.weights->fractions[j] * mpq_class(y[j]) * unit;
    e.value += term;
    e.terms += abs(term);
  }
  e.fitted = true;
  return e;
}

// The windows of output s: one for a value, two (or one at a fitted edge)
// for a step of the running integral.
std::vector<Window> windows_of(std::size_t s, std::size_t n, const talmo_filter_design& d) {
  const int np = d.np;
  // the default, floor((np + 1) / 2): the middle sample, or an even window's np / 2
  const double position = d.position != 0 ? d.position : std::floor((np + 1) / 2.0);
  const auto a = static_cast<long>(position);  // floor, as positions are at least 1
  const bool fit = d.edges == TALMO_EDGES_FIT;
  const long last = static_cast<long>(n) - np;  // the last window's first sample
  const auto i = static_cast<long>(s);
  if (d.nd >= 0) {
    const long head = static_cast<long>(std::ceil(position)) - 1;
    const long tail = np - a;
    if (fit && i < head) return {{0, false, static_cast<double>(i + 1), 0}};
    if (fit && i >= static_cast<long>(n) - tail)
      return {{last, false, static_cast<double>(i - last + 1), 0}};
    return {{i - (a - 1), false, position, 0}};
  }
  const auto ad = static_cast<double>(a);
  if (fit && i < a) return {{0, true, static_cast<double>(i), static_cast<double>(i + 1)}};
  if (fit && i >= static_cast<long>(n) - (np - a))
    return {{last, true, static_cast<double>(i - last), static_cast<double>(i - last + 1)}};
  return {{i - a, true, ad, ad + 0.5}, {i - a + 1, true, ad - 0.5, ad}};
}

bool whole(const std::vector<double>& x, const Window& w, const talmo_filter_design& d) {
  for (int k = 0; k < d.np; ++k) {
    if (std::isnan(extended(x, w.first + k, d))) return false;
  }
  return true;
}

TEST(Gappy, WithoutGapsGivesTheUniformFiltersBits) {
  // Long enough for many chunks of the kernel and for several threads.
  const std::vector<double> x = series(70000, 0, 3);
  for (const Case& c : cases()) {
    // A filling of NaN is missing samples beyond the ends.
    if (std::isnan(c.design.cval)) continue;
    SCOPED_TRACE(c.what);
    const Owned owned(c.design);
    ASSERT_NE(owned.filter, nullptr);
    const std::vector<double> expected = uniform(*owned.filter, x);
    const Filtered f = gappy(*owned.filter, x, 4);
    EXPECT_EQ(f.unfit, 0U);
    std::size_t differ = 0;
    for (std::size_t s = 0; s < x.size(); ++s) differ += same_bits(f.y[s], expected[s]) ? 0 : 1;
    EXPECT_EQ(differ, 0U);
  }
}

TEST(Gappy, TakesTheUniformSumOfWholeWindowsAndTheExactFitOfTheOthers) {
  const std::vector<double> x = series(260, 0.04, 5);
  double scale = 0;
  for (const double v : x) {
    if (!std::isnan(v)) scale = std::max(scale, std::abs(v));
  }
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    const talmo_filter_design& d = c.design;
    const Owned owned(d);
    ASSERT_NE(owned.filter, nullptr);
    const std::vector<double> expected = uniform(*owned.filter, x);
    const Filtered f = gappy(*owned.filter, x);
    mpq_class integral;  // the running integral exactly, to the output
    bool integral_fitted = true;
    for (std::size_t s = 0; s < x.size(); ++s) {
      SCOPED_TRACE("output " + std::to_string(s));
      if (d.nd == -1 && s == 0) {
        EXPECT_EQ(f.y[0], 0);
        continue;
      }
      const std::vector<Window> windows = windows_of(s, x.size(), d);
      bool all_whole = true;
      Exact sum;
      sum.fitted = true;
      for (const Window& w : windows) {
        all_whole = all_whole && whole(x, w, d);
        const Exact e = exact_window(x, w, d);
        sum.fitted = sum.fitted && e.fitted;
        sum.value += e.value;
        sum.terms += e.terms;
      }
      if (d.nd == -1) {
        integral += sum.value;
        integral_fitted = integral_fitted && sum.fitted;
        if (!integral_fitted) {
          ASSERT_TRUE(std::isnan(f.y[s]));
          continue;
        }
        // A running sum's roundings add up with its steps.
        ASSERT_NEAR(f.y[s], exact::to_double(integral),
                    1e-12 * scale * SPACING * static_cast<double>(s));
        continue;
      }
      if (all_whole && d.method != TALMO_METHOD_FFT) {
        ASSERT_TRUE(same_bits(f.y[s], expected[s])) << f.y[s] << " " << expected[s];
        continue;
      }
      if (!sum.fitted) {
        ASSERT_TRUE(std::isnan(f.y[s]));
        continue;
      }
      const double tolerance = 1e-12 * (d.nd == 0 ? scale : exact::to_double(sum.terms));
      ASSERT_NEAR(f.y[s], exact::to_double(sum.value), tolerance);
    }
  }
}

// Series whose gaps lie every way the sums of a chunk meet them: alone or
// near others, in runs, across the chunks' ends and at the series' ends.
struct Gappy {
  const char* what;
  std::vector<double> x;
};

const std::vector<Gappy>& gappy_series() {
  static const std::vector<Gappy> all = [] {
    constexpr std::size_t n = 9000;  // chunks of 2048 outputs and a part
    // Windows of many gaps, each its own row: fewer of them.
    std::vector<Gappy> s = {{"1 % missing", series(n, 0.01, 11)},
                            {"10 % missing", series(3000, 0.1, 12)}};
    std::vector<double> runs = series(n, 0, 13);
    for (std::size_t at = 40, length = 1; at + length < n; at += 60 + 7 * length, length = length % 30 + 1) {
      for (std::size_t i = at; i < at + length; ++i) runs[i] = NaN;
    }
    s.push_back({"runs of 1 to 30 missing", runs});
    // The kernel sums chunks of 2048 outputs: gaps at either side of their ends.
    std::vector<double> ends = series(n, 0, 14);
    for (std::size_t end = 2048; end + 30 < n; end += 2048) {
      for (const std::size_t i : {end - 12, end - 1, end, end + 3, end + 25}) ends[i] = NaN;
    }
    ends[0] = ends[2] = ends[n - 1] = NaN;
    s.push_back({"at the chunks' and the series' ends", ends});
    return s;
  }();
  return all;
}

TEST(Gappy, SumsEachWindowWithGapsInTheOrderOfItsRow) {
  // Each output is linear in the samples: the series with 1 at every np-th
  // present sample and 0 at the others (its gaps where they are) gives every
  // window's weight of the one it holds, and np such series give the rows.
  for (const Case& c : cases()) {
    const talmo_filter_design& d = c.design;
    if (d.nd == -1 || std::isnan(d.cval)) continue;  // a running sum; gaps beyond the ends
    const Owned owned(d);
    ASSERT_NE(owned.filter, nullptr);
    const auto np = static_cast<std::size_t>(d.np);
    const int middle = (d.np + 1) / 2;
    // Output s takes the window from sample s - left, as windows_of places it.
    const auto left = static_cast<std::size_t>(d.position != 0 ? d.position : middle) - 1;
    for (const Gappy& g : gappy_series()) {
      SCOPED_TRACE(std::string(c.what) + ", " + g.what);
      const std::vector<double>& x = g.x;
      const Filtered f = gappy(*owned.filter, x);
      std::vector<std::vector<double>> impulses;
      for (std::size_t r = 0; r < np; ++r) {
        std::vector<double> one = x;
        for (std::size_t i = 0; i < x.size(); ++i) {
          if (!std::isnan(one[i])) one[i] = i % np == r ? 1 : 0;
        }
        impulses.push_back(gappy(*owned.filter, one).y);
      }
      std::size_t checked = 0;
      for (std::size_t s = left; s + np - left <= x.size(); ++s) {
        const double* window = x.data() + (s - left);
        if (std::none_of(window, window + np, [](double v) { return std::isnan(v); })) continue;
        if (std::isnan(f.y[s])) continue;  // too few samples
        double sum = 0;
        for (std::size_t k = 0; k < np; ++k) {
          const double weight = impulses[(s - left + k) % np][s];
          const double term = weight * (std::isnan(window[k]) ? 0 : window[k]);
          sum = k == 0 ? term : sum + term;
        }
        ASSERT_TRUE(same_bits(f.y[s], sum)) << "output " << s << ": " << f.y[s] << " " << sum;
        ++checked;
      }
      EXPECT_GT(checked, 0U);
    }
  }
}

TEST(Gappy, LeavesEveryWindowWithAGapUnfitWhenItNeedsAllItsSamples) {
  const talmo_filter_design mirror = design(21, 3, 1, TALMO_EDGES_MIRROR);
  const Owned owned(mirror);
  for (const Gappy& g : gappy_series()) {
    SCOPED_TRACE(g.what);
    const std::vector<double>& x = g.x;
    for (const int keep : {0, 1}) {
      const Filtered f = gappy(*owned.filter, x, 0, 21, keep);
      std::size_t gaps = 0;
      std::size_t kept = 0;
      for (std::size_t s = 0; s < x.size(); ++s) {
        bool gap = false;
        for (long k = -10; k <= 10; ++k) {
          gap = gap || std::isnan(extended(x, static_cast<long>(s) + k, mirror));
        }
        ASSERT_EQ(std::isnan(f.y[s]), gap) << "output " << s;
        gaps += gap ? 1 : 0;
        kept += keep != 0 && std::isnan(x[s]) ? 1 : 0;
      }
      EXPECT_EQ(f.unfit, gaps - kept);
    }
  }
}

TEST(Gappy, CountsWindowsWithTooFewSamplesAndFillsOrKeepsGaps) {
  // Samples 3..6 missing: a window of 5 about samples 4 and 5 holds one.
  std::vector<double> x(12);
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = 2.0 * static_cast<double>(i) + 1;
  x[3] = x[4] = x[5] = x[6] = NaN;
  const Owned line(design(5, 1, 0, TALMO_EDGES_FIT));
  Filtered f = gappy(*line.filter, x);
  EXPECT_EQ(f.unfit, 2U);  // the windows 2..6 and 3..7 of samples 4 and 5
  EXPECT_TRUE(std::isnan(f.y[4]) && std::isnan(f.y[5]));
  EXPECT_NEAR(f.y[3], 7, 1e-13);  // filled: the line through 1..5 and 2..6's present samples
  EXPECT_NEAR(f.y[6], 13, 1e-13);
  f = gappy(*line.filter, x, 0, 0, 1);
  EXPECT_EQ(f.unfit, 0U);  // the gaps kept: only missing samples had too few
  EXPECT_TRUE(std::isnan(f.y[3]) && std::isnan(f.y[6]));
  EXPECT_NEAR(f.y[2], 5, 1e-13);
  f = gappy(*line.filter, x, 0, 3);
  EXPECT_EQ(f.unfit, 4U);  // three present samples needed: the windows of samples 3 to 6
  // The running integral of the line 2t + 1 over samples numbered from 0,
  // NaN from the first step without a fit on.
  const Owned integral(design(5, 1, -1, TALMO_EDGES_FIT));
  f = gappy(*integral.filter, x);
  EXPECT_EQ(f.y[0], 0);
  EXPECT_NEAR(f.y[3], SPACING * (3 * 3 + 3), 1e-13);  // the integral of 2i + 1 from 0 to 3
  EXPECT_TRUE(std::isnan(f.y[4]) && std::isnan(f.y[11]));
}

TEST(Gappy, GivesTheSameBitsOnAnyNumberOfThreads) {
  const std::vector<double> x = series(100000, 0.01, 9);
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    const Owned owned(c.design);
    const Filtered one = gappy(*owned.filter, x, 1);
    for (const int threads : {3, 16}) {
      const Filtered more = gappy(*owned.filter, x, threads);
      EXPECT_EQ(more.unfit, one.unfit);
      std::size_t differ = 0;
      for (std::size_t s = 0; s < x.size(); ++s) differ += same_bits(more.y[s], one.y[s]) ? 0 : 1;
      EXPECT_EQ(differ, 0U) << threads << " threads";
    }
  }
}

TEST(Gappy, RefusesANullFilterOrSeries) {
  double y = 0;
  std::size_t unfit = 7;
  EXPECT_EQ(talmo_filter_gappy(nullptr, &y, 1, 1, &y, 1, 0, 0, 0, &unfit), TALMO_FILTER_NULL);
  EXPECT_EQ(unfit, 0U);
  const Owned owned(design(5, 2, 0, TALMO_EDGES_FIT));
  EXPECT_EQ(talmo_filter_gappy(owned.filter, nullptr, 1, 1, &y, 1, 0, 0, 0, nullptr),
            TALMO_FILTER_NULL);
  const std::vector<double> short_series(4, 1.0);
  std::vector<double> out(4);
  EXPECT_EQ(talmo_filter_gappy(owned.filter, short_series.data(), 4, 1, out.data(), 1, 0, 0, 0,
                               nullptr),
            TALMO_FILTER_TOO_SHORT);
}

}  // namespace
}  // namespace talmo::filter
