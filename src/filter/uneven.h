// The least-squares fit of one window of samples at any abscissae, each of
// its own weight: orthonormal polynomials of the window's points, centred
// and scaled to [-1, 1], built by Gram-Schmidt (each vector orthogonalised
// twice against all before it), or where the weights lie far apart by
// Householder reflections of the rows in order of decreasing weight; never
// the normal equations.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace talmo::filter {

// What is taken of a window's polynomial p, in its abscissae's own units:
// p's derivative of the order (0: its value) at a, or p's integral from a
// to b.
struct Take {
  int order = 0;
  bool integral = false;
  double a = 0;
  double b = 0;
};

// A window's points, increasing, with the σ of their samples (null: all
// alike, the fit unweighted).
struct Points {
  const double* t;
  const double* sigma;
  std::size_t n;
};

// One window's fit, its working vectors kept from one window to the next.
class WindowFit {
 public:
  // The orthonormal polynomials of degree 0..degree at the points (at least
  // degree + 1 of them, distinct), what each take gives of them, and, when y
  // is not null, y's components along them.
  void fit(const Points& points, const double* y, int degree, std::span<const Take> takes);

  // What take f gives of the fitted polynomial: sum over k of L(q_k)·<y, q_k>.
  double value(std::size_t f) const;

  // Its standard error: from the samples' σ, or without them from the
  // residuals' sum of squares over the degrees of freedom left,
  // n - degree - 1 (NaN when none are).
  double standard_error(std::size_t f) const;

  // Take f's weights of the samples, row[j] = w[j]·sum over k of L(q_k)·q_k(j):
  // the value is their sum of products with y.
  void row(std::size_t f, double* row) const;

 private:
  void scale_abscissae();
  template <bool WEIGHTED>
  void build(const double* y);
  void build_by_reflections(const double* y);
  void reflect(std::size_t i, double* x) const;
  double make_reflector(std::size_t k, const double* x);
  void unscale_vectors();
  void images(std::span<const Take> takes);
  void scale_samples(const double* y);
  // Sum over k of L(q_k)^2, for samples of variance 1/w.
  double variance(std::size_t f) const;
  // The residuals' sum of squares over the degrees of freedom left (unweighted).
  double residual_variance() const;
  double propagated_error(std::size_t f) const;
  // x times take f's factor and 2^exponent, rounded once.
  double unscaled(std::size_t f, double x, int exponent) const;

  Points points_{};
  std::size_t m_ = 0;          // the polynomials: degree + 1
  double centre_ = 0;          // u = (t - centre) / scale
  double scale_ = 1;
  // The fit's weights, (σ_min/σ)² ≤ 1 (σ_min the window's least), and the
  // samples, y·2^-y_exponent (near the largest 1), so that neither
  // overflows nor vanishes whatever the magnitudes of σ and y.
  std::vector<double> w_, y_;
  double sigma_min_ = 1;
  bool held_ = false;  // some weights held at the least ratio
  bool wide_ = false;  // weights too far apart for Gram-Schmidt
  mutable std::vector<double> terms_;
  int y_exponent_ = 0;
  std::vector<double> u_;      // the scaled abscissae
  std::vector<double> q_;      // m_ vectors of n values, one after the other
  std::vector<double> g_;      // <y, q_k>
  std::vector<double> r_;      // a vector's components along those before it
  // The reflections' working vectors, rows sorted by decreasing weight: the
  // order, the roots of the weights, each reflection's v and tau, the q_k
  // scaled by the roots.
  std::vector<std::size_t> order_;
  std::vector<double> root_, reflector_, tau_, scaled_q_, work_;
  // Each take's image of the q_k: m_ values each, for the scaled abscissae;
  // a derivative's own factor order!/scale^order is kept apart, as a
  // mantissa and a power of 2, so that it cannot overflow on its own.
  std::vector<double> image_[2];
  double factor_[2] = {1, 1};
  int factor_exponent_[2] = {0, 0};
  // What the takes follow through the recurrence: the Taylor coefficients at
  // a (a derivative), or the values at Gauss-Legendre nodes (an integral),
  // for each q_k in turn.
  std::vector<double> probe_;
  std::vector<double> nodes_, node_weights_;
};

// The most takes one fit gives.
inline constexpr std::size_t MOST_TAKES = 2;

}  // namespace talmo::filter
