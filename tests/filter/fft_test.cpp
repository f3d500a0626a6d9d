// The FFT's sums against the exact sums of the same rounded weights and
// samples, the edges and the samples that are not finite as the direct
// kernel has them, and which rows the automatic choice gives the FFT.
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "plan.h"
#include "talmo/filter.hpp"

namespace talmo::filter {
namespace {

// What the manual page promises of the FFT, relative to the largest sample
// and the weights' sum of magnitudes.
constexpr double PROMISE = 1e-14;

Request request(int np, int degree, int nd, talmo_method method,
                talmo_edges edges = TALMO_EDGES_MIRROR) {
  Request r;
  r.np = np;
  r.degree = degree;
  r.nd = nd;
  r.spacing = mpq_class(1, 4);
  r.edges = edges;
  r.method = method;
  return r;
}

Plan plan_of(const Request& r) { return *make_plan(r).plan; }

Design design_of(const Request& r) {
  return {r.np, r.degree, r.nd, r.spacing.get_d(), 0, r.edges, 0, r.method};
}

std::vector<double> filtered(const Request& r, const std::vector<double>& x) {
  std::vector<double> y(x.size());
  Filter(design_of(r)).apply(x.data(), x.size(), 1, y.data(), 1);
  return y;
}

// A slow wave with noise on an offset, of a few thousand samples.
std::vector<double> wave(std::size_t n, double offset) {
  std::vector<double> x(n);
  for (std::size_t i = 0; i < n; ++i) {
    const auto t = static_cast<double>(i);
    x[i] = offset + std::sin(0.003 * t) + 0.1 * std::cos(0.7 * t * t);
  }
  return x;
}

TEST(Fft, EveryInteriorOutputWithinThePromiseOfTheExactSumAndTheDirectKernelsToo) {
  struct Case {
    const char* what;
    Request r;
    double offset;
  };
  const Case cases[] = {
      {"101 samples of degree 3", request(101, 3, 0, TALMO_METHOD_FFT), 0},
      {"101 samples of degree 20, on an offset", request(101, 20, 0, TALMO_METHOD_FFT), 1000},
      {"second derivative", request(151, 4, 2, TALMO_METHOD_FFT), 0},
      {"1001 samples of degree 20", request(1001, 20, 0, TALMO_METHOD_FFT), 0},
      {"a fit through every sample", request(201, 200, 0, TALMO_METHOD_FFT), 0},
  };
  for (const Case& c : cases) {
    const Plan plan = plan_of(c.r);
    const std::vector<double>& w = plan.centre;
    const std::vector<double> x = wave(9000, c.offset);
    const std::vector<double> fft = filtered(c.r, x);
    Request direct_request = c.r;
    direct_request.method = TALMO_METHOD_DIRECT;
    const std::vector<double> direct = filtered(direct_request, x);
    double magnitudes = 0;
    for (const double v : w) magnitudes += std::fabs(v);
    double largest = 0;
    for (const double v : x) largest = std::max(largest, std::fabs(v));
    const double bound = PROMISE * magnitudes * largest;
    // Every output away from the mirrored edges, a few hundred of them exactly.
    for (std::size_t s = plan.left; s + w.size() - plan.left <= x.size(); s += 17) {
      mpq_class sum = 0;
      for (std::size_t k = 0; k < w.size(); ++k) sum += mpq_class(w[k]) * x[s - plan.left + k];
      const double exact = sum.get_d();
      EXPECT_NEAR(fft[s], exact, bound) << c.what << ", output " << s;
      EXPECT_NEAR(direct[s], exact, bound) << c.what << ", output " << s;
    }
  }
}

TEST(Fft, TheEdgesOfAFitAreTheDirectKernelsBitForBitAndANanStaysInItsWindows) {
  const Request fft = request(121, 5, 1, TALMO_METHOD_FFT, TALMO_EDGES_FIT);
  Request direct = fft;
  direct.method = TALMO_METHOD_DIRECT;
  std::vector<double> x = wave(6000, 0);
  x[3000] = std::numeric_limits<double>::quiet_NaN();
  const std::vector<double> by_fft = filtered(fft, x);
  const std::vector<double> by_sums = filtered(direct, x);
  for (std::size_t s = 0; s < x.size(); ++s) {
    if (s < 60 || s >= x.size() - 60) {
      EXPECT_EQ(by_fft[s], by_sums[s]) << "output " << s;
    } else {
      EXPECT_EQ(std::isnan(by_fft[s]), std::isnan(by_sums[s])) << "output " << s;
    }
  }
  EXPECT_TRUE(std::isnan(by_fft[3000 - 60]));
  EXPECT_FALSE(std::isnan(by_fft[3000 - 61]));
}

TEST(Fft, TheAutomaticChoiceTakesItForLongWindowsWhoseWeightsItSumsAsWell) {
  struct Case {
    const char* what;
    Request r;
    bool fft;
  };
  const Case cases[] = {
      {"a short window", request(21, 3, 0, TALMO_METHOD_AUTO), false},
      {"a long window", request(101, 3, 0, TALMO_METHOD_AUTO), true},
      {"the longest", request(1001, 20, 0, TALMO_METHOD_AUTO), true},
      {"a fit through every sample: the sample itself", request(101, 100, 0, TALMO_METHOD_AUTO),
       false},
      {"direct asked for", request(1001, 20, 0, TALMO_METHOD_DIRECT), false},
      {"the FFT asked for", request(5, 2, 0, TALMO_METHOD_FFT), true},
  };
  for (const Case& c : cases) EXPECT_EQ(plan_of(c.r).overlap != nullptr, c.fft) << c.what;
  // A second derivative at a spacing of 2^-20: weights whose every output
  // is an exact dot product, which no FFT is made for.
  Request exact = request(101, 3, 2, TALMO_METHOD_FFT);
  exact.spacing = mpq_class(1, 1 << 20);
  EXPECT_EQ(plan_of(exact).overlap, nullptr);
}

}  // namespace
}  // namespace talmo::filter
