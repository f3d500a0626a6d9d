// Exact least-squares weights for equally spaced samples.
//
// For np samples y(1..np) taken at the sample numbers x = 1, 2, ..., np, the
// weights w(1..np) are such that w(1)·y(1) + ... + w(np)·y(np) is a value, a
// derivative or an integral of the least-squares polynomial of the given
// degree through the samples (degree np - 1: the polynomial through every
// sample). Every weight is computed in exact rational arithmetic and rounded
// to a double once, correctly.
//
// No input or output, no global state: the tables worth keeping between
// requests live in a Tables object that the caller owns.
#pragma once

#include <gmpxx.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talmo::exact {

inline constexpr int kMinPoints = 2;
inline constexpr int kMaxPoints = 1001;

// [a, b] in sample numbers; a > b integrates backwards.
struct Interval {
  mpq_class a;
  mpq_class b;
};

struct Request {
  int np = 0;      // number of samples, kMinPoints..kMaxPoints
  int degree = 0;  // of the least-squares polynomial, 0..np - 1
  // What is taken of the polynomial p at x:
  //   -1  the integral of p from 1 to x, divided by the larger of 1 and x - 1
  //    0  p(x)
  //    k  the k-th derivative of p at x (k >= 1)
  int nd = 0;
  mpq_class x = 1;  // any rational; inside 1..np interpolates, outside extrapolates
  // When set, the plain integral of p over this interval, in place of nd and x.
  std::optional<Interval> interval;
  // The samples' spacing h > 0: a derivative of order k is divided by h^k,
  // an integral (nd = -1 or an interval) multiplied by h.
  mpq_class spacing = 1;
};

// The degree that the dialogue's NS asks for: ns = np - 1 - degree.
constexpr int degree_from_ns(int np, int ns) { return np - 1 - ns; }

struct Weights {
  std::vector<mpq_class> fractions;   // w(1..np), each reduced
  std::vector<mpz_class> numerators;  // fractions[i] == numerators[i] / denominator
  mpz_class denominator;              // their least common denominator, >= 1
  std::vector<double> values;         // each fraction rounded to the nearest double
  mpq_class sum;                      // of the weights
  mpq_class squared_norm;             // sum of their squares
  double norm = 0;                    // square root of squared_norm, rounded to nearest
  // The largest m such that the weights give the exact result for every
  // polynomial of degree m or less in the abscissa X = h·x; none when they
  // do for every polynomial (the value at a sample with degree np - 1, or an
  // integral over an empty interval).
  std::optional<int> exact_degree;
  // What the weights give for X^(exact_degree + 1) minus the true result;
  // 0 when exact_degree is none.
  mpq_class leading_error;
};

// A request's weights, or why it has none.
struct Result {
  std::optional<Weights> weights;
  std::string error;  // a sentence for the user; empty when weights are set
};

// Tables that depend only on np and the degree, kept between the requests
// of one caller within bounded memory. Not to be shared between threads.
class Tables {
 public:
  Tables();
  ~Tables();
  Tables(Tables&&) noexcept;
  Tables& operator=(Tables&&) noexcept;
  Tables(const Tables&) = delete;
  Tables& operator=(const Tables&) = delete;

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

// The weights of a request; a request out of range (np, degree, nd below
// -1, spacing not above 0) comes back with an error that says which value
// and why, and no weights.
Result weights(const Request& request, Tables& tables);
Result weights(const Request& request);

// A rational rounded to the nearest double, ties to even; beyond the
// largest double, an infinity of its sign.
double to_double(const mpq_class& q);

// A number as written by a user: a whole number of any size ("-12"), a
// decimal with an optional exponent ("10.5", ".5", "2.5e-3"), or a fraction
// of whole numbers ("21/2", "-7/3"). None for anything else, and for a
// fraction over zero.
std::optional<mpq_class> parse_rational(std::string_view text);

}  // namespace talmo::exact
