// talmo_filter_uneven: a series at any increasing abscissae, its missing
// samples (NaN) left out of every fit, each sample weighed by 1/σ².
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <new>
#include <span>
#include <string>
#include <system_error>
#include <tuple>
#include <vector>

#include "filter/uneven.h"
#include "kernel.h"
#include "message.h"
#include "talmo/exact.hpp"
#include "talmo/filter.hpp"
#include "uneven.h"
#include "uneven_series.h"
#include "workers.h"

namespace talmo::filter {
namespace {

constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();

struct Failure {
  int status;
  std::string sentence;
};

// A design whose outputs would take more than TALMO_UNEVEN_COST_BUDGET, a
// span's window counted at the most samples it may hold, is refused.
std::string too_costly(const talmo_uneven_design& d) {
  const double cost = fit_cost(d, static_cast<double>(MOST_SPAN_SAMPLES));
  if (cost <= static_cast<double>(TALMO_UNEVEN_COST_BUDGET)) return {};
  const std::string window = d.np != 0 ? "np " + std::to_string(d.np)
                                       : "a span of up to " + std::to_string(MOST_SPAN_SAMPLES) + " samples";
  return window + " with degree " + std::to_string(d.degree) + " needs about " +
         std::to_string(std::llround(cost)) + " operations an output, more than the " +
         std::to_string(TALMO_UNEVEN_COST_BUDGET) +
         " an output may take: a lower degree, or a narrower window, takes less";
}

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
  if (d.nd < -1 || d.nd > exact::MAX_ORDER)
    return "nd must be from -1 (the running integral) to " + std::to_string(exact::MAX_ORDER) +
           ", not " + std::to_string(d.nd);
  if (d.min_points < 0) return "min_points must be 0 or more, not " + std::to_string(d.min_points);
  return too_costly(d);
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

// The first and one past the last sample of the windows of fixed np,
// placed as TALMO_EDGES_FIT places them.
std::pair<std::size_t, std::size_t> window_of(std::size_t np, std::size_t n, std::size_t i) {
  const std::size_t before = (np - 1) / 2;
  const std::size_t first = std::min(i > before ? i - before : 0, n - np);
  return {first, first + np};
}

struct Series {
  const double* t;
  const double* y;
  const double* sigma;
  std::size_t n;
};

// What the filter asks of each window: its value or derivative at the
// output's own abscissa; for the running integral, the integral over the
// halves of its sample's cell, from the midpoint with the sample before to
// the sample and from the sample to the midpoint with the one after.
struct Shares {
  double left = 0;
  double right = 0;
};

// The outputs of one block: the windows, their present samples gathered
// where some are missing, their fits.
class Block {
 public:
  Block(const talmo_uneven_design& d, const Series& s) : d_(d), s_(s) {
    needed_ = static_cast<std::size_t>(std::max(d.degree + 1, d.min_points));
  }

  // Outputs first..end into out (and std_error), or, for the running
  // integral, each sample's shares into out (the right) and left; returns
  // how many windows had too few samples.
  std::size_t run(std::size_t first, std::size_t end, double* out, double* left,
                  double* std_error) {
    prepare(first, end);
    std::size_t unfit = 0;
    std::size_t from = first;
    std::size_t to = first;
    for (std::size_t i = first; i < end; ++i) {
      const bool missing = std::isnan(s_.y[i]);
      if (missing && d_.keep_gaps && d_.nd >= 0) {
        out[i] = NOT_A_NUMBER;
        if (std_error) std_error[i] = NOT_A_NUMBER;
        continue;
      }
      window(i, from, to);
      if (!fit(i, from, to)) {
        ++unfit;
        out[i] = NOT_A_NUMBER;
        if (left) left[i] = NOT_A_NUMBER;
        if (std_error) std_error[i] = NOT_A_NUMBER;
        continue;
      }
      if (d_.nd < 0) {
        out[i] = i + 1 < s_.n ? fit_.value(1) : 0;
        left[i] = i > 0 ? fit_.value(0) : 0;
        continue;
      }
      out[i] = fit_.value(0);
      if (std_error) std_error[i] = fit_.standard_error(0);
    }
    return unfit;
  }

 private:
  // The count of missing samples before each sample, over the samples the
  // block's windows hold.
  void prepare(std::size_t first, std::size_t end) {
    base_ = first;
    std::size_t last = end;
    if (d_.np != 0) {
      const auto np = static_cast<std::size_t>(d_.np);
      base_ = window_of(np, s_.n, first).first;
      last = window_of(np, s_.n, end - 1).second;
    } else {
      const double half = d_.span / 2;
      base_ = static_cast<std::size_t>(std::lower_bound(s_.t, s_.t + first, s_.t[first] - half) - s_.t);
      last = static_cast<std::size_t>(std::upper_bound(s_.t + end - 1, s_.t + s_.n, s_.t[end - 1] + half) - s_.t);
    }
    missing_.assign(last - base_ + 1, 0);
    for (std::size_t j = base_; j < last; ++j)
      missing_[j - base_ + 1] = missing_[j - base_] + (std::isnan(s_.y[j]) ? 1 : 0);
  }

