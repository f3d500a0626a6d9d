// The filter's in-memory kernel: samples a second through talmo_filter_apply
// for a series of ten million samples (larger than the caches, as the common
// Python routine is measured) and of a hundred thousand (in the caches),
// for the window of the speed target (21 samples of degree 3) and others.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "talmo/filter.hpp"

namespace {

// Arguments: NP, degree, ND, edges, samples, method.
void BM_Filter(benchmark::State& state) {
  const talmo_filter_design design{static_cast<int>(state.range(0)),
                                   static_cast<int>(state.range(1)),
                                   static_cast<int>(state.range(2)),
                                   1.0,
                                   0,
                                   static_cast<talmo_edges>(state.range(3)),
                                   0,
                                   static_cast<talmo_method>(state.range(5))};
  const talmo::filter::Filter filter(design);
  const auto n = static_cast<std::size_t>(state.range(4));
  std::vector<double> x(n);
  std::vector<double> y(n);
  for (std::size_t i = 0; i < n; ++i)
    x[i] = std::sin(0.001 * static_cast<double>(i)) + 0.1 * std::cos(0.7 * static_cast<double>(i));
  for (auto _ : state) {
    filter.apply(x.data(), n, 1, y.data(), 1);
    benchmark::DoNotOptimize(y.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n));
}

constexpr int FIT = TALMO_EDGES_FIT;
constexpr int MIRROR = TALMO_EDGES_MIRROR;
constexpr int AUTO = TALMO_METHOD_AUTO;
constexpr int DIRECT = TALMO_METHOD_DIRECT;
constexpr int FFT = TALMO_METHOD_FFT;

BENCHMARK(BM_Filter)
    ->ArgNames({"np", "degree", "nd", "edges", "n", "method"})
    ->Args({21, 3, 0, FIT, 10'000'000, AUTO})
    ->Args({21, 3, 0, FIT, 100'000, AUTO})
    ->Args({21, 3, 0, MIRROR, 10'000'000, AUTO})
    ->Args({21, 3, 1, FIT, 10'000'000, AUTO})
    ->Args({21, 3, -1, FIT, 10'000'000, AUTO})
    ->Args({5, 2, 0, FIT, 10'000'000, AUTO})
    ->Args({101, 20, 0, FIT, 10'000'000, AUTO})
    ->Args({101, 3, 0, MIRROR, 10'000'000, AUTO})
    ->Args({1001, 3, 0, MIRROR, 10'000'000, AUTO})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The direct kernel beside the FFT, window by window, where the two cross.
void crossing(benchmark::internal::Benchmark* b) {
  b->ArgNames({"np", "degree", "nd", "edges", "n", "method"});
  for (const int np : {21, 51, 71, 81, 91, 101, 121, 201, 501, 1001})
    for (const int method : {DIRECT, FFT}) b->Args({np, 3, 0, MIRROR, 1'000'000, method});
}
BENCHMARK(BM_Filter)->Name("BM_FilterMethod")->Apply(crossing)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
