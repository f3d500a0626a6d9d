// A filter's rows of weights from the exact engine, each rounded to a double
// once.
#include "plan.h"

#include <charconv>
#include <map>
#include <string>
#include <utility>

#include "talmo/exact.hpp"

namespace talmo::filter {
namespace {

using Fractions = std::vector<mpq_class>;

// A position as its user gave it: a double, or a whole number.
std::string text_of(const mpq_class& q) {
  if (q.get_den() == 1) return q.get_num().get_str();
  char text[32];
  return {text, std::to_chars(text, text + sizeof text, q.get_d()).ptr};
}

// h = odd · 2^shift, odd having an odd numerator and denominator: the power
// of two is applied to the exact weights, so that a spacing such as 2^-60
// (or any double) stays within the engine's bounds on its size.
struct Spacing {
  mpq_class odd;
  long shift = 0;
};

Spacing split(const mpq_class& h) {
  Spacing s{h, 0};
  if (h <= 0) return s;
  const auto num_zeros = static_cast<long>(mpz_scan1(h.get_num_mpz_t(), 0));
  const auto den_zeros = static_cast<long>(mpz_scan1(h.get_den_mpz_t(), 0));
  mpq_div_2exp(s.odd.get_mpq_t(), h.get_mpq_t(), static_cast<mp_bitcnt_t>(num_zeros));
  mpq_mul_2exp(s.odd.get_mpq_t(), s.odd.get_mpq_t(), static_cast<mp_bitcnt_t>(den_zeros));
  s.shift = num_zeros - den_zeros;
  return s;
}

// Asks the exact engine for rows of one filter: values or derivatives at a
// place, integrals over an interval. Rows mirrored through the window's
// middle come from those already computed, reversed. The rows stay where
// they are while others are added.
class Rows {
 public:
  explicit Rows(const Request& r) : r_(r), spacing_(split(r.spacing)) {
    // A derivative is divided by h^nd, an integral multiplied by h.
    power_ = r.nd == -1 ? spacing_.shift : -spacing_.shift * r.nd;
  }

  // The value or derivative at x.
  const Fractions* at(const mpq_class& x) { return get({x, x}, false); }

  // The integral from a to b.
  const Fractions* over(const mpq_class& a, const mpq_class& b) { return get({a, b}, true); }

  const std::string& error() const { return error_; }

  std::vector<double> rounded(const Fractions& f) const {
    std::vector<double> row;
    row.reserve(f.size());
    for (const mpq_class& q : f) row.push_back(exact::to_double(scaled(q)));
    return row;
  }

 private:
  using Key = std::pair<mpq_class, mpq_class>;

  mpq_class scaled(const mpq_class& q) const {
    mpq_class s;
    if (power_ >= 0) {
      mpq_mul_2exp(s.get_mpq_t(), q.get_mpq_t(), static_cast<mp_bitcnt_t>(power_));
    } else {
      mpq_div_2exp(s.get_mpq_t(), q.get_mpq_t(), static_cast<mp_bitcnt_t>(-power_));
    }
    return s;
  }

  const Fractions* get(const Key& key, bool integral) {
    if (const auto found = rows_.find(key); found != rows_.end()) return &found->second;
    // Mirrored through the middle, x becomes np + 1 - x and an interval
    // [a, b] becomes [np + 1 - b, np + 1 - a]; a k-th derivative changes
    // sign k times, an integral keeps its sign.
    const mpq_class mirror = r_.np + 1;
    const Key mirrored = integral ? Key{mirror - key.second, mirror - key.first}
                                  : Key{mirror - key.first, mirror - key.second};
    if (const auto found = rows_.find(mirrored); found != rows_.end()) {
      Fractions row(found->second.rbegin(), found->second.rend());
      if (!integral && r_.nd % 2 != 0) {
        for (mpq_class& q : row) q = -q;
      }
      return &rows_.emplace(key, std::move(row)).first->second;
    }
    exact::Request request;
    request.np = r_.np;
    request.degree = r_.degree;
    request.nd = r_.nd;
    request.spacing = spacing_.odd;
    if (integral) {
      request.interval = exact::Interval{key.first, key.second};
    } else {
      request.x = key.first;
    }
    exact::Result result = exact::weights(request, tables_);
    if (!result.weights) {
      error_ = std::move(result.error);
      return nullptr;
    }
    return &rows_.emplace(key, std::move(result.weights->fractions)).first->second;
  }

