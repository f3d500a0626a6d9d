// A filter's rows of weights from the exact engine, each rounded to a double
// once.
#include "plan.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "edges.h"
#include "exact_sum.h"
#include "orthonormal.h"
#include "talmo/exact.hpp"
#include "workers.h"

namespace talmo::filter {
namespace {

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

// What a row takes of the polynomial: its value or derivative at a, or its
// integral from a to b.
struct Take {
  mpq_class a;
  mpq_class b;
  bool integral = false;
  bool kept_exactly = false;  // kept exactly, however conditioned
};

std::size_t bytes_of(const ExactRow& row) {
  std::size_t bytes = mpz_size(row.denominator.get_mpz_t());
  for (const mpz_class& n : row.numerators) bytes += mpz_size(n.get_mpz_t());
  return bytes * sizeof(mp_limb_t) + (row.numerators.size() + 1) * sizeof(mpz_class);
}

// Below this many rows the threads cost more than they save.
constexpr std::size_t ROWS_FOR_THREADS = 16;

// The rows of one filter: first asked for, then computed together. A row
// mirrored through the window's middle is the reverse of one computed (for a
// k-th derivative times (-1)^k); the others are shared out between threads,
// each asking the exact engine with tables of its own.
class Rows {
 public:
  explicit Rows(const Request& r) : r_(r), spacing_(split(r.spacing)) {
    // A derivative is divided by h^nd, an integral multiplied by h.
    power_ = r.nd == -1 ? spacing_.shift : -spacing_.shift * r.nd;
  }

  // The number of the row; nothing is computed yet.
  std::size_t at(const mpq_class& x) { return want({x, x, false}); }
  std::size_t over(const mpq_class& a, const mpq_class& b, bool kept_exactly = false) {
    return want({a, b, true, kept_exactly});
  }

  // The engine's word on the design's numbers, before any row is computed:
  // false, with error() saying why, when it refuses them.
  bool accepted();

  // Computes every row asked for; false, with error() saying why, when the
  // engine refuses them or they would cost more than COST_BUDGET.
  bool compute();

  // A row's doubles, after compute(), each asked for once: the last row
  // asked for of those computed alike takes them, so that a filter's rows
  // are held once, not twice, at their making.
  std::vector<double> take_values(std::size_t i) {
    const Wanted& w = wanted_[i];
    Computed& c = computed_[w.computed];
    std::vector<double> v = --c.uses == 0 ? std::move(c.values) : c.values;
    if (!w.mirrored) return v;
    std::reverse(v.begin(), v.end());
    if (negated(w)) {
      for (double& d : v) d = -d;
    }
    return v;
  }

  // A row exactly, after compute(), its spacing's power of two applied.
  ExactRow exact(std::size_t i) const {
    const Wanted& w = wanted_[i];
    ExactRow row = computed_[w.computed].exact;
    if (w.mirrored) std::reverse(row.numerators.begin(), row.numerators.end());
    if (negated(w)) {
      for (mpz_class& n : row.numerators) n = -n;
    }
    return row;
  }

  // Whether a row's exact form goes into the plan.
  bool kept(std::size_t i) const {
    const Computed& c = computed_[wanted_[i].computed];
    return c.conditioned || c.small;
  }

  const std::string& error() const { return error_; }

 private:
  // What the exact forms of rows, or their doubles alone, cost as
  // COST_BUDGET counts it, and the refusal of a cost beyond it.
  double exact_cost(std::size_t rows) const;
  double doubles_cost(std::size_t rows) const;
  std::string too_costly(std::size_t rows, double cost) const;
  // One pass over the rows, shared out between threads: false, with error()
  // saying why, when the engine refuses one.
  bool run(bool exactly);

  struct Wanted {
    std::size_t computed;
    bool mirrored;
  };

