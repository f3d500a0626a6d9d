// The monic orthogonal polynomials of points t(i) with weights c(i) follow
// Stieltjes' recurrence
//     p_0 = 1,  p_(k+1)(t) = (t - α_k)·p_k(t) - β_k·p_(k-1)(t),
//     α_k = <t·p_k, p_k> / h_k,  β_k = h_k / h_(k-1),  h_k = <p_k, p_k>,
// with <f, g> the sum of c(i)·f(t(i))·g(t(i)). The least-squares weights of
// an operation L are then
//     w(i) = c(i) · sum over k = 0..degree of p_k(t(i))·L(p_k) / h_k.
// L(p_k) comes from the Taylor coefficients T_k[j] of p_k(u0 + δ·τ) in τ,
// which follow the same recurrence:
//     T_(k+1)[j] = (u0 - α_k)·T_k[j] + δ·T_k[j-1] - β_k·T_(k-1)[j];
// a derivative of order r at x is r!·T_k[r] (u0 = x, δ = 1), the integral
// over [a, b] is δ·sum over j of T_k[j]/(j + 1) (u0 = a, δ = b - a).
#include "points.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "functional.h"

namespace talmo::exact {
namespace {

using Values = std::vector<mpq_class>;

std::string numbered(const char* name, std::size_t i) {
  return std::string(name) + "(" + std::to_string(i + 1) + ")";
}

using Value = Refusal::Value;
using Bound = Refusal::Bound;

std::optional<Refusal> length_misfit(const Values& values, Value value, const char* name,
                                     const char* plural, int np, int degree) {
  if (values.empty()) return std::nullopt;
  if (values.size() != static_cast<std::size_t>(np)) {
    return Refusal{value, Bound::count, np, np,
                   "there must be NP = " + std::to_string(np) + " " + plural + ", not " +
                       std::to_string(values.size())};
  }
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (too_long(values[i], degree + 1)) {
      const long most = max_bits(degree + 1);
      return Refusal{value, Bound::length, 0, most,
                     too_long_sentence(numbered(name, i), "degree " + std::to_string(degree), most),
                     static_cast<long>(i) + 1};
    }
  }
  return std::nullopt;
}

std::optional<Refusal> distinct_misfit(const Values& t) {
  std::vector<std::size_t> order(t.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Stable: of equal abscissae, the first comes first.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return t[a] < t[b]; });
  for (std::size_t k = 1; k < order.size(); ++k) {
    const std::size_t first = order[k - 1];
    const std::size_t second = order[k];
    if (t[first] == t[second]) {
      return Refusal{Value::abscissa, Bound::distinct, static_cast<long>(first) + 1,
                     static_cast<long>(second) + 1,
                     "the abscissae " + numbered("t", first) + " and " + numbered("t", second) +
                         " are equal: they must be distinct",
                     static_cast<long>(second) + 1};
    }
  }
  return std::nullopt;
}

Values abscissae_of(const Request& r) {
  if (!r.abscissae.empty()) return r.abscissae;
  Values t(static_cast<std::size_t>(r.np));
  for (std::size_t i = 0; i < t.size(); ++i) t[i] = static_cast<long>(i) + 1;
  return t;
}

Values fit_weights_of(const Request& r) {
  return r.fit_weights.empty() ? Values(static_cast<std::size_t>(r.np), mpq_class(1))
                               : r.fit_weights;
}

// The Taylor coefficients of p_(k-1) and p_k about the operation's point,
// and what the operation gives for p_k.
class Image {
 public:
  Image(const Operation& op, int degree)
      : op_(op),
        step_(op.integral ? mpq_class(op.to - op.at) : mpq_class(1)),
        width_(static_cast<std::size_t>(op.integral ? degree + 1 : op.order + 1)),
        before_(width_),
        now_(width_) {
    now_[0] = 1;
  }

  mpq_class value() const {
    if (!op_.integral) {
      mpz_class factorial;
      mpz_fac_ui(factorial.get_mpz_t(), static_cast<unsigned long>(op_.order));
      return now_[width_ - 1] * factorial;
    }
    mpq_class sum;
    for (std::size_t j = 0; j < width_; ++j) sum += now_[j] / static_cast<long>(j + 1);
    return sum * step_ / op_.divisor;
  }

  void advance(const mpq_class& alpha, const mpq_class& beta) {
    const mpq_class shift = op_.at - alpha;
    Values next(width_);
    for (std::size_t j = 0; j < width_; ++j) {
      next[j] = shift * now_[j] - beta * before_[j];
      if (j > 0) next[j] += step_ * now_[j - 1];
    }
    before_ = std::move(now_);
    now_ = std::move(next);
  }

