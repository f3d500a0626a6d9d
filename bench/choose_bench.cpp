// Choosing the window and the degree: the default grid of talmo choose (odd
// windows 5 to 201, degrees 0 to 6) on a million noisy samples.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "talmo/filter.hpp"

namespace {

void BM_Choose(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  std::vector<double> y(n);
  std::mt19937_64 random(1);
  std::normal_distribution<double> noise(0, 0.1);
  for (std::size_t i = 0; i < n; ++i)
    y[i] = std::sin(1e-4 * static_cast<double>(i)) + noise(random);
  std::vector<int> windows, degrees;
  for (int np = 5; np <= 201; np += 2) windows.push_back(np);
  for (int d = 0; d <= 6; ++d) degrees.push_back(d);
  for (auto _ : state) {
    const talmo::filter::Choice choice = talmo::filter::choose(y.data(), n, 1, windows, degrees);
    benchmark::DoNotOptimize(choice.best);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n));
}

BENCHMARK(BM_Choose)->ArgName("n")->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
