// A request: its check, its weights over one denominator, the figures made
// of them, and the degree up to which they are exact.
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "at_samples.h"
#include "functional.h"
#include "gram.h"
#include "points.h"
#include "rounding.h"
#include "talmo/exact.hpp"

namespace talmo::exact {

// Turns a request into exact rational weights over one common denominator, or into a sentence
// saying why it is refused. The entry points that take a Tables run through answer, which refuses
// first, then brings the request to lowest terms, derives its Operation and hands both to a
// lambda. In weights, a request at given points goes to points_weights; otherwise
// weight_numerators makes the integers, assemble the figures and find_exact_degree the degree. The
// order matters: zero denominators are ruled out before anything is canonicalised, and ranges and
// lengths before any weight is computed.
bool too_long(const mpq_class& q, int power) {
  const auto most = static_cast<std::size_t>(max_bits(power));
  // In base 2 the size is the exact bit count, the sign ignored; zero counts as 1 bit.
  return mpz_sizeinbase(q.get_num_mpz_t(), 2) > most || mpz_sizeinbase(q.get_den_mpz_t(), 2) > most;
}

namespace {

using Value = Refusal::Value;
using Bound = Refusal::Bound;

// highest_text names the highest bound, as "NP - 1 = 4" does.
Refusal out_of_range(Value value, const std::string& name, long lowest, long highest,
                     const std::string& highest_text, long given) {
  std::string sentence = name + " must be from " + std::to_string(lowest) + " to " + highest_text +
                         ", not " + std::to_string(given);
  return {value, Bound::range, lowest, highest, std::move(sentence)};
}

Refusal length(Value value, std::string_view what, std::string_view use, int power) {
  const long most = max_bits(power);
  return {value, Bound::length, 0, most, too_long_sentence(what, use, most)};
}

// The first failing test decides the answer, and later tests lean on earlier ones: max_degree sees
// only an NP in range, and the length limits only a degree in range. Expects r in lowest terms,
// since bit lengths and the comparison of the interval's ends depend on it.
std::optional<Refusal> check(const Request& r) {
  if (r.np < MIN_POINTS || r.np > MAX_POINTS) {
    return out_of_range(Value::np, "NP", MIN_POINTS, MAX_POINTS, std::to_string(MAX_POINTS), r.np);
  }
  if (r.degree < 0 || r.degree > r.np - 1) {
    return out_of_range(Value::degree, "the degree", 0, r.np - 1,
                        "NP - 1 = " + std::to_string(r.np - 1), r.degree);
  }
  if (const int most = max_degree(r.np); r.degree > most) {
    Refusal why = out_of_range(Value::degree, "the degree", 0, most,
                               std::to_string(most) + " at NP = " + std::to_string(r.np), r.degree);
    why.sentence += ": a higher one takes more work than a request may take";
    return why;
  }
  if (!r.interval && (r.nd < -1 || r.nd > MAX_ORDER)) {
    Refusal why{Value::nd, Bound::range, -1, MAX_ORDER, ""};
    why.sentence = r.nd < -1 ? "ND must be -1 or more, not " + std::to_string(r.nd)
                             : "ND must be at most " + std::to_string(MAX_ORDER) + ", not " +
                                   std::to_string(r.nd);
    return why;
  }
  if (r.spacing <= 0) {
    return Refusal{Value::spacing, Bound::positive, 0, 0, "the spacing must be greater than 0"};
  }
  if (r.at_points()) {
    if (std::optional<Refusal> why = points_misfit(r)) return why;
  }
  // The power of the spacing that the length limit allows for: 1 for an integral or a mean,
  // otherwise the order, so ND = 3 allows for h^3.
  const int order = r.interval || r.nd == -1 ? 1 : r.nd;
  if (too_long(r.spacing, order)) {
    return length(Value::spacing, "the spacing",
                  r.interval ? "an integral" : "ND = " + std::to_string(r.nd), order);
  }
  const std::string degree = "degree " + std::to_string(r.degree);
  // Integrating a polynomial of this degree raises the abscissa to one power more, and
  // find_exact_degree also starts no lower than the power degree + 1.
  const int power = r.degree + 1;
  if (!r.interval) {
    if (too_long(r.x, power)) return length(Value::x, "x", degree, power);
    return std::nullopt;
  }
  if (too_long(r.interval->a, power)) return length(Value::start, "the interval's start", degree, power);
  if (too_long(r.interval->b, power)) return length(Value::end, "the interval's end", degree, power);
  // The length b - a becomes the divisor in operation_of, so it must not be zero. A plain integral
  // over an empty interval passes and gets zero weights.
  if (r.interval->mean && r.interval->a == r.interval->b) {
    return Refusal{Value::mean, Bound::nonempty, 0, 0, "the interval of a mean must not be empty"};
  }
  return std::nullopt;
}

}  // namespace

// An interval takes precedence over nd, which is then not read. Without one, nd = -1 means an
// integral up to x, from the first abscissa or, if none is given, from sample 1.
Operation operation_of(const Request& r) {
  Operation op;
  if (r.interval) {
    op.integral = true;
    op.at = r.interval->a;
    op.to = r.interval->b;
    if (r.interval->mean) op.divisor = op.to - op.at;
  } else if (r.nd == -1) {
    op.integral = true;
    op.at = r.abscissae.empty() ? mpq_class(1) : r.abscissae.front();
    op.to = r.x;
    // The divisor is set only once x - 1 exceeds 1: x = 5 divides by 4, while x = 3/2 leaves the
    // divisor as Operation initialises it.
    if (r.abscissae.empty() && r.x - 1 > 1) op.divisor = r.x - 1;
  } else {
    op.order = r.nd;
    op.at = r.x;
  }
  return op;
}

// The power of h that the result for unit spacing is multiplied by: h^-k for
// a derivative of order k, h for an integral, none for a mean, which is
// divided by the interval's length h·(b - a).
int spacing_exponent(const Request& r) {
  if (r.interval) return r.interval->mean ? 0 : 1;
  // For nd = 2 the exponent is -2, so a spacing of 1/2 multiplies by 4. Negative exponents are
  // defined because check refuses a spacing of zero.
  return r.nd == -1 ? 1 : -r.nd;
}

namespace {

// Whether the weights give every polynomial exactly: the value at a sample
// through every sample, or an integral over nothing.
bool exact_for_every_polynomial(const Request& r, const Operation& op) {
  if (op.integral) return op.at == op.to;
  // A denominator of 1 marks a whole sample number only because the request is in lowest terms;
  // 6/2 would be missed.
  return op.order == 0 && r.degree == r.np - 1 && op.at.get_den() == 1 && op.at >= 1 &&
         op.at <= r.np;
}

// The weights' numerators over the denominator, unreduced.
std::pair<std::vector<mpz_class>, mpz_class> weight_numerators(const Request& r,
                                                               const Operation& op,
                                                               Tables& tables) {
  if (exact_for_every_polynomial(r, op)) {
    // The value at a sample itself, or nothing at all.
    std::vector<mpz_class> numerators(static_cast<std::size_t>(r.np));
    // Sample numbers start at 1, so at = 3 sets element 2; the range test above keeps the index
    // inside the vector. For an empty integral all numerators stay zero.
    if (!op.integral) numerators[op.at.get_num().get_ui() - 1] = 1;
    return {std::move(numerators), 1};
  }
  const Grid& grid = TablesAccess::impl(tables).grid(r.np, r.degree);
  GramImages images = gram_images(op, r.np, r.degree);
  // w(i) = sum of t_k(i)·L(s_k)/norms[k]; each L(s_k)/norms[k] in lowest
  // terms first keeps their common denominator, and so every sum, short.
  std::vector<mpz_class>& c = images.numerators;
  std::vector<mpz_class> below(c.size());
  mpz_class common = 1;
  for (std::size_t k = 0; k < c.size(); ++k) {
    if (c[k] == 0) continue;
    // below[k] first holds the gcd and then the reduced denominator, so c[k] must be divided in
    // between. With c = 6, 5 and norms 4, 3 this gives 3/2 and 5/3, and common becomes 6.
    mpz_gcd(below[k].get_mpz_t(), c[k].get_mpz_t(), grid.norms[k].get_mpz_t());
    mpz_divexact(c[k].get_mpz_t(), c[k].get_mpz_t(), below[k].get_mpz_t());
    mpz_divexact(below[k].get_mpz_t(), grid.norms[k].get_mpz_t(), below[k].get_mpz_t());
    mpz_lcm(common.get_mpz_t(), common.get_mpz_t(), below[k].get_mpz_t());
  }
  for (std::size_t k = 0; k < c.size(); ++k) {
    // Must skip the same entries as the loop above: their below[k] is still zero and would be
    // divided by. In the example the multipliers are 3 and 2, making c = 9, 10 over 6.
    if (c[k] == 0) continue;
    mpz_divexact(below[k].get_mpz_t(), common.get_mpz_t(), below[k].get_mpz_t());
    c[k] *= below[k];
  }
  std::vector<mpz_class> numerators = gram_sums(grid, c);
  mpq_class factor = images.factor * power(r.spacing, spacing_exponent(r)) / common;
  // Canonicalising moves any sign to the numerator, so the returned denominator is positive. A
  // factor of 4/6 becomes 2/3: the numerators are doubled and 3 is returned. They may still share
  // a divisor with it, which reduce removes.
  factor.canonicalize();
  if (factor.get_num() != 1) {
    for (mpz_class& n : numerators) n *= factor.get_num();
  }
  return {std::move(numerators), factor.get_den()};
}

// Divides the numerators and the denominator by their greatest common divisor.
void reduce(std::vector<mpz_class>& numerators, mpz_class& denominator) {
  // Starting from the denominator lets the search stop as soon as the gcd reaches 1. Zero
  // numerators leave g unchanged, so if all are zero the denominator becomes 1.
  mpz_class g = denominator;
  for (const mpz_class& n : numerators) {
    if (g == 1) return;
    mpz_gcd(g.get_mpz_t(), g.get_mpz_t(), n.get_mpz_t());
  }
  if (g == 1) return;
  for (mpz_class& n : numerators) mpz_divexact(n.get_mpz_t(), n.get_mpz_t(), g.get_mpz_t());
  mpz_divexact(denominator.get_mpz_t(), denominator.get_mpz_t(), g.get_mpz_t());
}

// Applies the weights to rising powers of the sample number and stops at the first whose result
// differs from the operation's own. The early return is essential: where every polynomial is given
// exactly, no power would ever end the loop.
void find_exact_degree(const Request& r, const Operation& op, Weights& w) {
  if (exact_for_every_polynomial(r, op)) return;
  // Exact up to the degree by construction, and for every polynomial whose
  // derivative of the order asked is zero.
  const int first = std::max(r.degree, op.order - 1);
  const mpq_class spacing_factor = power(r.spacing, spacing_exponent(r));
  std::vector<mpz_class> powers(w.numerators.size());
  for (std::size_t i = 0; i < powers.size(); ++i) {
    // Starts each sample at the first power to test: with first = 2, sample 3 holds 27, and the
    // loop below raises it to 81 for the next m.
    mpz_ui_pow_ui(powers[i].get_mpz_t(), i + 1, static_cast<unsigned long>(first) + 1);
  }
  mpz_class sum;
  for (int m = first;; ++m) {
    sum = 0;
    for (std::size_t i = 0; i < powers.size(); ++i) {
      mpz_addmul(sum.get_mpz_t(), w.numerators[i].get_mpz_t(), powers[i].get_mpz_t());
      mpz_mul_ui(powers[i].get_mpz_t(), powers[i].get_mpz_t(), i + 1);
    }
    // In sample numbers, with unit spacing: the weights for h = 1 are w / h^e.
    mpq_class error = mpq_class(sum, w.denominator) / spacing_factor - op.of_power(m + 1);
    error.canonicalize();
    if (error != 0) {
      w.exact_degree = m;
      // X^(m+1) = h^(m+1)·x^(m+1)
      w.leading_error = error * power(r.spacing, m + 1 + spacing_exponent(r));
      return;
    }
  }
}

}  // namespace

// Needs a positive denominator, as to_double does. For numerators -3, 12, 17, 12, -3 over 35 the
// sum is 35/35 = 1 and the squared norm 595/1225 = 17/35.
Weights assemble(std::vector<mpz_class> numerators, mpz_class denominator) {
  Weights w;
  reduce(numerators, denominator);
  w.fractions.resize(numerators.size());
  w.values.reserve(numerators.size());
  RoundingScratch scratch;
  mpz_class common;
  mpz_class sum;
  mpz_class squares;
  for (std::size_t i = 0; i < numerators.size(); ++i) {
    const mpz_class& n = numerators[i];
    // Dividing both parts by their gcd leaves each fraction in lowest terms without canonicalize;
    // a zero numerator becomes 0/1.
    mpz_gcd(common.get_mpz_t(), n.get_mpz_t(), denominator.get_mpz_t());
    mpq_class& f = w.fractions[i];
    mpz_divexact(f.get_num_mpz_t(), n.get_mpz_t(), common.get_mpz_t());
    mpz_divexact(f.get_den_mpz_t(), denominator.get_mpz_t(), common.get_mpz_t());
    w.values.push_back(to_double(n, denominator, scratch));
    sum += n;
    mpz_addmul(squares.get_mpz_t(), n.get_mpz_t(), n.get_mpz_t());
  }
  w.sum = mpq_class(sum, denominator);
  w.sum.canonicalize();
  w.squared_norm = mpq_class(squares, denominator * denominator);
  w.squared_norm.canonicalize();
  w.norm = sqrt_to_double(w.squared_norm);
  // Moved only now, since the loop and both quotients above still read them.
  w.numerators = std::move(numerators);
  w.denominator = std::move(denominator);
  return w;
}

namespace {

// GMP's rationals compare and combine rightly only in lowest terms, which a
// caller's may not be.
Request in_lowest_terms(Request r) {
  // GMP raises a division by zero when canonicalising over a zero denominator, so undefined must
  // have passed first. refusal sees to that, and answer gets here only after refusal found
  // nothing.
  r.x.canonicalize();
  r.spacing.canonicalize();
  if (r.interval) {
    r.interval->a.canonicalize();
    r.interval->b.canonicalize();
  }
  for (mpq_class& t : r.abscissae) t.canonicalize();
  for (mpq_class& c : r.fit_weights) c.canonicalize();
  return r;
}

// A rational over zero, which GMP cannot even bring to lowest terms.
std::optional<Refusal> undefined(const Request& r) {
  const auto over_zero = [](Value value, const std::string& what) {
    return Refusal{value, Bound::defined, 0, 0, what + " has a zero denominator"};
  };
  if (r.x.get_den() == 0) return over_zero(Value::x, "x");
  if (r.spacing.get_den() == 0) return over_zero(Value::spacing, "the spacing");
  if (r.interval && r.interval->a.get_den() == 0) return over_zero(Value::start, "the interval's start");
  if (r.interval && r.interval->b.get_den() == 0) return over_zero(Value::end, "the interval's end");
  const auto any_over_zero = [&](const std::vector<mpq_class>& values, Value value,
                                 const char* name) -> std::optional<Refusal> {
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (values[i].get_den() != 0) continue;
      Refusal why = over_zero(value, std::string(name) + "(" + std::to_string(i + 1) + ")");
      // Counted from 1, like the number in the sentence: the third abscissa is t(3) with index 3.
      why.index = static_cast<long>(i) + 1;
      return why;
    }
    return std::nullopt;
  };
  if (auto why = any_over_zero(r.abscissae, Value::abscissa, "t")) return why;
  return any_over_zero(r.fit_weights, Value::fit_weight, "c");
}

}  // namespace

