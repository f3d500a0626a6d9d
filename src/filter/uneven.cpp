// Each output of an uneven or gappy series is its own window's fit. The
// window's points are centred on the middle of their range and scaled by
// half of it, u = (t - c)/s in [-1, 1]. Orthonormal vectors q_k at the points (in the fit weights' inner
// product) come from u·q_(k-1) orthogonalised twice against every one before
// it, or reflected where the weights lie far apart; the steps, kept in r,
// carry a take's view of
// the polynomials along: their Taylor coefficients at the place of a
// derivative, their values at Gauss-Legendre nodes for an integral.
// Then
//     value = sum over k of L(q_k)·<y, q_k>,   variance = sum of L(q_k)²
// with L the take. Every sum over the points runs in four interleaved
// parts, so that no one chain of additions sets the pace.
#include "uneven.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace talmo::filter {
namespace {

// The least ratio of the window's least σ to a sample's taken: its square
// and the products with it of the values of the polynomials, as large as
// 1/ratio, stay normal numbers.
constexpr double LEAST_RATIO = 1e-140;

// The least ratio at which Gram-Schmidt keeps the exact fit's digits. Below
// it a sample of a small weight would be fitted only to within the rounding
// of the heavier ones, its own digits lost: Gram-Schmidt leaves a residue
// of about 2^-53 of the heavy samples on each vector, so that the error
// grows as the square of 2^-53/ratio, 1e-12 of the scale near a ratio of
// 1e-10.
constexpr double LEAST_GRAM_SCHMIDT_RATIO = 1e-4;

// The sum of term(j) over j < n in four interleaved parts; term may also
// store what it computes, being called once for each j, in order.
template <class Term>
[[gnu::always_inline]] inline double sum4(std::size_t n, Term term) {
  double a0 = 0;
  double a1 = 0;
  double a2 = 0;
  double a3 = 0;
  std::size_t j = 0;
  for (; j + 4 <= n; j += 4) {
    a0 += term(j);
    a1 += term(j + 1);
    a2 += term(j + 2);
    a3 += term(j + 3);
  }
  if (j < n) a0 += term(j);
  if (j + 1 < n) a1 += term(j + 1);
  if (j + 2 < n) a2 += term(j + 2);
  return (a0 + a1) + (a2 + a3);
}

template <bool WEIGHTED>
double weight(const double* w, std::size_t j) {
  if constexpr (WEIGHTED) {
    return w[j];
  } else {
    (void)w;
    (void)j;
    return 1;
  }
}

// <a, b> in the weights' inner product.
template <bool WEIGHTED>
[[gnu::always_inline]] inline double dot(const double* a, const double* b, const double* w,
                                         std::size_t n) {
  return sum4(n, [&](std::size_t j) { return weight<WEIGHTED>(w, j) * a[j] * b[j]; });
}

// The Euclidean norm of x[0..count), scaled by its largest magnitude so that
// squares of the smallest weights' rows stay normal numbers.
double norm_of(const double* x, std::size_t count) {
  double most = 0;
  for (std::size_t j = 0; j < count; ++j) most = std::max(most, std::abs(x[j]));
  if (!(most > 0)) return 0;
  const double inverse = 1 / most;
  double squares = 0;
  for (std::size_t j = 0; j < count; ++j) squares += (x[j] * inverse) * (x[j] * inverse);
  return most * std::sqrt(squares);
}

// Nodes and weights of the Gauss-Legendre rule of `count` points on [-1, 1],
// exact for polynomials of degree 2·count - 1.
void gauss_legendre(std::size_t count, std::vector<double>& nodes, std::vector<double>& weights) {
  nodes.assign(count, 0);
  weights.assign(count, 0);
  const auto n = static_cast<double>(count);
  for (std::size_t i = 0; i < (count + 1) / 2; ++i) {
    double z = std::cos(std::numbers::pi * (static_cast<double>(i) + 0.75) / (n + 0.5));
    double slope = 1;
    for (int step = 0; step < 100; ++step) {
      double p0 = 1;
      double p1 = z;
      for (std::size_t k = 2; k <= count; ++k) {
        const auto kk = static_cast<double>(k);
        const double p2 = ((2 * kk - 1) * z * p1 - (kk - 1) * p0) / kk;
        p0 = p1;
        p1 = p2;
      }
      slope = n * (z * p1 - p0) / (z * z - 1);
      const double change = p1 / slope;
      z -= change;
      if (std::abs(change) <= 1e-16) break;
    }
    nodes[i] = -z;
    nodes[count - 1 - i] = z;
    weights[i] = weights[count - 1 - i] = 2 / ((1 - z * z) * slope * slope);
  }
}

}  // namespace

