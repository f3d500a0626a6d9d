// The filter of uneven and gappy series: samples a second through
// talmo_filter_uneven for ten million samples at uneven abscissae, window 21
// and degree 3 (the speed target), without and with standard deviations and
// standard errors, and for an evenly spaced series with 1 % of it missing.
#include <benchmark/benchmark.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "talmo/filter.hpp"

namespace {

// Arguments: samples, uneven (1) or evenly spaced with 1 % missing (0),
// with sigma and standard errors (1) or not (0).
void BM_Uneven(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const bool uneven = state.range(1) != 0;
  const bool weighted = state.range(2) != 0;
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<double> t(n), y(n), sigma(n, 0.1), out(n), error(n);
  double at = 0;
  for (std::size_t i = 0; i < n; ++i) {
    at += uneven ? 0.5 + unit(random) : 1.0;
    t[i] = at;
    y[i] = std::sin(0.001 * at) + 0.1 * (unit(random) - 0.5);
    if (!uneven && unit(random) < 0.01) y[i] = std::numeric_limits<double>::quiet_NaN();
  }
  talmo_uneven_design design{};
  design.np = 21;
  design.degree = 3;
  for (auto _ : state) {
    const int status = talmo_filter_uneven(&design, t.data(), y.data(), weighted ? sigma.data() : nullptr,
                                           n, out.data(), weighted ? error.data() : nullptr, nullptr,
                                           nullptr, nullptr, 0);
    if (status != TALMO_UNEVEN_OK) state.SkipWithError("talmo_filter_uneven failed");
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n));
}

BENCHMARK(BM_Uneven)
    ->ArgNames({"samples", "uneven", "weighted"})
    ->Args({10'000'000, 1, 0})
    ->Args({10'000'000, 1, 1})
    ->Args({10'000'000, 0, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Evenly spaced samples with 1 % of them missing through talmo_filter_gappy,
// beside the uniform filter on the same series without them (BM_Filter):
// window 21, degree 3. Argument: the missing samples in ten thousand.
void BM_Gappy(benchmark::State& state) {
  constexpr std::size_t n = 10'000'000;
  const double missing = static_cast<double>(state.range(0)) / 1e4;
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<double> x(n), y(n);
  for (std::size_t i = 0; i < n; ++i) {
    x[i] = std::sin(0.001 * static_cast<double>(i)) + 0.1 * (unit(random) - 0.5);
    if (unit(random) < missing) x[i] = std::numeric_limits<double>::quiet_NaN();
  }
  const talmo_filter_design design{21, 3, 0, 1.0, 0, TALMO_EDGES_FIT, 0, TALMO_METHOD_AUTO};
  const talmo::filter::Filter filter(design);
  for (auto _ : state) {
    filter.apply_gappy(x.data(), n, 1, y.data(), 1);
    benchmark::DoNotOptimize(y.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n));
}

BENCHMARK(BM_Gappy)
    ->ArgNames({"missing_in_10000"})
    ->Arg(0)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
