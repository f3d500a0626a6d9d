// What the machine can do for the filter's work, the figures beside which
// its own are read: the weighted sums as the plainest loop takes them in the
// same order (built for this CPU), and memcpy, the streaming limit.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// The outputs of one pass over the weights: they stay in the first-level cache.
constexpr std::size_t BLOCK = 1024;

// y[i] = w[0]·x[i] + ... + w[m - 1]·x[i + m - 1], weight after weight over a
// block of outputs: each output's sum in the order of the weights.
void plain_loop(const double* w, std::size_t m, const double* x, std::size_t n, double* y) {
  for (std::size_t i0 = 0; i0 < n; i0 += BLOCK) {
    const std::size_t count = std::min(BLOCK, n - i0);
    double* out = y + i0;
    const double* in = x + i0;
    for (std::size_t i = 0; i < count; ++i) out[i] = w[0] * in[i];
    for (std::size_t k = 1; k < m; ++k)
      for (std::size_t i = 0; i < count; ++i) out[i] += w[k] * in[i + k];
  }
}

// Arguments: weights, outputs.
void BM_PlainLoop(benchmark::State& state) {
  const auto m = static_cast<std::size_t>(state.range(0));
  const auto n = static_cast<std::size_t>(state.range(1));
  std::vector<double> w(m, 1.0 / static_cast<double>(m));
  std::vector<double> x(n + m - 1);
  std::vector<double> y(n);
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = std::sin(0.001 * static_cast<double>(i));
  for (auto _ : state) {
    plain_loop(w.data(), m, x.data(), n, y.data());
    benchmark::DoNotOptimize(y.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n));
}
BENCHMARK(BM_PlainLoop)
    ->ArgNames({"m", "n"})
    ->Args({21, 10'000'000})
    ->Args({101, 10'000'000})
    ->Args({1001, 1'000'000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Copies n doubles shared out between the threads, each its own part.
void BM_Memcpy(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0)) / static_cast<std::size_t>(state.threads());
  std::vector<double> from(n, 1.0);
  std::vector<double> to(n, 0.0);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), n * sizeof(double));
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n));
}
BENCHMARK(BM_Memcpy)
    ->ArgName("n")
    ->Arg(10'000'000)
    ->Threads(1)
    ->Threads(static_cast<int>(std::max(1U, std::thread::hardware_concurrency())))
    ->UseRealTime();

}  // namespace