template <bool WEIGHTED>
void WindowFit::build(const double* y) {
  const std::size_t n = points_.n;
  const double* w = w_.data();
  q_.resize(m_ * n);  // every element is written before it is read
  r_.assign(m_ * m_, 0.0);
  g_.assign(m_, 0.0);
  scale_abscissae();
  // q_0, constant; r[k·m + k] holds each q_k's norm before it was scaled.
  const double norm0 = std::sqrt(sum4(n, [&](std::size_t j) { return weight<WEIGHTED>(w, j); }));
  r_[0] = norm0;
  {
    const double q0 = 1 / norm0;
    for (std::size_t j = 0; j < n; ++j) q_[j] = q0;
    if (y) g_[0] = sum4(n, [&](std::size_t j) { return weight<WEIGHTED>(w, j) * y[j]; }) * q0;
  }
  for (std::size_t k = 1; k < m_; ++k) {
    double* v = &q_[k * n];
    const double* before = &q_[(k - 1) * n];
    double* r = &r_[k * m_];  // v's components along q_0..q_(k-1)
    for (std::size_t j = 0; j < n; ++j) v[j] = u_[j] * before[j];
    // Twice, always: a vector that lost most of its length to the first pass
    // kept only part of its orthogonality, and a criterion on the loss alone
    // lets a window of clustered points with one far from them lose digits.
    for (int pass = 0; pass < 2; ++pass) {
      for (std::size_t i = 0; i < k; ++i) {
        const double c = dot<WEIGHTED>(v, &q_[i * n], w, n);
        r[i] += c;
        const double* qi = &q_[i * n];
        for (std::size_t j = 0; j < n; ++j) v[j] -= c * qi[j];
      }
    }
    const double norm = std::sqrt(dot<WEIGHTED>(v, v, w, n));
    r[k] = norm;
    const double inverse = 1 / norm;
    for (std::size_t j = 0; j < n; ++j) v[j] *= inverse;
    if (y) g_[k] = dot<WEIGHTED>(y, v, w, n);
  }
}

void WindowFit::scale_abscissae() {
  const std::size_t n = points_.n;
  u_.resize(n);
  const double inverse_scale = 1 / scale_;
  for (std::size_t j = 0; j < n; ++j) u_[j] = (points_.t[j] - centre_) * inverse_scale;
}

