// The weighted sums, written so that the compiler keeps a tile of outputs in
// vector registers and adds one weight's products to all of them at a time:
// each output's sum still runs in the order of the weights, so no
// reassociation (and no -ffast-math) is needed to vectorise it. The same
// source is built once for each instruction set below; without contraction
// into fused multiply-adds every build gives the same bits.
#include "kernel.h"

#include <algorithm>
#include <cstring>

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

// A tile of GROUPS groups of outputs of rows held by place (as
// correlate_rows takes them), its first n stored.
template <std::size_t GROUPS>
[[gnu::always_inline]] inline void rows_tile(const double* w, std::size_t stride, std::size_t m,
                                             const double* x, std::size_t n, double* y) {
  constexpr std::size_t TILE = GROUPS * ROW_GROUP;
  double acc[TILE];
  for (std::size_t j = 0; j < TILE; ++j) acc[j] = w[j] * x[j];
  for (std::size_t k = 1; k < m; ++k) {
    const double* wk = w + k * stride;
    const double* xk = x + k;
    for (std::size_t j = 0; j < TILE; ++j) acc[j] += wk[j] * xk[j];
  }
  // Through a copy, so that the sums stay in registers while they are taken.
  double sums[TILE];
  for (std::size_t j = 0; j < TILE; ++j) sums[j] = acc[j];
  std::copy_n(sums, n, y);
}

// The last n outputs, fewer than a tile of GROUPS groups, in the groups they
// fill.
template <std::size_t GROUPS>
[[gnu::always_inline]] inline void rows_rest(const double* w, std::size_t stride, std::size_t m,
                                             const double* x, std::size_t n, double* y) {
  if constexpr (GROUPS > 1) {
    if (n <= (GROUPS - 1) * ROW_GROUP) {
      rows_rest<GROUPS - 1>(w, stride, m, x, n, y);
      return;
    }
  }
  rows_tile<GROUPS>(w, stride, m, x, n, y);
}

template <std::size_t GROUPS>
[[gnu::always_inline]] inline void rows_tiles(const double* w, std::size_t stride, std::size_t m,
                                              const double* x, std::size_t n, double* y) {
  constexpr std::size_t TILE = GROUPS * ROW_GROUP;
  std::size_t i = 0;
  for (; i + TILE <= n; i += TILE) rows_tile<GROUPS>(w + i, stride, m, x + i, TILE, y + i);
  if (i < n) rows_rest<GROUPS>(w + i, stride, m, x + i, n - i, y + i);
}

// Eight doubles in vector registers (four of SSE2's, one of AVX-512's),
// each operation on them taken lane by lane.
using Lanes = double __attribute__((vector_size(8 * sizeof(double))));

// Whether x[0..N) (N a multiple of 8) may hold a NaN: x·0 is 0 for a finite
// sample and NaN for the others, so that the products' sum is NaN when one
// is (an infinity too, which the look one by one then passes over).
template <std::size_t N>
[[gnu::always_inline]] inline bool any_nan(const double* x) {
  Lanes sum;
  std::memcpy(&sum, x, sizeof sum);
  sum *= 0;
  for (std::size_t b = 8; b < N; b += 8) {
    Lanes part;
    std::memcpy(&part, x + b, sizeof part);
    sum += part * 0;
  }
  return std::isnan(((sum[0] + sum[4]) + (sum[2] + sum[6])) + ((sum[1] + sum[5]) + (sum[3] + sum[7])));
}

// A block of samples with a NaN is looked at in groups, and a group with
// one sample by sample: a NaN in a hundred costs little more than none.
[[gnu::always_inline]] inline void nans_of(const double* x, std::size_t n,
                                           std::vector<std::size_t>& at) {
  constexpr std::size_t BLOCK = 32;
  constexpr std::size_t GROUP = 8;
  at.clear();
  const auto look = [&](std::size_t from, std::size_t to) {
    for (std::size_t k = from; k < to; ++k) {
      if (std::isnan(x[k])) at.push_back(k);
    }
  };
  std::size_t i = 0;
  for (; i + BLOCK <= n; i += BLOCK) {
    if (!any_nan<BLOCK>(x + i)) continue;
    for (std::size_t g = i; g < i + BLOCK; g += GROUP) {
      if (any_nan<GROUP>(x + g)) look(g, g + GROUP);
    }
  }
  look(i, n);
}

// The tiles are the fastest measured with GCC and Clang at 5 to 101 weights:
// 24 outputs are twelve of SSE2's sixteen registers, which leaves room for a
// weight and a product; the wider registers of AVX2 and AVX-512 take 32 and
// 64 (a tile much larger spills and runs measurably slower).
void correlate_x86_64(const double* w, std::size_t m, const double* x, std::size_t n, double* y) {
  correlate_tiles<24>(w, m, x, n, y);
}

// Rows held by place load a weight for each output beside its sample: a tile
// of three groups is what SSE2's registers hold, and it covers the 21 outputs
// of a common window at once.
void correlate_rows_x86_64(const double* w, std::size_t stride, std::size_t m, const double* x,
                           std::size_t n, double* y) {
  rows_tiles<3>(w, stride, m, x, n, y);
}

void find_nans_x86_64(const double* x, std::size_t n, std::vector<std::size_t>& at) {
  nans_of(x, n, at);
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

[[gnu::target("arch=x86-64-v3")]] void correlate_rows_v3(const double* w, std::size_t stride,
                                                         std::size_t m, const double* x,
                                                         std::size_t n, double* y) {
  rows_tiles<4>(w, stride, m, x, n, y);
}

[[gnu::target("arch=x86-64-v4")]] void correlate_rows_v4(const double* w, std::size_t stride,
                                                         std::size_t m, const double* x,
                                                         std::size_t n, double* y) {
  rows_tiles<8>(w, stride, m, x, n, y);
}

[[gnu::target("arch=x86-64-v3")]] void find_nans_v3(const double* x, std::size_t n,
                                                    std::vector<std::size_t>& at) {
  nans_of(x, n, at);
}

[[gnu::target("arch=x86-64-v4")]] void find_nans_v4(const double* x, std::size_t n,
                                                    std::vector<std::size_t>& at) {
  nans_of(x, n, at);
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
    {"x86-64", always, correlate_x86_64, correlate_rows_x86_64, find_nans_x86_64},
#if defined(__x86_64__)
    {"x86-64-v3", has_v3, correlate_v3, correlate_rows_v3, find_nans_v3},
    {"x86-64-v4", has_v4, correlate_v4, correlate_rows_v4, find_nans_v4},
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

void correlate_rows(const double* w, std::size_t stride, std::size_t m, const double* x,
                    std::size_t n, double* y) {
  kernel_in_use().correlate_rows(w, stride, m, x, n, y);
}

void find_nans(const double* x, std::size_t n, std::vector<std::size_t>& at) {
  kernel_in_use().find_nans(x, n, at);
}

double dot(const double* w, std::size_t m, const double* x) {
  double sum = w[0] * x[0];
  for (std::size_t k = 1; k < m; ++k) sum += w[k] * x[k];
  return sum;
}

}  // namespace talmo::filter
