// The time STENCIL takes for one request, and on average over every request
// the dialogue can pass.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "engine/engine.h"

namespace {

using talmo::NMAX;

struct Arrays {
  talmo::engine::Workspace w{};

  std::int16_t stencil(std::int16_t np, std::int16_t ni, std::int16_t nd, std::int16_t ns) {
    const std::int16_t nmax = NMAX;
    std::int16_t ierr = 0;
    talmo::engine::STENCIL(w.S, w.SMAT, w.WRK1, w.WRK2, w.LMAT, w.WVEC, nmax, np, nd, ns, ni, ierr);
    benchmark::DoNotOptimize(w.S);
    benchmark::ClobberMemory();
    return ierr;
  }
};

// Arguments NP, ND, NS; the point is the middle one, NP/2.
void BM_Stencil(benchmark::State& state) {
  const auto np = static_cast<std::int16_t>(state.range(0));
  const auto nd = static_cast<std::int16_t>(state.range(1));
  const auto ns = static_cast<std::int16_t>(state.range(2));
  const auto ni = static_cast<std::int16_t>(np / 2);
  Arrays a;
  for (auto _ : state) {
    if (a.stencil(np, ni, nd, ns) != 0) state.SkipWithError("refused");
  }
}

void requests(benchmark::internal::Benchmark* b) {
  for (const int np : {5, 10, 20}) {
    for (const int nd : {-1, 0, 1}) {
      for (const int ns : {0, 1, np - 1}) b->Args({np, nd, ns});
    }
  }
}

BENCHMARK(BM_Stencil)->ArgNames({"NP", "ND", "NS"})->Apply(requests)->Unit(benchmark::kMicrosecond);

// Every request of NP 2..20 with every ND and NS, NI = NP/2; the counter
// "per_request" is the mean time of one.
void BM_StencilAllRequests(benchmark::State& state) {
  Arrays a;
  int count = 0;
  for (auto _ : state) {
    count = 0;
    for (std::int16_t np = 2; np <= NMAX; ++np) {
      for (std::int16_t nd = -1; nd < np; ++nd) {
        for (std::int16_t ns = 0; ns < np; ++ns) {
          a.stencil(np, static_cast<std::int16_t>(np / 2), nd, ns);
          ++count;
        }
      }
    }
  }
  state.counters["per_request"] = benchmark::Counter(
      count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_StencilAllRequests)->Unit(benchmark::kMillisecond);

}  // namespace
