// Making a filter (its rows of weights from the exact engine, with fitted
// edges or without), and applying one whose every output is an exact sum.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "talmo/filter.hpp"

namespace {

talmo_filter_design design(const benchmark::State& state) {
  return {static_cast<int>(state.range(0)),
          static_cast<int>(state.range(1)),
          static_cast<int>(state.range(2)),
          1.0,
          0,
          static_cast<talmo_edges>(state.range(3)),
          0,
          TALMO_METHOD_DIRECT};
}

// Arguments: NP, degree, ND, edges.
void BM_FilterDesign(benchmark::State& state) {
  const talmo_filter_design d = design(state);
  for (auto _ : state) {
    const talmo::filter::Filter filter(d);
    benchmark::DoNotOptimize(&filter);
  }
}

constexpr int FIT = TALMO_EDGES_FIT;
constexpr int MIRROR = TALMO_EDGES_MIRROR;

BENCHMARK(BM_FilterDesign)
    ->ArgNames({"np", "degree", "nd", "edges"})
    ->Args({21, 3, 0, FIT})
    ->Args({101, 20, 0, FIT})
    ->Args({1001, 2, 0, FIT})
    ->Args({1001, 20, 0, FIT})
    ->Args({1001, 100, 0, FIT})
    ->Args({1001, 150, 0, FIT})
    ->Args({1001, 900, 0, MIRROR})
    ->Args({1001, 900, 0, FIT})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Arguments: NP, degree, ND, edges; 10^6 samples. NP 21 with degree 20 and
// ND 10 has a centre row of 1-norm 4263: every output is an exact sum.
void BM_ExactSums(benchmark::State& state) {
  const talmo::filter::Filter filter(design(state));
  const std::size_t n = 1'000'000;
  std::vector<double> x(n);
  std::vector<double> y(n);
  for (std::size_t i = 0; i < n; ++i) x[i] = std::sin(0.001 * static_cast<double>(i));
  for (auto _ : state) {
    filter.apply(x.data(), n, 1, y.data(), 1);
    benchmark::DoNotOptimize(y.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n));
}

BENCHMARK(BM_ExactSums)
    ->ArgNames({"np", "degree", "nd", "edges"})
    ->Args({21, 20, 10, MIRROR})
    ->Args({21, 20, 1, MIRROR})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