  std::size_t want(const Take& t) {
    // Mirrored, x becomes np + 1 - x and [a, b] becomes [np + 1 - b, np + 1 - a].
    const mpq_class m = r_.np + 1;
    const Take mirror = t.integral ? Take{m - t.b, m - t.a, true} : Take{m - t.a, m - t.a, false};
    for (std::size_t j = 0; j < takes_.size(); ++j) {
      if (same(takes_[j], t) || same(takes_[j], mirror)) {
        takes_[j].kept_exactly = takes_[j].kept_exactly || t.kept_exactly;
        wanted_.push_back({j, !same(takes_[j], t)});
        return wanted_.size() - 1;
      }
    }
    takes_.push_back(t);
    wanted_.push_back({takes_.size() - 1, false});
    return wanted_.size() - 1;
  }

  // A k-th derivative mirrored is (-1)^k times the row reversed.
  bool negated(const Wanted& w) const {
    return w.mirrored && !takes_[w.computed].integral && r_.nd % 2 != 0;
  }

  // The spacing's power of two, applied to the engine's rows.
  mpq_class two_power() const {
    mpq_class p = 1;
    if (power_ >= 0) {
      mpq_mul_2exp(p.get_mpq_t(), p.get_mpq_t(), static_cast<mp_bitcnt_t>(power_));
    } else {
      mpq_div_2exp(p.get_mpq_t(), p.get_mpq_t(), static_cast<mp_bitcnt_t>(-power_));
    }
    return p;
  }

  // A row as the engine gives it exactly, scaled by the spacing's power of
  // two, and rounded.
  void keep(exact::Unreduced row, std::size_t j) {
    if (power_ >= 0) {
      for (mpz_class& n : row.numerators) n <<= static_cast<mp_bitcnt_t>(power_);
    } else {
      row.denominator <<= static_cast<mp_bitcnt_t>(-power_);
    }
    Computed& c = computed_[j];
    c.values = exact::to_doubles(row.numerators, row.denominator);
    c.conditioned = one_norm(c.values) > CONDITIONED;
    c.small = bytes_of(row) <= SMALL_ROW_BYTES;
    if (c.conditioned || c.small || takes_[j].kept_exactly) c.exact = std::move(row);
  }

  // Whether a row is made of its doubles alone first: a value or a derivative
  // at a sample, whose exact form, by its size, is not kept unless its norm
  // asks for it.
  bool doubles_first(const Take& t) const {
    return !t.integral && t.a.get_den() == 1 &&
           limbs() * static_cast<double>(r_.np + 1) * (sizeof(mp_limb_t) + sizeof(mpz_class)) >
               static_cast<double>(SMALL_ROW_BYTES);
  }

  // The limbs of the numbers of a row's exact form, about.
  double limbs() const { return 1 + (r_.degree + 1) * std::log2(r_.np) / 64; }

  // Computes the rows of the takes j = first, first + step, ... with tables
  // of their own: the doubles first where they come first, the exact forms
  // of the others (or errors[j]).
  void compute_share(std::size_t first, std::size_t step, bool exactly,
                     std::vector<std::string>& errors);

  static bool same(const Take& x, const Take& y) {
    return x.integral == y.integral && x.a == y.a && x.b == y.b;
  }

  exact::Request request_of(const Take& t) const {
    exact::Request request;
    request.np = r_.np;
    request.degree = r_.degree;
    request.nd = r_.nd;
    request.spacing = spacing_.odd;
    if (t.integral) {
      request.interval = exact::Interval{t.a, t.b};
    } else {
      request.x = t.a;
    }
    return request;
  }

