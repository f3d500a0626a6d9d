// The weighted sums, written so that the compiler keeps a tile of outputs in
// vector registers and adds one weight's products to all of them at a time:
// each output's sum still runs in the order of the weights, so no
// reassociation (and no -ffast-math) is needed to vectorise it.
#include "kernel.h"

namespace talmo::filter {
namespace {

// Outputs computed together: 24 doubles are twelve of the sixteen SSE2
// registers, which leaves room for a weight and a product; both GCC and
// Clang then keep the tile in registers (16 or 32 run measurably slower).
constexpr std::size_t TILE = 24;

void correlate_tile(const double* w, std::size_t m, const double* x, double* y) {
  double acc[TILE];
  for (std::size_t j = 0; j < TILE; ++j) acc[j] = w[0] * x[j];
  for (std::size_t k = 1; k < m; ++k) {
    const double wk = w[k];
    const double* xk = x + k;
    for (std::size_t j = 0; j < TILE; ++j) acc[j] += wk * xk[j];
  }
  for (std::size_t j = 0; j < TILE; ++j) y[j] = acc[j];
}

}  // namespace

void correlate(const double* w, std::size_t m, const double* x, std::size_t n, double* y) {
  std::size_t i = 0;
  for (; i + TILE <= n; i += TILE) correlate_tile(w, m, x + i, y + i);
  for (; i < n; ++i) y[i] = dot(w, m, x + i);
}

double dot(const double* w, std::size_t m, const double* x) {
  double sum = w[0] * x[0];
  for (std::size_t k = 1; k < m; ++k) sum += w[k] * x[k];
  return sum;
}

}  // namespace talmo::filter
