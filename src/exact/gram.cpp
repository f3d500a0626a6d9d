/*
 * Builds the values of t_k at the first half of the samples row by row from their recurrence, with
 * the norms alongside, and sums combinations of them over all np samples by symmetry. Tables keeps
 * one Grid per np: grid() caches rows within a memory limit, while pair() keeps the two rows
 * around a single degree. gram_sums starts from the cached rows and rolls the recurrence on past
 * them, so a short cache costs time but does not change the result. Eviction relies on the byte
 * counts, which must follow every change to a grid.
 */
#include "gram.h"

#include <algorithm>
#include <utility>

namespace talmo::exact {
namespace {

std::size_t bytes_of(const mpz_class& z) {
  return sizeof(mpz_class) + static_cast<std::size_t>(z.get_mpz_t()->_mp_alloc) * sizeof(mp_limb_t);
}

std::size_t bytes_of(const std::vector<mpz_class>& v) {
  std::size_t n = sizeof(std::vector<mpz_class>);
  for (const mpz_class& z : v) n += bytes_of(z);
  return n;
}

// For np = 5 the samples 1..5 give -4, -2, 0, 2, 4.
long centred(int np, int sample) { return 2L * sample - np - 1; }

// t_k at the first half of the samples, from t_(k-2) and t_(k-1) when k >= 2.
void make_row(const Grid& grid, int k, const std::vector<mpz_class>& two_before,
              const std::vector<mpz_class>& before, std::vector<mpz_class>& row) {
  const auto half = static_cast<std::size_t>(grid.half);
  row.resize(half);
  // two_before and before are not read here, so callers may pass empty vectors when k < 2.
  if (k < 2) {
    for (std::size_t i = 0; i < half; ++i)
      row[i] = k == 0 ? 1 : centred(grid.np, static_cast<int>(i) + 1);
    return;
  }
  // k·t_k = (2k - 1)·u·t_(k-1) - (k - 1)·(np² - (k - 1)²)·t_(k-2)
  const auto np = static_cast<unsigned long>(grid.np);
  const auto j = static_cast<unsigned long>(k) - 1;
  // Unsigned: k - 1 must not exceed np, or np² - j² would wrap.
  const unsigned long shrink = j * (np * np - j * j);
  for (std::size_t i = 0; i < half; ++i) {
    mpz_class& t = row[i];
    mpz_mul_si(t.get_mpz_t(), before[i].get_mpz_t(),
               (2L * k - 1) * centred(grid.np, static_cast<int>(i) + 1));
    mpz_submul_ui(t.get_mpz_t(), two_before[i].get_mpz_t(), shrink);
    // mpz_divexact_ui is right only when k divides the number, so it waits for the whole
    // difference: np = 5, k = 2, u = -4 gives (3·(-4)·(-4) - 24·1)/2 = 12.
    mpz_divexact_ui(t.get_mpz_t(), t.get_mpz_t(), static_cast<unsigned long>(k));
  }
}

// Adds t_k·c to the even or odd sums, by the parity of k.
void add_row(int k, const std::vector<mpz_class>& row, const mpz_class& c,
             std::vector<mpz_class>& even, std::vector<mpz_class>& odd) {
  if (c == 0) return;
  std::vector<mpz_class>& sums = k % 2 == 0 ? even : odd;
  for (std::size_t i = 0; i < row.size(); ++i) {
    mpz_addmul(sums[i].get_mpz_t(), row[i].get_mpz_t(), c.get_mpz_t());
  }
}

void extend_norms(Grid& grid, int degree) {
  const int np = grid.np;
  while (static_cast<int>(grid.norms.size()) <= degree) {
    const int k = static_cast<int>(grid.norms.size());
    mpz_class norm = np;
    if (k > 0) {
      // |t_k|²/|t_(k-1)|² = (np + k)(np - k)(2k - 1)/(2k + 1), and one more factor k
      norm = grid.norms.back() * k;
      // The division comes after all the factors, when the result is sure to be whole. For np = 5
      // the norms run 5, 5·1·6·4·1/3 = 40, 40·2·7·3·3/5 = 1008.
      norm *= np + k;
      norm *= np - k;
      norm *= 2 * k - 1;
      mpz_divexact_ui(norm.get_mpz_t(), norm.get_mpz_t(), 2UL * k + 1);
    }
    grid.bytes += bytes_of(norm);
    grid.norms.push_back(std::move(norm));
  }
}

}  // namespace

Grid::Grid(int np) : np(np), half((np + 1) / 2) {}

// At k = 0 this is 0, which removes the s_(k-1) term from the first step.
long gram_beta(int np, int k) {
  const long n = np;
  const long j = k;
  return j * j * (n * n - j * j);
}

std::vector<mpz_class> gram_sums(const Grid& grid, const std::vector<mpz_class>& coefficients) {
  const auto half = static_cast<std::size_t>(grid.half);
  std::vector<mpz_class> even(half);
  std::vector<mpz_class> odd(half);
  const int degree = static_cast<int>(coefficients.size()) - 1;
  const int kept = std::min(static_cast<int>(grid.rows.size()), degree + 1);
  for (int k = 0; k < kept; ++k) add_row(k, grid.rows[k], coefficients[k], even, odd);
  // Beyond the kept rows, the last two rows roll on.
  std::vector<mpz_class> two_before;
  std::vector<mpz_class> before;
  if (kept <= degree) {
    // Copies, because the swaps below let make_row overwrite these buffers.
    if (kept >= 2) two_before = grid.rows[kept - 2];
    if (kept >= 1) before = grid.rows[kept - 1];
  }
  std::vector<mpz_class> row;
  for (int k = kept; k <= degree; ++k) {
    make_row(grid, k, two_before, before, row);
    add_row(k, row, coefficients[k], even, odd);
    std::swap(two_before, before);
    std::swap(before, row);
  }
  std::vector<mpz_class> sums(static_cast<std::size_t>(grid.np));
  for (std::size_t i = 0; i < half; ++i) {
    sums[i] = even[i] + odd[i];
    // For odd np the middle sample is written twice with the same value, since every odd t_k is 0
    // at u = 0: with np = 5, i = 2 mirrors to 5 - 1 - 2 = 2.
    sums[grid.np - 1 - i] = even[i] - odd[i];
  }
  return sums;
}

Grid& Tables::Impl::front(int np) {
  auto found = std::find_if(grids.begin(), grids.end(), [np](const Grid& g) { return g.np == np; });
  if (found == grids.end()) {
    grids.emplace_front(np);
  } else {
    // splice relinks the node without copying it, so references to the grid stay valid.
    grids.splice(grids.begin(), grids, found);
  }
  return grids.front();
}

// The reference returned lasts until a later call for another np evicts this grid.
const Grid& Tables::Impl::grid(int np, int degree) {
  Grid& g = front(np);
  // Until g is added back at the end, bytes covers the other grids only.
  bytes -= g.bytes;
  extend_norms(g, degree);
  while (static_cast<int>(g.rows.size()) <= degree) {
    // Tested before a row is made, so the last one may carry the total past max_bytes. g is at the
    // front, so back() is a different grid whenever the list holds more than one.
    if (bytes + g.bytes >= max_bytes) {
      if (grids.size() == 1) break;  // the rest will be computed on the way
      bytes -= grids.back().bytes;   // the least recently used goes first
      grids.pop_back();
      continue;
    }
    const int k = static_cast<int>(g.rows.size());
    std::vector<mpz_class> row;
    make_row(g, k, k >= 2 ? g.rows[k - 2] : row, k >= 1 ? g.rows[k - 1] : row, row);
    g.bytes += bytes_of(row);
    g.rows.push_back(std::move(row));
  }
  bytes += g.bytes;
  return g;
}

const Grid& Tables::Impl::pair(int np, int degree) {
  Grid& g = front(np);
  bytes -= g.bytes;
  extend_norms(g, degree);
  if (g.pair_degree != degree) {
    // The old pair is taken off the count while its sizes can still be measured.
    if (g.pair_degree >= 0) g.bytes -= bytes_of(g.pair_low) + bytes_of(g.pair_high);
    // From the last two rows kept at or below degree + 1, rolled on.
    const int kept = std::min(static_cast<int>(g.rows.size()), degree + 2);
    std::vector<mpz_class> two_before;
    std::vector<mpz_class> before;
    if (kept >= 2) two_before = g.rows[kept - 2];
    if (kept >= 1) before = g.rows[kept - 1];
    std::vector<mpz_class> row;
    // With degree = 3 and two rows kept, this starts from t_0 and t_1, makes t_2, t_3 and t_4, and
    // leaves t_3 in two_before and t_4 in before. With degree + 2 rows kept it does not run.
    for (int k = kept; k <= degree + 1; ++k) {
      make_row(g, k, two_before, before, row);
      std::swap(two_before, before);
      std::swap(before, row);
    }
    g.pair_low = std::move(two_before);
    g.pair_high = std::move(before);
    g.pair_degree = degree;
    g.bytes += bytes_of(g.pair_low) + bytes_of(g.pair_high);
  }
  bytes += g.bytes;
  return g;
}

Tables::Tables() : impl_(std::make_unique<Impl>()) {}
Tables::~Tables() = default;
Tables::Tables(Tables&&) noexcept = default;
Tables& Tables::operator=(Tables&&) noexcept = default;
// A deep copy of the grids and their count, so both Tables then fill and evict independently.
Tables::Tables(const Tables& other) : impl_(std::make_unique<Impl>(*other.impl_)) {}
Tables& Tables::operator=(const Tables& other) {
  if (this != &other) *impl_ = *other.impl_;
  return *this;
}

void prepare_doubles(Tables& tables, int np, int degree) {
  // Arguments out of range are passed over silently; max_degree is asked only once np is known to
  // be in range.
  if (np >= MIN_POINTS && np <= MAX_POINTS && degree >= 0 && degree <= max_degree(np)) {
    TablesAccess::impl(tables).pair(np, degree);
  }
}

}  // namespace talmo::exact
