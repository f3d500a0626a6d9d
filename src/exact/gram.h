// The discrete orthogonal (Gram) polynomials of the points 1..np, in the
// centred variable u = 2x - np - 1 (u runs over -(np-1), -(np-3), ..., np-1):
//     t_0 = 1,  t_1 = u,
//     (k + 1)·t_(k+1) = (2k + 1)·u·t_k - k·(np² - k²)·t_(k-1),
// whole numbers at every sample (the division is exact), with
//     |t_k|² = (np + k)! / ((2k + 1)·(np - k - 1)!)
// and t_k(-u) = (-1)^k·t_k(u). s_k = k!·t_k has whole coefficients:
//     s_(k+1) = (2k + 1)·u·s_k - k²·(np² - k²)·s_(k-1).
#pragma once

#include <gmpxx.h>

#include <cstddef>
#include <list>
#include <vector>

#include "talmo/exact.hpp"

namespace talmo::exact {

// What the Gram polynomials of one np give, for the degrees asked so far.
struct Grid {
  explicit Grid(int np);

  int np;
  int half;  // the samples 1..half are the first half, the middle one included
  // rows[k][i] = t_k at sample i + 1, for i < half; the first rows only when
  // memory is short.
  std::vector<std::vector<mpz_class>> rows;
  std::vector<mpz_class> norms;  // k!·|t_k|²
  // t_(pair_degree) and t_(pair_degree + 1) at the first half of the samples,
  // as rows holds them, for the weights at the samples (see samples.cpp);
  // pair_degree is -1 until they are asked for.
  int pair_degree = -1;
  std::vector<mpz_class> pair_low;
  std::vector<mpz_class> pair_high;
  std::size_t bytes = 0;  // held by rows, norms and the pair
};

// Sums over k = 0..degree of t_k(i)·coefficients[k] at every sample i, from
// the rows the grid holds and, beyond them, rows computed on the way.
std::vector<mpz_class> gram_sums(const Grid& grid, const std::vector<mpz_class>& coefficients);

// The coefficients' recurrence factor β_k = k²·(np² - k²) of s_k, which fits
// in a long for every np up to MAX_POINTS.
long gram_beta(int np, int k);

}  // namespace talmo::exact

// Hidden, as everything the public headers do not mark, though it is nested
// in an exported class.
struct __attribute__((visibility("hidden"))) talmo::exact::Tables::Impl {
  // The grid of np with norms up to degree and as many rows as memory allows.
  const Grid& grid(int np, int degree);
  // The grid of np with norms up to degree and its pair of rows t_degree and
  // t_(degree + 1), kept whatever the memory (two rows of np/2 numbers).
  const Grid& pair(int np, int degree);

  // The grid of np, found or made, first in the list.
  Grid& front(int np);

  // What the grids may hold in all; beyond it the rows are computed on the way.
  std::size_t max_bytes = std::size_t{64} << 20;

  std::list<Grid> grids;  // the most recently used first
  std::size_t bytes = 0;
};

// How the engine, and its tests, reach the tables a caller owns.
namespace talmo::exact {
struct TablesAccess {
  static Tables::Impl& impl(Tables& tables) { return *tables.impl_; }
};
}  // namespace talmo::exact