 private:
  const Operation& op_;
  mpq_class step_;
  std::size_t width_;
  Values before_;
  Values now_;
};

mpq_class inner(const Values& c, const Values& f, const Values& g, const Values* t = nullptr) {
  mpq_class sum;
  for (std::size_t i = 0; i < c.size(); ++i) {
    mpq_class term = c[i] * f[i] * g[i];
    if (t) term *= (*t)[i];
    sum += term;
  }
  return sum;
}

// sum over k of p_k(t(i))·L(p_k)/h_k, then times c(i).
Values weight_fractions(const Values& t, const Values& c, const Operation& op, int degree) {
  const std::size_t n = t.size();
  Values before(n);
  Values now(n, mpq_class(1));
  Values w(n);
  Image image(op, degree);
  mpq_class norm = inner(c, now, now);
  for (int k = 0;; ++k) {
    const mpq_class coefficient = image.value() / norm;
    if (coefficient != 0) {
      for (std::size_t i = 0; i < n; ++i) w[i] += coefficient * now[i];
    }
    if (k == degree) break;
    const mpq_class alpha = inner(c, now, now, &t) / norm;
    const mpq_class beta = k == 0 ? mpq_class(0) : mpq_class(norm / inner(c, before, before));
    for (std::size_t i = 0; i < n; ++i) before[i] = (t[i] - alpha) * now[i] - beta * before[i];
    std::swap(before, now);
    image.advance(alpha, beta);
    norm = inner(c, now, now);
  }
  for (std::size_t i = 0; i < n; ++i) w[i] *= c[i];
  return w;
}

void find_exact_degree(const Request& r, const Values& t, const Operation& op,
                       const mpq_class& spacing_factor, Weights& w) {
  // Weights that give X^m exactly for every m up to 2·np + order give every
  // polynomial: they see one only through its remainder modulo the product
  // of the (X - t(i)), and no non-empty integral nor derivative of order r
  // vanishes on every multiple of that product up to degree np + r.
  const int first = std::max(r.degree, op.order - 1);
  const int last = 2 * r.np + op.order;
  Values powers(t.size());
  for (std::size_t i = 0; i < t.size(); ++i) powers[i] = power(t[i], first + 1);
  for (int m = first; m <= last; ++m) {
    mpq_class sum;
    for (std::size_t i = 0; i < t.size(); ++i) {
      sum += w.fractions[i] / spacing_factor * powers[i];
      powers[i] *= t[i];
    }
    const mpq_class error = sum - op.of_power(m + 1);
    if (error != 0) {
      w.exact_degree = m;
      w.leading_error = error * power(r.spacing, m + 1 + spacing_exponent(r));
      return;
    }
  }
}

}  // namespace

std::optional<Refusal> points_misfit(const Request& r) {
  if (auto why = length_misfit(r.abscissae, Value::abscissa, "t", "abscissae", r.np, r.degree))
    return why;
  if (auto why = length_misfit(r.fit_weights, Value::fit_weight, "c", "fit weights", r.np, r.degree))
    return why;
  if (!r.abscissae.empty() && r.spacing != 1) {
    return Refusal{Value::spacing, Bound::range, 1, 1,
                   "the spacing must be 1 with abscissae: they place the samples themselves"};
  }
  for (std::size_t i = 0; i < r.fit_weights.size(); ++i) {
    if (r.fit_weights[i] <= 0) {
      return Refusal{Value::fit_weight, Bound::positive, 0, 0,
                     "the fit weight " + numbered("c", i) + " must be greater than 0",
                     static_cast<long>(i) + 1};
    }
  }
  return distinct_misfit(r.abscissae);
}

Weights points_weights(const Request& r, const Operation& op) {
  const Values t = abscissae_of(r);
  const Values c = fit_weights_of(r);
  const mpq_class spacing_factor = power(r.spacing, spacing_exponent(r));
  Values w = weight_fractions(t, c, op, r.degree);
  mpz_class denominator = 1;
  for (mpq_class& f : w) {
    f *= spacing_factor;
    mpz_lcm(denominator.get_mpz_t(), denominator.get_mpz_t(), f.get_den_mpz_t());
  }
  std::vector<mpz_class> numerators(w.size());
  for (std::size_t i = 0; i < w.size(); ++i) numerators[i] = w[i].get_num() * (denominator / w[i].get_den());
  Weights weights = assemble(std::move(numerators), std::move(denominator));
  find_exact_degree(r, t, op, spacing_factor, weights);
  return weights;
}

}  // namespace talmo::exact