// The same vectors by Householder reflections of the rows scaled by the
// square roots of their weights, sorted by decreasing weight, each vector
// built as by Gram-Schmidt from u times the one before. The reflections
// zero the heavy rows below the diagonal outright, where Gram-Schmidt
// cancels them down to a residue of their rounding, so that each row keeps
// its own digits however light (sorted rows make Householder QR stable row
// by row, not only in norm).
void WindowFit::build_by_reflections(const double* y) {
  const std::size_t n = points_.n;
  q_.resize(m_ * n);
  r_.assign(m_ * m_, 0.0);
  g_.assign(m_, 0.0);
  scale_abscissae();
  order_.resize(n);
  for (std::size_t i = 0; i < n; ++i) order_[i] = i;
  std::stable_sort(order_.begin(), order_.end(),
                   [&](std::size_t a, std::size_t b) { return w_[a] > w_[b]; });
  root_.resize(n);
  for (std::size_t i = 0; i < n; ++i) root_[i] = std::sqrt(w_[order_[i]]);
  reflector_.assign(m_ * n, 0.0);
  tau_.assign(m_, 0.0);
  scaled_q_.resize(m_ * n);
  work_.resize(n);
  double* x = work_.data();
  for (std::size_t k = 0; k < m_; ++k) {
    if (k == 0) {
      for (std::size_t i = 0; i < n; ++i) x[i] = root_[i];
    } else {
      const double* before = &scaled_q_[(k - 1) * n];
      for (std::size_t i = 0; i < n; ++i) x[i] = u_[order_[i]] * before[i];
    }
    for (std::size_t i = 0; i < k; ++i) reflect(i, x);
    double* r = &r_[k * m_];
    for (std::size_t i = 0; i < k; ++i) r[i] = x[i];
    r[k] = make_reflector(k, x);
    // The scaled q_k: H_0 ... H_k applied to e_k.
    double* e = &scaled_q_[k * n];
    std::fill(e, e + n, 0.0);
    e[k] = 1;
    for (std::size_t i = k + 1; i-- > 0;) reflect(i, e);
  }
  unscale_vectors();
  if (!y) return;
  for (std::size_t k = 0; k < m_; ++k) {
    const double* e = &scaled_q_[k * n];
    g_[k] = sum4(n, [&](std::size_t i) { return root_[i] * y[order_[i]] * e[i]; });
  }
}

// x = H_i x, H_i = I - tau_i·v·v' with v_i = 1 and v zero before i.
void WindowFit::reflect(std::size_t i, double* x) const {
  const std::size_t n = points_.n;
  const double* v = &reflector_[i * n];
  double s = x[i];
  for (std::size_t j = i + 1; j < n; ++j) s += v[j] * x[j];
  s *= tau_[i];
  x[i] -= s;
  for (std::size_t j = i + 1; j < n; ++j) x[j] -= s * v[j];
}

// The reflection H_k that takes x[k..n) to beta·e_k, kept as v and tau;
// returns beta, x's component along q_k.
double WindowFit::make_reflector(std::size_t k, const double* x) {
  const std::size_t n = points_.n;
  const double alpha = x[k];
  const double rest = norm_of(x + k + 1, n - k - 1);
  double* v = &reflector_[k * n];
  v[k] = 1;
  if (rest == 0) return alpha;  // H_k = I, tau_k = 0
  const double beta = -std::copysign(std::hypot(alpha, rest), alpha);
  tau_[k] = (beta - alpha) / beta;
  const double inverse = 1 / (alpha - beta);
  for (std::size_t j = k + 1; j < n; ++j) v[j] = x[j] * inverse;
  return beta;
}

// q_k at each point, in the points' order: its scaled value over the root
// of its weight, or where the weight is 0 the recurrence of the build.
void WindowFit::unscale_vectors() {
  const std::size_t n = points_.n;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t j = order_[i];
    for (std::size_t k = 0; k < m_; ++k) {
      const double* r = &r_[k * m_];
      double p = 0;
      if (root_[i] > 0) {
        p = scaled_q_[k * n + i] / root_[i];
      } else {
        p = k == 0 ? 1 : u_[j] * q_[(k - 1) * n + j];
        for (std::size_t l = 0; l < k; ++l) p -= r[l] * q_[l * n + j];
        p /= r[k];
      }
      q_[k * n + j] = p;
    }
  }
}