  // Sample i's window, from the one before it on.
  void window(std::size_t i, std::size_t& from, std::size_t& to) const {
    if (d_.np != 0) {
      std::tie(from, to) = window_of(static_cast<std::size_t>(d_.np), s_.n, i);
      return;
    }
    const double half = d_.span / 2;
    if (from == to) {
      from = static_cast<std::size_t>(std::lower_bound(s_.t + base_, s_.t + i, s_.t[i] - half) - s_.t);
      to = i;
    }
    while (s_.t[from] < s_.t[i] - half) ++from;
    while (to < s_.n && s_.t[to] <= s_.t[i] + half) ++to;
  }

  // Fits sample i's window from..to; false when it has too few samples.
  bool fit(std::size_t i, std::size_t from, std::size_t to) {
    const std::size_t gaps = missing_[to - base_] - missing_[from - base_];
    const std::size_t present = to - from - gaps;
    if (present < needed_) return false;
    const double* sigma = s_.sigma ? s_.sigma + from : nullptr;
    Points points{s_.t + from, sigma, present};
    y_ = s_.y + from;
    if (gaps > 0) {
      t_.clear();
      y_gathered_.clear();
      sigma_.clear();
      for (std::size_t j = from; j < to; ++j) {
        if (std::isnan(s_.y[j])) continue;
        t_.push_back(s_.t[j]);
        y_gathered_.push_back(s_.y[j]);
        if (sigma) sigma_.push_back(s_.sigma[j]);
      }
      points = {t_.data(), sigma ? sigma_.data() : nullptr, present};
      y_ = y_gathered_.data();
    }
    std::size_t takes = 1;
    takes_[0] = Take{d_.nd, false, s_.t[i], 0};
    if (d_.nd < 0) {
      // The halves of the cell: to the sample from the midpoint before, and on.
      const double here = s_.t[i];
      takes_[0] = Take{0, true, i > 0 ? here - (here - s_.t[i - 1]) / 2 : here, here};
      takes_[1] = Take{0, true, here, i + 1 < s_.n ? here + (s_.t[i + 1] - here) / 2 : here};
      takes = 2;
    }
    fit_.fit(points, y_, d_.degree, std::span(takes_.data(), takes));
    return true;
  }

