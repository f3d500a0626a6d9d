// Exact least-squares weights for equally spaced samples.
//
// For np samples y(1..np) taken at the sample numbers x = 1, 2, ..., np, the
// weights w(1..np) are such that w(1)·y(1) + ... + w(np)·y(np) is a value, a
// derivative or an integral of the least-squares polynomial of the given
// degree through the samples (degree np - 1: the polynomial through every
// sample). Every weight is computed in exact rational arithmetic and rounded
// to a double once, correctly, in integer arithmetic: no result depends on
// the floating-point environment or on the compiler's flags.
//
// No input or output, no global state: the tables worth keeping between
// requests live in a Tables object that the caller owns.
//
// How the weights are found: the least-squares polynomial of degree d is the
// sum of its components along the discrete orthogonal (Gram) polynomials
// t_0..t_d of the points 1..np, so
//     w(i) = sum over k = 0..d of t_k(i) · L(t_k) / |t_k|²,
// with L the operation asked for (value, derivative, integral). The t_k are
// whole numbers at the sample points, and every sum is formed over one
// common denominator and reduced once at the end.
//
// What a request costs grows with np · degree and with the length of x's
// numerator and denominator; the README gives measured figures.
#pragma once

#include <gmpxx.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "talmo/export.hpp"

namespace talmo::exact {

inline constexpr int MIN_POINTS = 2;
inline constexpr int MAX_POINTS = 10001;

// The work of a request, counted before it starts: its Gram sums take
// (np + 1)/2 · (degree + 1) products of numbers of about
// 1 + (degree + 1)·log2(np)/64 limbs (the bit width of np standing for its
// logarithm). A request may take at most what NP 1001 at degree 1000 takes
// (about 2.5 s of one core), so that every degree of a window of up to 1001
// samples is served, and of a longer one up to max_degree(np): 673 at NP 2001,
// 265 at NP 10001. Beyond it a request is refused, never left to run for
// hours or to exhaust the memory. (At abscissae of its own a request takes
// longer: 10001 of them at degree 265 about a minute, as 1001 at degree 1000.)
constexpr double work(int np, int degree) {
  int bits = 0;
  for (int n = np; n > 0; n >>= 1) ++bits;
  const double terms = degree + 1.0;
  return static_cast<double>((np + 1) / 2) * terms * (1 + terms * bits / 64);
}
inline constexpr double WORK_BUDGET = work(1001, 1000);
// The highest degree the work budget allows at np samples, at most np - 1.
constexpr int max_degree(int np) {
  int degree = 0;
  while (degree < np - 1 && work(np, degree + 1) <= WORK_BUDGET) ++degree;
  return degree;
}

// The highest order of derivative, nd: the highest degree of any request
// (NP 1001 at degree 1000), so that a higher order would only give zero
// weights and a leading error of -nd!, a number of thousands of digits.
inline constexpr int MAX_ORDER = 1000;

// How long the numbers of a request may be. The weights are polynomials of
// the degree in x (of one degree more for an integral) and of the order in
// 1/h, so their numbers grow to about that many times as many bits as x's or
// h's, and their time with them. The numerator and the denominator of x and
// of an interval's ends may each have at most max_bits(degree + 1) bits,
// those of the spacing max_bits(order), the order being nd, or 1 for an
// integral: BIT_BUDGET bits in all. That is never fewer than 130 bits at the
// degrees and orders the work budget allows (a whole number or a decimal of
// 39 digits always serves), and at degree 20 about 1900 digits.
inline constexpr int BIT_BUDGET = 1 << 17;
constexpr int max_bits(int power) { return BIT_BUDGET / (power > 1 ? power : 1); }

// [a, b] in sample numbers; a > b integrates backwards.
struct Interval {
  mpq_class a;
  mpq_class b;
  // The integral divided by the interval's length: the mean over it, which
  // must then not be empty.
  bool mean = false;
};

struct Request {
  int np = 0;      // number of samples, MIN_POINTS..MAX_POINTS
  int degree = 0;  // of the least-squares polynomial, 0..max_degree(np)
  // What is taken of the polynomial p at x:
  //   -1  the integral of p from 1 to x, divided by the larger of 1 and x - 1
  //    0  p(x)
  //    k  the k-th derivative of p at x (1 <= k <= MAX_ORDER); zero weights
  //       when k is above the degree
  int nd = 0;
  // Any rational (not necessarily in lowest terms, like every rational of a
  // request); inside 1..np interpolates, outside extrapolates.
  mpq_class x = 1;
  // When set, the integral of p over this interval, in place of nd and x.
  std::optional<Interval> interval;
  // The samples' spacing h > 0, so that the abscissa is X = h·x: a
  // derivative of order k is divided by h^k, an integral (nd = -1 or an
  // interval) multiplied by h; a mean over an interval stays as it is. The
  // divisor of nd = -1, the larger of 1 and x - 1, stays in sample numbers.
  mpq_class spacing = 1;
  // When set, the samples' abscissae t(1..np) in place of 1..np: distinct
  // rationals in any order. x and the interval are then abscissae, the
  // spacing must stay 1, and ND = -1 is the integral from t(1) to x, not
  // divided. The polynomials are then the orthogonal polynomials of the
  // points (Stieltjes' recurrence), and the tables are not used.
  std::vector<mpq_class> abscissae;
  // When set, the positive weights c(1..np) of a weighted fit (1/σ² for
  // samples of standard deviation σ), at the abscissae or at 1..np.
  std::vector<mpq_class> fit_weights;
  // Whether the weights are those of the general points above.
  bool at_points() const { return !abscissae.empty() || !fit_weights.empty(); }
};

// The degree that the dialogue's NS asks for: ns = np - 1 - degree.
constexpr int degree_from_ns(int np, int ns) { return np - 1 - ns; }

struct Weights {
  std::vector<mpq_class> fractions;   // w(1..np), each reduced
  std::vector<mpz_class> numerators;  // fractions[i] == numerators[i] / denominator
  mpz_class denominator;              // their least common denominator, >= 1
  std::vector<double> values;         // each fraction as to_double rounds it
  mpq_class sum;                      // of the weights
  mpq_class squared_norm;             // sum of their squares
  double norm = 0;                    // square root of squared_norm, rounded to nearest
  // The largest m such that the weights give the exact result for every
  // polynomial of degree m or less in the abscissa X = h·x; none when they
  // do for every polynomial (the value at a sample with degree np - 1, or an
  // integral over an empty interval). It is never below the degree, and
  // nd - 1 when nd is above the degree.
  std::optional<int> exact_degree;
  // What the weights give for X^(exact_degree + 1) minus the true result;
  // 0 when exact_degree is none. With the spacing h it is h^(m + 1 - nd)
  // times the error for h = 1, where m = exact_degree, and nd = -1 for an
  // integral, 0 for a mean.
  mpq_class leading_error;
};

// Why a request is refused: the value, the bound it breaks, and one
// sentence for the user, without a full stop, that says so, e.g. "the
// degree must be from 0 to NP - 1 = 4, not 5". A caller that knows the value
// by another name words its own message from value, lowest and highest.
struct Refusal {
  enum class Value { np, degree, nd, spacing, x, start, end, mean, abscissa, fit_weight };
  enum class Bound {
    range,     // a whole number outside lowest..highest (the spacing beside abscissae: 1..1)
    positive,  // the spacing or a fit weight, which must be greater than 0
    length,    // a rational whose numerator or denominator has more than highest bits
    nonempty,  // the interval of a mean
    defined,   // a rational with a zero denominator
    count,     // abscissae or fit weights not NP = lowest = highest in number
    distinct,  // the abscissae t(lowest) and t(highest) are equal
  };
  Value value;
  Bound bound;
  long lowest = 0;
  long highest = 0;
  std::string sentence;
  // Which abscissa or fit weight, counted from 1; 0 for the others.
  long index = 0;
};

// A request's weights, or why it has none.
struct Result {
  std::optional<Weights> weights;
  // The refusal's sentence; empty when weights are set.
  std::string error;
};

// Tables that depend only on np, kept between the requests of one caller:
// the Gram polynomials' values at the samples and their norms. The first
// request of an np builds them up to its degree, later ones reuse them, so
// repeated requests of one np (a filter's every position, a table) cost
// only their own part. Their memory is bounded (at most about 64 MiB,
// the least recently used np going first); beyond that a request computes
// what it needs without keeping it. Not to be shared between threads: each
// thread takes a copy, of tables made ahead once (see prepare_doubles).
class TALMO_API Tables {
 public:
  Tables();
  ~Tables();
  Tables(Tables&&) noexcept;
  Tables& operator=(Tables&&) noexcept;
  Tables(const Tables& other);
  Tables& operator=(const Tables& other);