// Each take's L(q_k): the steps of the build applied to what the take
// follows of the polynomials; about u0, the Taylor coefficients of u·p are
// u0 times p's plus p's shifted by one, and at a node its value times the
// node's.
void WindowFit::images(std::span<const Take> takes) {
  for (std::size_t f = 0; f < takes.size(); ++f) {
    const Take& take = takes[f];
    std::vector<double>& image = image_[f];
    image.assign(m_, 0.0);
    const std::size_t degree = m_ - 1;
    std::size_t width = 0;  // what is followed of each polynomial
    const double ua = (take.a - centre_) / scale_;
    double half = 0;
    if (take.integral) {
      const std::size_t count = degree / 2 + 1;
      if (nodes_.size() != count) gauss_legendre(count, nodes_, node_weights_);
      width = count;
      half = ((take.b - centre_) / scale_ - ua) / 2;
    } else {
      if (static_cast<std::size_t>(take.order) > degree) continue;  // every image 0
      width = static_cast<std::size_t>(take.order) + 1;
    }
    if (!take.integral && take.order == 0) {
      const double* at = std::lower_bound(points_.t, points_.t + points_.n, take.a);
      if (at != points_.t + points_.n && *at == take.a) {
        const auto j = static_cast<std::size_t>(at - points_.t);
        for (std::size_t k = 0; k < m_; ++k) image[k] = q_[k * points_.n + j];
        continue;
      }
    }
    probe_.assign(m_ * width, 0.0);
    for (std::size_t k = 0; k < m_; ++k) {
      double* p = &probe_[k * width];
      const double* r = &r_[k * m_];
      if (k == 0) {
        for (std::size_t l = 0; l < (take.integral ? width : 1); ++l) p[l] = 1;
      } else {
        const double* before = &probe_[(k - 1) * width];
        if (take.integral) {
          for (std::size_t l = 0; l < width; ++l) p[l] = (ua + half * (1 + nodes_[l])) * before[l];
        } else {
          p[0] = ua * before[0];
          for (std::size_t l = 1; l < width; ++l) p[l] = ua * before[l] + before[l - 1];
        }
        for (std::size_t i = 0; i < k; ++i) {
          const double* pi = &probe_[i * width];
          for (std::size_t l = 0; l < width; ++l) p[l] -= r[i] * pi[l];
        }
      }
      const double inverse = 1 / r[k];
      for (std::size_t l = 0; l < width; ++l) p[l] *= inverse;
      if (take.integral) {
        double sum = 0;
        for (std::size_t l = 0; l < width; ++l) sum += node_weights_[l] * p[l];
        image[k] = sum * half * scale_;
      } else {
        image[k] = p[width - 1];
      }
    }
    factor_[f] = 1;
    factor_exponent_[f] = 0;
    if (!take.integral && take.order > 0) {
      // order!/scale^order, scale = mantissa·2^exponent
      int exponent = 0;
      const double mantissa = std::frexp(scale_, &exponent);
      for (int i = 1; i <= take.order; ++i) factor_[f] *= i / mantissa;
      factor_exponent_[f] = -exponent * take.order;
    }
  }
}

void WindowFit::scale_samples(const double* y) {
  const std::size_t n = points_.n;
  wide_ = false;
  if (points_.sigma) {
    sigma_min_ = *std::min_element(points_.sigma, points_.sigma + n);
    w_.resize(n);
    // A sample more than 1/LEAST_RATIO times as uncertain as the window's
    // best weighs nothing next to it, its weight (a ratio squared) beyond a
    // double's range: left out where enough better samples fit the degree,
    // else held at that ratio, to settle what the better samples leave open.
    std::size_t good = 0;
    for (std::size_t j = 0; j < n; ++j) good += sigma_min_ / points_.sigma[j] >= LEAST_RATIO ? 1 : 0;
    held_ = good < m_ && good < n;
    for (std::size_t j = 0; j < n; ++j) {
      double ratio = sigma_min_ / points_.sigma[j];
      if (ratio < LEAST_RATIO) ratio = held_ ? LEAST_RATIO : 0;
      wide_ = wide_ || (ratio > 0 && ratio < LEAST_GRAM_SCHMIDT_RATIO);
      w_[j] = ratio * ratio;
    }
  }
  y_exponent_ = 0;
  if (!y) return;
  double most = 0;
  for (std::size_t j = 0; j < n; ++j) most = std::max(most, std::abs(y[j]));
  // A power of 2 scales exactly; its inverse stays a normal number.
  if (most > 0) y_exponent_ = std::clamp(std::ilogb(most), -1000, 1000);
  const double inverse = std::ldexp(1.0, -y_exponent_);
  y_.resize(n);
  for (std::size_t j = 0; j < n; ++j) y_[j] = y[j] * inverse;
}

