#include "gram.h"

#include <algorithm>
#include <utility>

namespace talmo::exact {
namespace {

std::size_t bytes_of(const mpz_class& z) {
  return sizeof(mpz_class) + static_cast<std::size_t>(z.get_mpz_t()->_mp_alloc) * sizeof(mp_limb_t);
}

std::size_t bytes_of(const std::vector<mpz_class>& v) {
  std::size_t n = sizeof v;
  for (const mpz_class& z : v) n += bytes_of(z);
  return n;
}

long centred(int np, int sample) { return 2L * sample - np - 1; }

// t_(k+1) at the first half of the samples from t_k and t_(k-1).
void next_row(int np, int k, const std::vector<mpz_class>& before, const std::vector<mpz_class>& row,
              std::vector<mpz_class>& next) {
  const auto shrink = static_cast<unsigned long>(k) * (static_cast<unsigned long>(np) * np -
                                                       static_cast<unsigned long>(k) * k);
  next.resize(row.size());
  for (std::size_t i = 0; i < row.size(); ++i) {
    mpz_class& t = next[i];
    mpz_mul_si(t.get_mpz_t(), row[i].get_mpz_t(),
               (2L * k + 1) * centred(np, static_cast<int>(i) + 1));
    mpz_submul_ui(t.get_mpz_t(), before[i].get_mpz_t(), shrink);
    mpz_divexact_ui(t.get_mpz_t(), t.get_mpz_t(), static_cast<unsigned long>(k) + 1);
  }
}

std::vector<mpz_class> first_row(const Grid& grid, int k) {
  std::vector<mpz_class> row(static_cast<std::size_t>(grid.half));
  for (int i = 0; i < grid.half; ++i) row[i] = k == 0 ? 1 : centred(grid.np, i + 1);
  return row;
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

long gram_beta(int np, int k) { return static_cast<long>(k) * k * (static_cast<long>(np) * np - static_cast<long>(k) * k); }

std::vector<mpz_class> gram_sums(const Grid& grid, const std::vector<mpz_class>& coefficients) {
  const auto half = static_cast<std::size_t>(grid.half);
  std::vector<mpz_class> even(half);
  std::vector<mpz_class> odd(half);
  const int degree = static_cast<int>(coefficients.size()) - 1;
  const int kept = std::min(static_cast<int>(grid.rows.size()), degree + 1);
  for (int k = 0; k < kept; ++k) add_row(k, grid.rows[k], coefficients[k], even, odd);
  // Beyond the kept rows, the last two rows roll on.
  std::vector<mpz_class> before = kept >= 2 ? grid.rows[kept - 2] : std::vector<mpz_class>{};
  std::vector<mpz_class> row = kept >= 1 ? grid.rows[kept - 1] : std::vector<mpz_class>{};
  std::vector<mpz_class> next;
  for (int k = kept; k <= degree; ++k) {
    if (k < 2) {
      next = first_row(grid, k);
    } else {
      next_row(grid.np, k - 1, before, row, next);
    }
    add_row(k, next, coefficients[k], even, odd);
    std::swap(before, row);
    std::swap(row, next);
  }
  std::vector<mpz_class> sums(static_cast<std::size_t>(grid.np));
  for (std::size_t i = 0; i < half; ++i) {
    sums[i] = even[i] + odd[i];
    sums[grid.np - 1 - i] = even[i] - odd[i];
  }
  return sums;
}

const Grid& Tables::Impl::grid(int np, int degree) {
  auto found = std::find_if(grids.begin(), grids.end(), [np](const Grid& g) { return g.np == np; });
  if (found == grids.end()) {
    grids.emplace_front(np);
  } else {
    grids.splice(grids.begin(), grids, found);
  }
  Grid& g = grids.front();
  bytes -= g.bytes;
  extend_norms(g, degree);
  while (static_cast<int>(g.rows.size()) <= degree) {
    if (bytes + g.bytes >= max_bytes) {
      if (grids.size() == 1) break;  // the rest will be computed on the way
      bytes -= grids.back().bytes;   // the least recently used goes first
      grids.pop_back();
      continue;
    }
    const int k = static_cast<int>(g.rows.size());
    std::vector<mpz_class> row;
    if (k < 2) {
      row = first_row(g, k);
    } else {
      next_row(np, k - 1, g.rows[k - 2], g.rows[k - 1], row);
    }
    g.bytes += bytes_of(row);
    g.rows.push_back(std::move(row));
  }
  bytes += g.bytes;
  return g;
}

Tables::Tables() : impl_(std::make_unique<Impl>()) {}
Tables::~Tables() = default;
Tables::Tables(Tables&&) noexcept = default;
Tables& Tables::operator=(Tables&&) noexcept = default;

}  // namespace talmo::exact
