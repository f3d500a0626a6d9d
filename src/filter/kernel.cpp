// The weighted sums, written so that the compiler keeps a tile of outputs in
// vector registers and adds one weight's products to all of them at a time:
// each output's sum still runs in the order of the weights, so no
// reassociation (and no -ffast-math) is needed to vectorise it. The same
// source is built once for each instruction set below; without contraction
// into fused multiply-adds every build gives the same bits.
#include "kernel.h"

namespace talmo::filter {
namespace {

template <std::size_t TILE>
[[gnu::always_inline]] inline void correlate_tile(const double* w, std::size_t m, const double* x,
                                                  double* y) {
  double acc[TILE];
  for (std::size_t j = 0; j < TILE; ++j) acc[j] = w[0] * x[j];
  for (std::size_t k = 1; k < m; ++k) {
    const double wk = w[k];
    const double* xk = x + k;
    for (std::size_t j = 0; j < TILE; ++j) acc[j] += wk * xk[j];
  }
  for (std::size_t j = 0; j < TILE; ++j) y[j] = acc[j];
}

template <std::size_t TILE>
[[gnu::always_inline]] inline void correlate_tiles(const double* w, std::size_t m, const double* x,
                                                   std::size_t n, double* y) {
  std::size_t i = 0;
  for (; i + TILE <= n; i += TILE) correlate_tile<TILE>(w, m, x + i, y + i);
  for (; i < n; ++i) y[i] = dot(w, m, x + i);
}

// The tiles are the fastest measured with GCC and Clang at 5 to 101 weights:
// 24 outputs are twelve of SSE2's sixteen registers, which leaves room for a
// weight and a product; the wider registers of AVX2 and AVX-512 take 32 and
// 64 (a tile much larger spills and runs measurably slower).
void correlate_x86_64(const double* w, std::size_t m, const double* x, std::size_t n, double* y) {
  correlate_tiles<24>(w, m, x, n, y);
}

bool always() { return true; }

#if defined(__x86_64__)
[[gnu::target("arch=x86-64-v3")]] void correlate_v3(const double* w, std::size_t m,
                                                    const double* x, std::size_t n, double* y) {
  correlate_tiles<32>(w, m, x, n, y);
}

[[gnu::target("arch=x86-64-v4")]] void correlate_v4(const double* w, std::size_t m,
                                                    const double* x, std::size_t n, double* y) {
  correlate_tiles<64>(w, m, x, n, y);
}

bool has_v3() {
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") &&
         __builtin_cpu_supports("bmi2");
}

bool has_v4() {
  return has_v3() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl");
}
#endif

constexpr KernelVersion VERSIONS[] = {
    {"x86-64", always, correlate_x86_64},
#if defined(__x86_64__)
    {"x86-64-v3", has_v3, correlate_v3},
    {"x86-64-v4", has_v4, correlate_v4},
#endif
};

const KernelVersion& best_version() {
  const KernelVersion* best = &VERSIONS[0];
  for (const KernelVersion& v : VERSIONS) {
    if (v.runs_here()) best = &v;
  }
  return *best;
}

}  // namespace

std::span<const KernelVersion> kernel_versions() { return VERSIONS; }

const KernelVersion& kernel_in_use() {
  static const KernelVersion& chosen = best_version();
  return chosen;
}

void correlate(const double* w, std::size_t m, const double* x, std::size_t n, double* y) {
  kernel_in_use().correlate(w, m, x, n, y);
}

double dot(const double* w, std::size_t m, const double* x) {
  double sum = w[0] * x[0];
  for (std::size_t k = 1; k < m; ++k) sum += w[k] * x[k];
  return sum;
}

}  // namespace talmo::filter