void WindowFit::fit(const Points& points, const double* y, int degree, std::span<const Take> takes) {
  points_ = points;
  m_ = static_cast<std::size_t>(degree) + 1;
  const double first = points.t[0];
  const double last = points.t[points.n - 1];
  centre_ = first + (last - first) / 2;
  scale_ = (last - first) / 2;
  if (!(scale_ > 0)) scale_ = 1;
  scale_samples(y);
  const double* scaled = y ? y_.data() : nullptr;
  if (wide_) {
    build_by_reflections(scaled);
  } else if (points.sigma) {
    build<true>(scaled);
  } else {
    build<false>(scaled);
  }
  images(takes);
}

double WindowFit::unscaled(std::size_t f, double x, int exponent) const {
  return std::ldexp(x * factor_[f], factor_exponent_[f] + exponent);
}

double WindowFit::value(std::size_t f) const {
  double sum = 0;
  for (std::size_t k = 0; k < m_; ++k) sum += image_[f][k] * g_[k];
  return unscaled(f, sum, y_exponent_);
}

double WindowFit::variance(std::size_t f) const {
  double sum = 0;
  for (const double v : image_[f]) sum += v * v;
  return sum;
}

double WindowFit::residual_variance() const {
  const std::size_t n = points_.n;
  if (n <= m_) return std::numeric_limits<double>::quiet_NaN();
  const double squares = sum4(n, [&](std::size_t j) {
    double r = y_[j];
    for (std::size_t k = 0; k < m_; ++k) r -= g_[k] * q_[k * n + j];
    return r * r;
  });
  return squares / static_cast<double>(n - m_);
}

// sqrt(sum over j of (row[j]·σ[j])²), scaled by the largest term: the error
// that the samples' own σ give, whatever weights the fit took.
double WindowFit::propagated_error(std::size_t f) const {
  const std::size_t n = points_.n;
  const std::vector<double>& image = image_[f];
  terms_.resize(n);
  for (std::size_t j = 0; j < n; ++j) {
    double sum = 0;
    for (std::size_t k = 0; k < m_; ++k) sum += image[k] * q_[k * n + j];
    terms_[j] = sum * w_[j] * points_.sigma[j];
  }
  return norm_of(terms_.data(), n);
}

double WindowFit::standard_error(std::size_t f) const {
  if (points_.sigma && held_) return unscaled(f, propagated_error(f), 0);
  if (points_.sigma) return unscaled(f, std::sqrt(variance(f)) * sigma_min_, 0);
  return unscaled(f, std::sqrt(variance(f) * residual_variance()), y_exponent_);
}

void WindowFit::row(std::size_t f, double* row) const {
  const std::size_t n = points_.n;
  const std::vector<double>& image = image_[f];
  for (std::size_t j = 0; j < n; ++j) row[j] = image[0] * q_[j];
  for (std::size_t k = 1; k < m_; ++k) {
    const double* q = &q_[k * n];
    for (std::size_t j = 0; j < n; ++j) row[j] += image[k] * q[j];
  }
  for (std::size_t j = 0; j < n; ++j) row[j] = unscaled(f, points_.sigma ? row[j] * w_[j] : row[j], 0);
}

}  // namespace talmo::filter
