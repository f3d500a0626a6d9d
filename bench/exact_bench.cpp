// The exact engine's time for one request: the dialogue's range (every
// request of np <= 20, and a realistic mix of them), a 101-point window of
// degree 20, 1001 points of degree 10, the extreme of 1001 points through
// every sample, and a filter's every position of one window.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

#include "talmo/exact.hpp"

namespace {

using talmo::exact::Request;
using talmo::exact::Tables;

Request request(int np, int degree, int nd, const mpq_class& x) {
  Request r;
  r.np = np;
  r.degree = degree;
  r.nd = nd;
  r.x = x;
  return r;
}

void compute(const Request& r, Tables& tables, benchmark::State& state) {
  const talmo::exact::Result result = talmo::exact::weights(r, tables);
  if (!result.weights) state.SkipWithError(result.error.c_str());
  benchmark::DoNotOptimize(result);
}

// Arguments NP, degree, ND and x; the tables are kept from one request to
// the next (warm), or made anew for each (cold, with "cold" as fifth argument 1).
void BM_Exact(benchmark::State& state) {
  const Request r = request(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                            static_cast<int>(state.range(2)), static_cast<long>(state.range(3)));
  const bool cold = state.range(4) != 0;
  Tables kept;
  for (auto _ : state) {
    if (cold) {
      Tables fresh;
      compute(r, fresh, state);
    } else {
      compute(r, kept, state);
    }
  }
}

BENCHMARK(BM_Exact)
    ->ArgNames({"NP", "degree", "ND", "x", "cold"})
    ->Args({20, 19, 0, 10, 0})
    ->Args({20, 19, -1, -32768, 0})
    ->Args({20, 19, 10, 32767, 0})
    ->Args({20, 10, 3, -32768, 0})
    ->Args({20, 19, -1, -32768, 1})
    ->Args({101, 20, 0, 51, 0})
    ->Args({101, 20, 0, 51, 1})
    ->Args({1001, 10, 0, 501, 0})
    ->Args({1001, 10, 0, 501, 1})
    ->Args({1001, 10, -1, 1001, 0})
    ->Unit(benchmark::kMicrosecond);

BENCHMARK(BM_Exact)
    ->Name("BM_ExactExtreme")
    ->ArgNames({"NP", "degree", "ND", "x", "cold"})
    ->Args({1001, 1000, 0, 501, 1})
    ->Args({1001, 1000, 0, 1, 1})
    ->Args({1001, 1000, -1, 1001, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The command line's mix: NP 2..20, NI anywhere in 16 bits, every ND from -1
// to NP - 1 and every NS, one Tables for the run.
void BM_ExactMix(benchmark::State& state) {
  std::mt19937 random(1);
  std::vector<Request> mix;
  for (int i = 0; i < 10000; ++i) {
    const int np = std::uniform_int_distribution(2, 20)(random);
    const int nd = std::uniform_int_distribution(-1, np - 1)(random);
    const int ns = std::uniform_int_distribution(0, np - 1)(random);
    const int ni = std::uniform_int_distribution(-32768, 32767)(random);
    mix.push_back(request(np, talmo::exact::degree_from_ns(np, ns), nd, ni));
  }
  Tables tables;
  for (auto _ : state) {
    for (const Request& r : mix) compute(r, tables, state);
  }
  state.counters["per_request"] = benchmark::Counter(
      static_cast<double>(mix.size()),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_ExactMix)->Unit(benchmark::kMillisecond);

// Every request of NP 2..20, every ND and NS, at the ends of the 16-bit
// range, the first point and the middle. "per_request" is the mean, and
// "worst_us" the slowest request, each timed as the best of three.
void BM_ExactEveryRequest(benchmark::State& state) {
  std::vector<Request> all;
  for (int np = 2; np <= 20; ++np) {
    for (int nd = -1; nd < np; ++nd) {
      for (int degree = 0; degree < np; ++degree) {
        for (const int ni : {-32768, 1, np / 2, 32767}) all.push_back(request(np, degree, nd, ni));
      }
    }
  }
  Tables tables;
  double worst = 0;
  for (auto _ : state) {
    for (const Request& r : all) {
      double best = 1e9;
      for (int repeat = 0; repeat < 3; ++repeat) {
        const auto start = std::chrono::steady_clock::now();
        compute(r, tables, state);
        const std::chrono::duration<double, std::micro> took =
            std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
      }
      worst = std::max(worst, best);
    }
  }
  state.counters["per_request"] = benchmark::Counter(
      3.0 * static_cast<double>(all.size()),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["worst_us"] = worst;
}

BENCHMARK(BM_ExactEveryRequest)->Unit(benchmark::kMillisecond);

// A filter's window: the weights at every sample x = 1..NP (value, ND 0)
// or the integral over every unit interval [k, k + 1] (ND -1), one Tables.
void BM_ExactWindow(benchmark::State& state) {
  const int np = static_cast<int>(state.range(0));
  const int degree = static_cast<int>(state.range(1));
  const bool integral = state.range(2) != 0;
  Tables tables;
  for (auto _ : state) {
    for (int k = 1; k <= (integral ? np - 1 : np); ++k) {
      Request r = request(np, degree, 0, k);
      if (integral) r.interval = talmo::exact::Interval{k, k + 1, false};
      compute(r, tables, state);
    }
  }
}

BENCHMARK(BM_ExactWindow)
    ->ArgNames({"NP", "degree", "integral"})
    ->Args({21, 4, 0})
    ->Args({101, 20, 0})
    ->Args({1001, 10, 0})
    ->Args({1001, 10, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