  const talmo_uneven_design& d_;
  const Series& s_;
  std::size_t needed_ = 0;
  std::size_t base_ = 0;
  std::vector<std::size_t> missing_;  // missing samples before base_ + j
  std::vector<double> t_, y_gathered_, sigma_;
  const double* y_ = nullptr;  // the samples fitted
  std::array<Take, MOST_TAKES> takes_;
  WindowFit fit_;
};

// The running integral's steps from the shares, in place of the right ones:
// step i, from sample i - 1 to sample i, is the right share of the one and
// the left share of the other; step 0 is 0.
void steps_of_shares(double* out, const double* left, std::size_t n) {
  for (std::size_t i = n; i-- > 1;) out[i] = out[i - 1] + left[i];
  out[0] = 0;
}

Failure filter_series(const talmo_uneven_design& d, const Series& s, Outputs range, double* out,
                      double* std_error, std::size_t& unfit, std::size_t& where,
                      std::size_t threads_wanted, Running running) {
  if (std::string why = check_design(d); !why.empty()) return {TALMO_UNEVEN_BAD_DESIGN, why};
  if (d.nd < 0 && std_error)
    return {TALMO_UNEVEN_BAD_DESIGN, "the running integral (nd = -1) has no standard errors"};
  if (Failure f = check_series(s.t, s.y, s.sigma, s.n, where); f.status != TALMO_UNEVEN_OK) return f;
  if (d.np != 0 && s.n < static_cast<std::size_t>(d.np))
    return {TALMO_UNEVEN_TOO_SHORT, "the series has " + std::to_string(s.n) +
                                        " samples, fewer than the window's " + std::to_string(d.np)};
  std::vector<double> left(d.nd < 0 ? s.n : 0);
  const std::size_t size = outputs_of_work(d, s.t, s.n, 1);
  const std::size_t blocks = (range.end - range.first + size - 1) / size;
  std::vector<std::size_t> unfit_of(blocks, 0);  // each block's, written by its thread alone
  std::vector<char> no_memory(blocks, 0);
  const std::size_t threads = std::min(threads_wanted, blocks);
  Workers workers(threads > 1 ? threads - 1 : 0);
  workers.run(blocks, [&](std::size_t b) {
    try {
      Block block(d, s);
      const std::size_t first = range.first + b * size;
      unfit_of[b] = block.run(first, std::min(range.end, first + size), out,
                              d.nd < 0 ? left.data() : nullptr, std_error);
    } catch (const std::bad_alloc&) {
      no_memory[b] = 1;
    }
  });
  if (std::find(no_memory.begin(), no_memory.end(), 1) != no_memory.end()) throw std::bad_alloc();
  const std::size_t count = range.end - range.first;
  if (d.nd < 0 && count > 0) steps_of_shares(out + range.first, left.data() + range.first, count);
  if (d.nd < 0 && running == Running::SUMMED) {
    RunningSum sum;
    sum_in_place(out + range.first, count, 1, sum);
    if (d.keep_gaps) {
      for (std::size_t i = range.first; i < range.end; ++i) {
        if (std::isnan(s.y[i])) out[i] = NOT_A_NUMBER;
      }
    }
  }
  unfit = 0;
  for (const std::size_t u : unfit_of) unfit += u;
  return {TALMO_UNEVEN_OK, {}};
}

// A block's fits take about this many operations, a few milliseconds, and
// its outputs are at most MOST_BLOCK_OUTPUTS (a cheap design's), so that
// each block is worth a thread's turn.
constexpr double BLOCK_WORK = 1 << 22;
constexpr std::size_t MOST_BLOCK_OUTPUTS = 1 << 12;

// The samples a span's window holds on average over t[0..n-1]; abscissae
// that do not increase count as one.
double mean_span_samples(double span, const double* t, std::size_t n) {
  const double samples = n < 2 ? 1 : static_cast<double>(n) * span / (t[n - 1] - t[0]);
  return samples >= 1 ? std::min(samples, static_cast<double>(std::min(n, MOST_SPAN_SAMPLES))) : 1;
}

}  // namespace

double fit_cost(const talmo_uneven_design& design, double span_samples) {
  const double samples = design.np != 0 ? design.np : span_samples;
  return samples * (design.degree + 1.0) * (design.degree + 1.0);
}

std::size_t outputs_of_work(const talmo_uneven_design& design, const double* t, std::size_t n,
                            std::size_t blocks) {
  const double span_samples = design.np != 0 ? 0 : mean_span_samples(design.span, t, n);
  const double outputs = static_cast<double>(blocks) * BLOCK_WORK / fit_cost(design, span_samples);
  const std::size_t most = blocks * MOST_BLOCK_OUTPUTS;
  if (outputs >= static_cast<double>(most)) return most;
  return std::max<std::size_t>(1, static_cast<std::size_t>(outputs));
}

int filter_uneven(const talmo_uneven_design* design, const double* t, const double* y,
                  const double* sigma, std::size_t n, Outputs outputs, double* out,
                  double* std_error, std::size_t* unfit, std::size_t* where, char* message,
                  std::size_t message_size, int threads, Running running) {
  if (design == nullptr || (n > 0 && (t == nullptr || y == nullptr || out == nullptr))) {
    tell("the design, t, y or out is NULL", message, message_size);
    return TALMO_UNEVEN_NULL;
  }
  std::size_t bad = 0;
  std::size_t count = 0;
  try {
    const Failure f = filter_series(*design, Series{t, y, sigma, n}, outputs, out, std_error, count,
                                    bad, Workers::wanted(threads), running);
    if (unfit) *unfit = count;
    if (where) *where = bad;
    if (f.status != TALMO_UNEVEN_OK) tell(f.sentence, message, message_size);
    return f.status;
  } catch (const std::bad_alloc&) {
    tell("out of memory", message, message_size);
    return TALMO_UNEVEN_NO_MEMORY;
  } catch (const std::system_error&) {  // no thread could be started
    tell("no thread could be started", message, message_size);
    return TALMO_UNEVEN_NO_MEMORY;
  }
}

}  // namespace talmo::filter

extern "C" int talmo_filter_uneven(const talmo_uneven_design* design, const double* t,
                                   const double* y, const double* sigma, size_t n, double* out,
                                   double* std_error, size_t* unfit, size_t* where, char* message,
                                   size_t message_size) {
  return talmo_filter_uneven_on(design, t, y, sigma, n, out, std_error, unfit, where, message,
                                message_size, 0);
}

extern "C" int talmo_filter_uneven_on(const talmo_uneven_design* design, const double* t,
                                      const double* y, const double* sigma, size_t n, double* out,
                                      double* std_error, size_t* unfit, size_t* where,
                                      char* message, size_t message_size, int threads) {
  return talmo::filter::filter_uneven(design, t, y, sigma, n, {0, n}, out, std_error, unfit, where,
                                      message, message_size, threads, talmo::filter::Running::SUMMED);
}