std::string too_long_sentence(std::string_view what, std::string_view use, long most) {
  return std::string(what) + " is too long for " + std::string(use) +
         ": its numerator and denominator must have at most " + std::to_string(most) + " bits";
}

std::optional<Refusal> refusal(const Request& request) {
  if (std::optional<Refusal> why = undefined(request)) return why;
  return check(in_lowest_terms(request));
}

namespace {

// The request's refusal, or what make gives for it in lowest terms.
template <class Answer, class Make>
Answer answer(const Request& request, Make make) {
  Answer result;
  if (std::optional<Refusal> why = refusal(request)) {
    result.error = std::move(why->sentence);
    return result;
  }
  // refusal worked on a reduced copy of its own, so the request is reduced again here; make and
  // operation_of see only this one.
  const Request r = in_lowest_terms(request);
  result.weights = make(r, operation_of(r));
  return result;
}

}  // namespace

UnreducedResult unreduced(const Request& request, Tables& tables) {
  return answer<UnreducedResult>(request, [&tables](const Request& r, const Operation& op) {
    if (r.at_points()) {
      Weights w = points_weights(r, op);
      return Unreduced{std::move(w.numerators), std::move(w.denominator)};
    }
    auto [numerators, denominator] = weight_numerators(r, op, tables);
    return Unreduced{std::move(numerators), std::move(denominator)};
  });
}

