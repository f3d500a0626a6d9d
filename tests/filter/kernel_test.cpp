// Every build of the weighted sums that this CPU runs gives the bits of the
// plain sum taken in the order of the weights, whatever the tile's remainder.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "kernel.h"
#include "talmo/filter.hpp"

namespace talmo::filter {
namespace {

// Weights and samples of mixed signs and magnitudes, so that the order of
// the additions shows in the last bits.
std::vector<double> mixed(std::size_t n, double seed) {
  std::vector<double> v(n);
  for (std::size_t i = 0; i < n; ++i) {
    const auto t = static_cast<double>(i) + seed;
    v[i] = std::sin(1.7 * t) * std::pow(10.0, static_cast<double>(i % 7) - 3) + 1.0 / (t + 0.5);
  }
  return v;
}

bool same_bits(const std::vector<double>& a, const std::vector<double>& b) {
  return std::ranges::equal(a, b, [](double p, double q) {
    return std::bit_cast<std::uint64_t>(p) == std::bit_cast<std::uint64_t>(q);
  });
}

TEST(Kernel, EveryVersionThisCpuRunsGivesThePlainSumsBits) {
  struct Case {
    std::size_t m;
    std::size_t n;
  };
  // Outputs fewer than any tile, a tile and a remainder of each, and windows
  // from one weight to the largest.
  const Case cases[] = {{1, 100}, {2, 7}, {5, 23}, {21, 1000}, {21, 64 * 3 + 31},
                        {101, 517}, {1001, 300}, {7, 0}};
  int compared = 0;
  for (const KernelVersion& version : kernel_versions()) {
    if (!version.runs_here()) continue;
    ++compared;
    for (const Case& c : cases) {
      const std::vector<double> w = mixed(c.m, 0.25);
      const std::vector<double> x = mixed(c.n + c.m - 1, 3.5);
      std::vector<double> plain(c.n);
      for (std::size_t i = 0; i < c.n; ++i) {
        plain[i] = w[0] * x[i];
        for (std::size_t k = 1; k < c.m; ++k) plain[i] += w[k] * x[i + k];
      }
      std::vector<double> y(c.n);
      version.correlate(w.data(), c.m, x.data(), c.n, y.data());
      EXPECT_TRUE(same_bits(y, plain)) << version.name << ", " << c.m << " weights, " << c.n
                                       << " outputs";
    }
  }
  EXPECT_GE(compared, 1);
  RecordProperty("versions_compared", compared);
}

TEST(Kernel, EveryVersionSumsRowsHeldByPlaceInTheOrderOfEachRow) {
  struct Case {
    std::size_t m;
    std::size_t n;
    std::size_t stride;
  };
  // Fewer outputs than a group, a group and a part, the 21 of a common
  // window, beyond the widest tile; rows wider apart than the outputs.
  const Case cases[] = {{1, 1, 1}, {3, 5, 5}, {21, 21, 21}, {21, 9, 21}, {21, 17, 30},
                        {101, 101, 101}, {5, 131, 140}, {7, 0, 7}};
  for (const KernelVersion& version : kernel_versions()) {
    if (!version.runs_here()) continue;
    for (const Case& c : cases) {
      // Read a group beyond the last output, as correlate_rows may.
      const std::vector<double> w = mixed(c.m * c.stride + ROW_GROUP, 0.75);
      const std::vector<double> x = mixed(c.n + c.m + ROW_GROUP, 2.5);
      std::vector<double> plain(c.n);
      for (std::size_t i = 0; i < c.n; ++i) {
        plain[i] = w[i] * x[i];
        for (std::size_t k = 1; k < c.m; ++k) plain[i] += w[k * c.stride + i] * x[i + k];
      }
      std::vector<double> y(c.n);
      version.correlate_rows(w.data(), c.stride, c.m, x.data(), c.n, y.data());
      EXPECT_TRUE(same_bits(y, plain)) << version.name << ", " << c.m << " weights, " << c.n
                                       << " outputs";
    }
  }
}

TEST(Kernel, EveryVersionFindsEachNaNAndNoInfinity) {
  const double nan = std::nan("");
  const double infinity = HUGE_VAL;
  std::vector<double> x = mixed(300, 1.5);
  // Alone and side by side, at the ends of groups and blocks, the last one.
  const std::vector<std::size_t> at = {0, 7, 8, 31, 32, 33, 100, 101, 102, 103, 255, 299};
  for (const std::size_t i : at) x[i] = nan;
  x[50] = infinity;
  x[51] = -infinity;
  for (const KernelVersion& version : kernel_versions()) {
    if (!version.runs_here()) continue;
    for (const std::size_t n : {std::size_t{300}, std::size_t{299}, std::size_t{40}, std::size_t{0}}) {
      std::vector<std::size_t> expected;
      std::copy_if(at.begin(), at.end(), std::back_inserter(expected),
                   [&](std::size_t i) { return i < n; });
      std::vector<std::size_t> found = {7};  // replaced, not added to
      version.find_nans(x.data(), n, found);
      EXPECT_EQ(found, expected) << version.name << ", " << n << " samples";
    }
  }
}

TEST(Kernel, TheVersionInUseIsTheLastThisCpuRunsAndIsNamedByTheLibrary) {
  const KernelVersion* last = nullptr;
  for (const KernelVersion& version : kernel_versions()) {
    if (version.runs_here()) last = &version;
  }
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(&kernel_in_use(), last);
  EXPECT_EQ(std::string(talmo_filter_kernel()), last->name);
}

}  // namespace
}  // namespace talmo::filter