  const Request& r_;
  Spacing spacing_;
  long power_ = 0;
  std::vector<Take> takes_;     // to compute, each once
  std::vector<Wanted> wanted_;  // as asked for
  struct Computed {
    ExactRow exact;
    std::vector<double> values;
    bool conditioned = false;
    bool small = false;
    std::size_t uses = 0;       // the rows asked for that it gives
    bool from_doubles = false;  // its doubles made first, by exact::doubles
    // Made of its doubles first, and too badly conditioned to be summed so.
    bool needs_exact() const { return from_doubles && conditioned; }
  };
  std::vector<Computed> computed_;
  // What the doubles of every row take from the tables, made once for the
  // threads to copy.
  exact::Tables prepared_;
  std::string error_;
};

// A row's exact form: (np + 1)/2 · (degree + 1) products of a limb by a
// number of `limbs` (the Gram sums), with their divisions and allocations
// about 7 ns each. Its doubles alone at a sample: at each of its np samples
// two products of numbers of `limbs` (by Karatsuba's method, about
// 1.2 ns · limbs^1.585 each) and a rounding (about 100 ns), and the Taylor
// coefficients at its sample, (degree + 1)·(nd + 2) products more.
double Rows::exact_cost(std::size_t rows) const {
  const int half = (r_.np + 1) / 2;  // the samples of a Gram row kept
  return 7 * static_cast<double>(rows) * half * (r_.degree + 1) * limbs();
}

double Rows::doubles_cost(std::size_t rows) const {
  const double at_each = 2.4 * std::pow(limbs(), 1.585) + 100;
  return static_cast<double>(rows) *
         (r_.np * at_each + (r_.degree + 1) * (std::max(r_.nd, 0) + 2) * limbs());
}

std::string Rows::too_costly(std::size_t rows, double cost) const {
  if (cost <= COST_BUDGET) return {};
  // Whole seconds, rounded up: a cost beyond the budget never reads as it.
  const auto seconds = [](double ns) { return std::to_string(std::lround(std::ceil(ns / 1e9))); };
  return "NP " + std::to_string(r_.np) + " with degree " + std::to_string(r_.degree) + " needs " +
         std::to_string(rows) + " rows of weights, about " + seconds(cost) +
         " s of exact arithmetic on one core, more than the " + seconds(COST_BUDGET) +
         " s a filter may take: a lower degree, or edges other than fit, take less";
}

void Rows::compute_share(std::size_t first, std::size_t step, bool exactly,
                         std::vector<std::string>& errors) {
  exact::Tables tables = prepared_;
  for (std::size_t j = first; j < takes_.size(); j += step) {
    Computed& c = computed_[j];
    if (exactly && !c.needs_exact()) continue;
    const exact::Request request = request_of(takes_[j]);
    if (!exactly && doubles_first(takes_[j])) {
      exact::DoublesResult result = exact::doubles(request, two_power(), tables);
      if (!result.weights) {
        errors[j] = std::move(result.error);
        continue;
      }
      c.values = std::move(*result.weights);
      c.conditioned = one_norm(c.values) > CONDITIONED;
      c.from_doubles = true;
      continue;
    }
    exact::UnreducedResult result = exact::unreduced(request, tables);
    if (result.weights) {
      keep(std::move(*result.weights), j);
    } else {
      errors[j] = std::move(result.error);
    }
  }
}

bool Rows::accepted() {
  const auto why = takes_.empty() ? std::nullopt : exact::refusal(request_of(takes_[0]));
  if (why) error_ = why->sentence;
  return !why;
}

bool Rows::compute() {
  // The engine's word on the design's numbers comes before what they cost.
  if (!accepted()) return false;
  const auto first = static_cast<std::size_t>(std::count_if(
      takes_.begin(), takes_.end(), [this](const Take& t) { return doubles_first(t); }));
  // A value's rows at the samples are rows of a projection, of 2-norm at
  // most 1 and so of 1-norm at most sqrt(np), far below CONDITIONED: no
  // exact form beside them. A derivative's may all need one.
  const std::size_t exactly = takes_.size() - (r_.nd == 0 ? first : 0);
  error_ = too_costly(takes_.size(), doubles_cost(first) + exact_cost(exactly));
  if (!error_.empty()) return false;
  if (first > 0) exact::prepare_doubles(prepared_, r_.np, r_.degree);
  computed_.assign(takes_.size(), {});
  for (const Wanted& w : wanted_) ++computed_[w.computed].uses;
  // The doubles first and the exact forms of the rest; then the exact forms
  // of the rows whose doubles are too badly conditioned to be summed alone.
  if (!run(false)) return false;
  const bool conditioned = std::any_of(computed_.begin(), computed_.end(),
                                       [](const Computed& c) { return c.needs_exact(); });
  return !conditioned || run(true);
}

bool Rows::run(bool exactly) {
  std::vector<std::string> errors(takes_.size());
  const bool threads = takes_.size() >= ROWS_FOR_THREADS;
  Workers workers(threads ? Workers::available() : 0);
  const std::size_t shares = threads ? Workers::available() + 1 : 1;
  // Share s takes rows s, s + shares, ...: the costly middle rows and the
  // cheap edge rows spread alike.
  workers.run(shares, [&](std::size_t s) { compute_share(s, shares, exactly, errors); });
  for (std::string& e : errors) {
    if (!e.empty()) {
      error_ = std::move(e);
      return false;
    }
  }
  return true;
}

// Where the polynomial is taken: the request's position, or the middle.
mpq_class position_of(const Request& r) {
  return r.position ? *r.position : mpq_class((r.np + 1) / 2);
}

}  // namespace

std::string position_misfit(const Request& r) {
  const mpq_class position = position_of(r);
  if (position < 1 || position > r.np) {
    return "the position must be from 1 to NP = " + std::to_string(r.np) + ", not " +
           text_of(position);
  }
  if (r.nd == -1 && position.get_den() != 1) {
    return "the position of an integral must be a whole number, not " + text_of(position);
  }
  return {};
}

namespace {

// A row's doubles into values, and its exact form into exact when it needs one.
void put(Rows& rows, std::size_t i, std::vector<double>& values, std::optional<ExactRow>& exact) {
  if (rows.kept(i)) exact = rows.exact(i);
  values = rows.take_values(i);
}

// The rows asked for, in order.
void put(Rows& rows, const std::vector<std::size_t>& asked,
         std::vector<std::vector<double>>& values, std::vector<std::optional<ExactRow>>& exact) {
  values.resize(asked.size());
  exact.resize(asked.size());
  for (std::size_t j = 0; j < asked.size(); ++j) put(rows, asked[j], values[j], exact[j]);
}

// Projects the first and last windows of a fit on an orthonormal basis
// where edges_projected says, the outputs of either being head and tail;
// false, with the plan as it was, where the edges keep rows or where the
// engine refuses the design (whose rows then say why).
bool project_edges(const Request& r, Rows& rows, std::size_t head, std::size_t tail, Plan& plan) {
  if (!edges_projected(r.edges, r.nd, r.np, r.degree) || !rows.accepted()) return false;
  plan.basis = orthonormal(r.np, r.degree, r.nd == 0 ? nullptr : &plan.chebyshev);
  plan.head_fit = head;
  plan.tail_fit = tail;
  return true;
}

// The value or the derivative: the interior at the position, the edges of a
// fit at the samples' own places.
bool plan_values(const Request& r, const mpq_class& position, Plan& plan, std::string& error) {
  const int a = static_cast<int>(mpz_class(position.get_num() / position.get_den()).get_si());
  const int head_end = position.get_den() == 1 ? a - 1 : a;  // ceil(position) - 1
  Rows rows(r);
  const std::size_t centre = rows.at(position);
  std::vector<std::size_t> head, tail;
  const bool projected = project_edges(r, rows, static_cast<std::size_t>(head_end),
                                       static_cast<std::size_t>(r.np - a), plan);
  if (fitted(r.edges) && !projected) {
    for (int q = 1; q <= head_end; ++q) head.push_back(rows.at(q));
    for (int q = a + 1; q <= r.np; ++q) tail.push_back(rows.at(q));
  }
  if (!rows.compute()) {
    error = rows.error();
    return false;
  }
  put(rows, centre, plan.centre, plan.exact_centre);
  plan.left = static_cast<std::size_t>(a - 1);
  put(rows, head, plan.head, plan.exact_head);
  put(rows, tail, plan.tail, plan.exact_tail);
  return true;
}

// The running integral: each sample's share is the integral of its window's
// polynomial over the half spacing either side of it, so the step from
// sample s - 1 to s is the right half of the one window and the left half of
// the next; both sum into one row of np + 1 weights, exactly, before the
// rounding. At the edges of a fit both halves lie in the same window: the
// step is its integral over the whole interval.
bool plan_integral(const Request& r, int a, Plan& plan, std::string& error) {
  const mpq_class half(1, 2);
  Rows rows(r);
  const std::size_t right = rows.over(a, a + half, true);
  const std::size_t left = rows.over(a - half, a, true);
  std::vector<std::size_t> head, tail;
  const bool projected = project_edges(r, rows, static_cast<std::size_t>(a - 1),
                                       static_cast<std::size_t>(r.np - a), plan);
  if (fitted(r.edges) && !projected) {
    for (int q = 2; q <= a; ++q) head.push_back(rows.over(q - 1, q));
    for (int q = a + 1; q <= r.np; ++q) tail.push_back(rows.over(q - 1, q));
  }
  if (!rows.compute()) {
    error = rows.error();
    return false;
  }
  // step = right + left one sample on, over the product of their denominators
  const ExactRow right_half = rows.exact(right);
  const ExactRow left_half = rows.exact(left);
  ExactRow step{std::vector<mpz_class>(static_cast<std::size_t>(r.np) + 1),
                right_half.denominator * left_half.denominator};
  for (std::size_t k = 0; k < right_half.numerators.size(); ++k) {
    mpz_addmul(step.numerators[k].get_mpz_t(), right_half.numerators[k].get_mpz_t(),
               left_half.denominator.get_mpz_t());
    mpz_addmul(step.numerators[k + 1].get_mpz_t(), left_half.numerators[k].get_mpz_t(),
               right_half.denominator.get_mpz_t());
  }
  plan.centre = exact::to_doubles(step.numerators, step.denominator);
  if (one_norm(plan.centre) > CONDITIONED || bytes_of(step) <= SMALL_ROW_BYTES) {
    plan.exact_centre = std::move(step);
  }
  plan.left = static_cast<std::size_t>(a);
  plan.running = true;
  put(rows, head, plan.head, plan.exact_head);
  put(rows, tail, plan.tail, plan.exact_tail);
  return true;
}

// The engine's word on an NP it refuses, before any row is asked for.
std::string np_refused(int np) {
  exact::Request request;
  request.np = np;
  const std::optional<exact::Refusal> why = exact::refusal(request);
  return why && why->value == exact::Refusal::Value::np ? why->sentence : std::string();
}

}  // namespace

Planned make_plan(const Request& r) {
  Planned out;
  out.error = np_refused(r.np);
  if (!out.error.empty()) return out;
  out.error = position_misfit(r);
  if (!out.error.empty()) return out;
  const mpq_class position = position_of(r);
  Plan plan;
  plan.np = r.np;
  plan.edges = r.edges;
  plan.cval = r.cval;
  plan.degree = r.degree;
  plan.nd = r.nd;
  plan.spacing = exact::to_double(r.spacing);
  plan.position = exact::to_double(position);
  const bool done =
      r.nd == -1 ? plan_integral(r, static_cast<int>(position.get_num().get_si()), plan, out.error)
                 : plan_values(r, position, plan, out.error);
  if (done) {
    // Outputs that are all exact dot products take nothing from an FFT.
    if (!centre_exact(plan)) plan.overlap = overlap_for(plan.centre, r.method);
    out.plan = std::move(plan);
  }
  return out;
}

double one_norm(const std::vector<double>& row) {
  double norm = 0;
  for (const double w : row) norm += std::fabs(w);
  return norm;
}

}  // namespace talmo::filter