DoublesResult doubles(const Request& request, const mpq_class& scale, Tables& tables) {
  return answer<DoublesResult>(request, [&](const Request& r, const Operation& op) {
    if (at_a_sample(r, op)) return sample_doubles(r, op, scale, tables);
    // Runs the checks a second time, on a request that has already passed them, so weights is
    // certain to be set.
    Unreduced w = *unreduced(r, tables).weights;
    for (mpz_class& n : w.numerators) n *= scale.get_num();
    // The scale is applied to the integers before any rounding: 3/2 on weights over 35 triples the
    // numerators and makes the denominator 70. No check of the request covers scale, so its
    // denominator must not be zero.
    return to_doubles(w.numerators, w.denominator * scale.get_den());
  });
}

Result weights(const Request& request, Tables& tables) {
  return answer<Result>(request, [&tables](const Request& r, const Operation& op) {
    if (r.at_points()) return points_weights(r, op);
    auto [numerators, denominator] = weight_numerators(r, op, tables);
    Weights w = assemble(std::move(numerators), std::move(denominator));
    // Has to follow assemble, whose numerators and denominator it reads from w.
    find_exact_degree(r, op, w);
    return w;
  });
}

Result weights(const Request& request) {
  // This Tables ends with the call; for many requests, pass one Tables to the other overload.
  Tables tables;
  return weights(request, tables);
}

}  // namespace talmo::exact