 private:
  struct Impl;
  friend struct TablesAccess;  // the library's own way in, beside Impl
  std::unique_ptr<Impl> impl_;
};

// The weights of a request. A request out of range comes back with an error
// and no weights, checked in this order:
//   "x has a zero denominator" (also the spacing, the interval's start and end)
//   "NP must be from 2 to 10001, not 1"
//   "the degree must be from 0 to NP - 1 = 4, not 5"
//   "the degree must be from 0 to 265 at NP = 10001, not 300: a higher one
//      takes more work than a request may take" (see max_degree)
//   "ND must be -1 or more, not -2", "ND must be at most 1000, not 1001"
//     (nd is not looked at when an interval is set)
//   "the spacing must be greater than 0"
//   "the spacing is too long for ND = 3: its numerator and denominator must
//      have at most 43690 bits" (see max_bits)
//   with an interval:
//     "the interval's start is too long for degree 2: ..." and "the interval's end ..."
//     "the interval of a mean must not be empty"
//   without: "x is too long for degree 20: its numerator and denominator must
//      have at most 6241 bits"
//   with abscissae or fit weights:
//     "there must be NP = 5 abscissae, not 4" (and "fit weights")
//     "the spacing must be 1 with abscissae: they place the samples themselves"
//     "the abscissae t(2) and t(4) are equal: they must be distinct"
//     "the fit weight c(3) must be greater than 0"
//     "t(3) is too long for degree 2: ..." and "c(3) is too long ..."
TALMO_API Result weights(const Request& request, Tables& tables);
// Why weights() would refuse a request, checked as it does; none when it
// would take it.
TALMO_API std::optional<Refusal> refusal(const Request& request);
// The sentence of a number too long: "<what> is too long for <use>: its
// numerator and denominator must have at most <most> bits".
TALMO_API std::string too_long_sentence(std::string_view what, std::string_view use, long most);
// The same with tables of its own, made anew for the call.
TALMO_API Result weights(const Request& request);

// The weights over one denominator as weights() forms them, before it reduces
// them: w(i) = numerators[i - 1] / denominator, the denominator at least 1.
// For a caller that needs only the doubles or exact sums of the weights (a
// filter's every row): it costs the Gram sums alone, none of the fractions,
// figures or exact degree of Weights.
struct Unreduced {
  std::vector<mpz_class> numerators;
  mpz_class denominator;
};
struct UnreducedResult {
  std::optional<Unreduced> weights;
  std::string error;  // as in Result
};
TALMO_API UnreducedResult unreduced(const Request& request, Tables& tables);

// The weights of a request, each multiplied by scale (a rational > 0 of any
// length) and rounded as to_double rounds it: the doubles of unreduced()
// times scale, for a caller that needs no more of most of its rows (a
// filter's). A value or a derivative at a sample (x a whole number from 1 to
// np, the samples 1..np) comes from the Christoffel–Darboux formula,
//     sum over k <= d of t_k(i)·t_k(x)/|t_k|²
//         = (d + 1)/(2d + 1) · (t_(d+1)(i)·t_d(x) - t_d(i)·t_(d+1)(x)) / (|t_d|²·(u_i - u_x)),
// differentiated in x: two products of Gram values at each sample and the
// Taylor coefficients of t_d and t_(d+1) at x, where unreduced() sums degree + 1
// products at each. Other requests are unreduced() rounded.
struct DoublesResult {
  std::optional<std::vector<double>> weights;
  std::string error;  // as in Result
};
TALMO_API DoublesResult doubles(const Request& request, const mpq_class& scale, Tables& tables);
// Makes what doubles() takes from the tables at np samples (MIN_POINTS to
// MAX_POINTS) and this degree (0 to max_degree(np)) at a sample: t_degree and
// t_(degree + 1), degree + 1 rolls of the Gram recurrence over np/2 samples.
TALMO_API void prepare_doubles(Tables& tables, int np, int degree);

// A rational rounded to the nearest double, ties to even; beyond the
// largest double, an infinity of its sign; below the smallest subnormal's
// half, a zero of its sign. std::domain_error for a zero denominator.
TALMO_API double to_double(const mpq_class& q);
// Each of numerators / denominator rounded as to_double rounds it, in lowest
// terms or not; std::domain_error for a zero denominator.
TALMO_API std::vector<double> to_doubles(const std::vector<mpz_class>& numerators,
                                         const mpz_class& denominator);

// A number as written by a user, with no blanks around it: an optional sign
// and a whole number of any size ("-12", "+7"), a decimal with an optional
// exponent ("10.5", ".5", "5.", "2.5e-3", "1E6"; the exponent from -100000 to
// 100000), or a fraction of whole numbers ("21/2", "-7/3"). None for
// anything else, and for a fraction over zero.
TALMO_API std::optional<mpq_class> parse_rational(std::string_view text);

}  // namespace talmo::exact
