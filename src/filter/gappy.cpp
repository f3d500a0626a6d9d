// talmo_filter_uneven: a series at any increasing abscissae, its missing
// samples (NaN) left out of every fit, each sample weighed by 1/σ².
#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <new>
#include <string>

#include "message.h"
#include "talmo/exact.hpp"
#include "talmo/filter.hpp"
#include "uneven.h"
#include "workers.h"

namespace talmo::filter {
namespace {

constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();

struct Failure {
  int status;
  std::string sentence;
};

std::string check_design(const talmo_uneven_design& d) {
  if (d.np != 0 && (d.np < exact::MIN_POINTS || d.np > exact::MAX_POINTS))
    return "np must be 0 (with a span) or from " + std::to_string(exact::MIN_POINTS) + " to " +
           std::to_string(exact::MAX_POINTS) + ", not " + std::to_string(d.np);
  if (d.np == 0 && !(d.span > 0 && std::isfinite(d.span)))
    return "the span must be a finite number greater than 0 when np is 0";
  if (d.np != 0 && d.span != 0) return "give np or a span, not both";
  const int most = d.np != 0 ? d.np - 1 : exact::MAX_POINTS - 1;
  if (d.degree < 0 || d.degree > most)
    return "the degree must be from 0 to " + std::string(d.np != 0 ? "np - 1 = " : "") +
           std::to_string(most) + ", not " + std::to_string(d.degree);
  if (d.nd < 0 || d.nd > exact::MAX_ORDER)
    return "nd must be from 0 to " + std::to_string(exact::MAX_ORDER) + ", not " + std::to_string(d.nd);
  if (d.min_points < 0) return "min_points must be 0 or more, not " + std::to_string(d.min_points);
  return {};
}

// The abscissae increasing and finite; σ finite and positive wherever a
// sample is present.
Failure check_series(const double* t, const double* y, const double* sigma, std::size_t n,
                     std::size_t& where) {
  for (std::size_t i = 0; i < n; ++i) {
    where = i;
    if (!std::isfinite(t[i]))
      return {TALMO_UNEVEN_BAD_ABSCISSA, "the abscissa t[" + std::to_string(i) + "] is not a finite number"};
    if (i > 0 && !(t[i] > t[i - 1]))
      return {TALMO_UNEVEN_BAD_ABSCISSA, "the abscissae must increase: t[" + std::to_string(i) +
                                             "] is not above t[" + std::to_string(i - 1) + "]"};
    if (sigma && !std::isnan(y[i]) && !(sigma[i] > 0 && std::isfinite(sigma[i])))
      return {TALMO_UNEVEN_BAD_SIGMA, "sigma[" + std::to_string(i) +
                                          "] must be a finite number greater than 0 where y is given"};
  }
  return {TALMO_UNEVEN_OK, {}};
}

// The first and one past the last sample of sample i's window.
std::pair<std::size_t, std::size_t> window_of(const talmo_uneven_design& d, const double* t,
                                              std::size_t n, std::size_t i) {
  if (d.np != 0) {
    const auto np = static_cast<std::size_t>(d.np);
    const std::size_t before = (np - 1) / 2;
    const std::size_t first = std::min(i > before ? i - before : 0, n - np);
    return {first, first + np};
  }
  const double half = d.span / 2;
  const std::size_t first =
      static_cast<std::size_t>(std::lower_bound(t, t + n, t[i] - half) - t);
  const std::size_t end = static_cast<std::size_t>(std::upper_bound(t, t + n, t[i] + half) - t);
  return {first, end};
}

struct Series {
  const double* t;
  const double* y;
  const double* sigma;
  std::size_t n;
};

// The outputs first..end, and how many of them had too few samples.
std::size_t filter_block(const talmo_uneven_design& d, const Series& s, std::size_t first,
                         std::size_t end, double* out, double* std_error) {
  FitScratch scratch;
  std::vector<double> t, y, w;
  const auto needed = static_cast<std::size_t>(std::max(d.degree + 1, d.min_points));
  std::size_t unfit = 0;
  for (std::size_t i = first; i < end; ++i) {
    const bool missing = std::isnan(s.y[i]);
    if (missing && d.keep_gaps) {
      out[i] = NOT_A_NUMBER;
      if (std_error) std_error[i] = NOT_A_NUMBER;
      continue;
    }
    const auto [from, to] = window_of(d, s.t, s.n, i);
    t.clear();
    y.clear();
    w.clear();
    for (std::size_t j = from; j < to; ++j) {
      if (std::isnan(s.y[j])) continue;
      t.push_back(s.t[j]);
      y.push_back(s.y[j]);
      if (s.sigma) w.push_back(1 / (s.sigma[j] * s.sigma[j]));
    }
    if (t.size() < needed) {
      ++unfit;
      out[i] = NOT_A_NUMBER;
      if (std_error) std_error[i] = NOT_A_NUMBER;
      continue;
    }
    const WindowFit fit = fit_window(t.data(), y.data(), s.sigma ? w.data() : nullptr, t.size(),
                                     s.t[i], d.degree, d.nd, s.sigma == nullptr, scratch);
    out[i] = fit.value;
    if (std_error) std_error[i] = std::sqrt(fit.variance);
  }
  return unfit;
}

Failure filter_series(const talmo_uneven_design& d, const Series& s, double* out,
                      double* std_error, std::size_t& unfit, std::size_t& where) {
  if (std::string why = check_design(d); !why.empty()) return {TALMO_UNEVEN_BAD_DESIGN, why};
  if (Failure f = check_series(s.t, s.y, s.sigma, s.n, where); f.status != TALMO_UNEVEN_OK) return f;
  if (d.np != 0 && s.n < static_cast<std::size_t>(d.np))
    return {TALMO_UNEVEN_TOO_SHORT, "the series has " + std::to_string(s.n) +
                                        " samples, fewer than the window's " + std::to_string(d.np)};
  constexpr std::size_t BLOCK = 1 << 14;
  const std::size_t blocks = (s.n + BLOCK - 1) / BLOCK;
  std::atomic<std::size_t> total{0};
  Workers workers(blocks > 1 ? Workers::available() : 0);
  workers.run(blocks, [&](std::size_t b) {
    const std::size_t first = b * BLOCK;
    total += filter_block(d, s, first, std::min(s.n, first + BLOCK), out, std_error);
  });
  unfit = total;
  return {TALMO_UNEVEN_OK, {}};
}

}  // namespace
}  // namespace talmo::filter

extern "C" int talmo_filter_uneven(const talmo_uneven_design* design, const double* t,
                                   const double* y, const double* sigma, size_t n, double* out,
                                   double* std_error, size_t* unfit, size_t* where, char* message,
                                   size_t message_size) {
  using namespace talmo::filter;
  if (design == nullptr || (n > 0 && (t == nullptr || y == nullptr || out == nullptr))) {
    tell("the design, t, y or out is NULL", message, message_size);
    return TALMO_UNEVEN_NULL;
  }
  std::size_t bad = 0;
  std::size_t count = 0;
  try {
    const Failure f = filter_series(*design, Series{t, y, sigma, n}, out, std_error, count, bad);
    if (unfit) *unfit = count;
    if (where) *where = bad;
    if (f.status != TALMO_UNEVEN_OK) tell(f.sentence, message, message_size);
    return f.status;
  } catch (const std::bad_alloc&) {
    tell("out of memory", message, message_size);
    return TALMO_UNEVEN_NO_MEMORY;
  }
}