  const Request& r_;
  Spacing spacing_;
  long power_ = 0;
  exact::Tables tables_;
  std::map<Key, Fractions> rows_;
  std::string error_;
};

std::string check(const Request& r, const mpq_class& position) {
  if (r.edges < TALMO_EDGES_FIT || r.edges > TALMO_EDGES_CONSTANT) {
    return "the edges must be fit, mirror, nearest, wrap or constant";
  }
  if (r.np < exact::MIN_POINTS || r.np > exact::MAX_POINTS) return {};  // the engine says why
  if (position < 1 || position > r.np) {
    return "the position must be from 1 to NP = " + std::to_string(r.np) + ", not " +
           text_of(position);
  }
  if (r.nd == -1 && position.get_den() != 1) {
    return "the position of an integral must be a whole number, not " + text_of(position);
  }
  return {};
}

// Rows of the first and last windows' own samples, as Plan's head and tail.
template <typename Row>
bool edge_rows(Rows& rows, int from, int to, const Row& row_of, std::vector<std::vector<double>>& out) {
  for (int q = from; q <= to; ++q) {
    const Fractions* f = row_of(rows, q);
    if (f == nullptr) return false;
    out.push_back(rows.rounded(*f));
  }
  return true;
}

// The value or the derivative: the interior at the position, the edges at
// the samples' own places.
bool plan_values(const Request& r, const mpq_class& position, Rows& rows, Plan& plan) {
  const Fractions* centre = rows.at(position);
  if (centre == nullptr) return false;
  plan.centre = rows.rounded(*centre);
  const mpz_class floor_p = position.get_num() / position.get_den();
  const int a = static_cast<int>(floor_p.get_si());
  const int head_end = position.get_den() == 1 ? a - 1 : a;  // ceil(position) - 1
  plan.left = static_cast<std::size_t>(a - 1);
  if (r.edges != TALMO_EDGES_FIT) return true;
  const auto at = [](Rows& rs, int q) { return rs.at(q); };
  return edge_rows(rows, 1, head_end, at, plan.head) && edge_rows(rows, a + 1, r.np, at, plan.tail);
}

// The running integral: each sample's share is the integral of its window's
// polynomial over the half spacing either side of it, so the step from
// sample s - 1 to s is the right half of the one window and the left half of
// the next; both sum into one row of np + 1 weights, exactly, before the
// rounding. At the edges of TALMO_EDGES_FIT both halves lie in the same
// window: the step is its integral over the whole interval.
bool plan_integral(const Request& r, int a, Rows& rows, Plan& plan) {
  const mpq_class half(1, 2);
  const Fractions* right = rows.over(a, a + half);
  const Fractions* left = rows.over(a - half, a);
  if (right == nullptr || left == nullptr) return false;
  Fractions step(static_cast<std::size_t>(r.np) + 1);
  for (std::size_t k = 0; k < right->size(); ++k) step[k] += (*right)[k];
  for (std::size_t k = 0; k < left->size(); ++k) step[k + 1] += (*left)[k];
  plan.centre = rows.rounded(step);
  plan.left = static_cast<std::size_t>(a);
  plan.running = true;
  if (r.edges != TALMO_EDGES_FIT) return true;
  const auto interval = [](Rows& rs, int q) { return rs.over(q - 1, q); };
  return edge_rows(rows, 2, a, interval, plan.head) && edge_rows(rows, a + 1, r.np, interval, plan.tail);
}

}  // namespace

Planned make_plan(const Request& r) {
  Planned out;
  const mpq_class position = r.position ? *r.position : mpq_class((r.np + 1) / 2);
  out.error = check(r, position);
  if (!out.error.empty()) return out;
  Plan plan;
  plan.np = r.np;
  plan.edges = r.edges;
  plan.cval = r.cval;
  Rows rows(r);
  const bool done = r.nd == -1 ? plan_integral(r, static_cast<int>(position.get_num().get_si()), rows, plan)
                               : plan_values(r, position, rows, plan);
  if (!done) {
    out.error = rows.error();
    return out;
  }
  out.plan = std::move(plan);
  return out;
}

}  // namespace talmo::filter
