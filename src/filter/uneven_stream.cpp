#include "uneven_stream.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <system_error>

#include "filter/workers.h"
#include "gaps.h"
#include "uneven_series.h"

namespace talmo::filter {
namespace {

constexpr std::size_t MESSAGE_SIZE = 256;

bool by_span(const talmo_uneven_design& d) { return d.np == 0; }
bool running(const talmo_uneven_design& d) { return d.nd < 0; }

// An NP window's samples before its output's and after it, away from the ends.
std::size_t before(const talmo_uneven_design& d) { return static_cast<std::size_t>(d.np - 1) / 2; }
std::size_t after(const talmo_uneven_design& d) {
  return static_cast<std::size_t>(d.np) - 1 - before(d);
}

template <typename T>
void drop_front(std::vector<T>& v, std::size_t n) {
  v.erase(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(n));
}

}  // namespace

std::string uneven_design_problem(const talmo_uneven_design& design) {
  char message[MESSAGE_SIZE] = "";
  // No samples: only the design is checked.
  if (talmo_filter_uneven(&design, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr,
                          nullptr, message, sizeof message) != TALMO_UNEVEN_BAD_DESIGN)
    return {};
  return message;
}

UnevenStream::UnevenStream(const talmo_uneven_design& design, bool weighted, bool errors,
                           bool numbered)
    : design_(design), fitted_(design), weighted_(weighted), errors_(errors) {
  // The running integral goes on past a missing sample over the fit that
  // fills it: kept, that is where it stands, and the gap is NaN only here.
  if (running(design_)) fitted_.keep_gaps = 0;
  if (numbered && !weighted && !errors && !by_span(design_)) {
    // Summed directly, so that each output is the whole series' own whatever
    // the blocks; a design the filter refuses (its cost) stays with the fits.
    Request even;
    even.np = design_.np;
    even.degree = design_.degree;
    even.nd = design_.nd;
    even.method = TALMO_METHOD_DIRECT;
    try {
      even_ = make_plan(even).plan;
    } catch (const std::bad_alloc&) {
      even_.reset();
    }
  }
}

int UnevenStream::fit_held(std::size_t first, std::size_t end, std::size_t& where) {
  const std::size_t n = t_.size();
  values_.resize(n);
  if (errors_) errors_of_.resize(n);
  // The running integral as its steps, which sum_steps sums block after block.
  if (!even_)
    return filter_uneven(&fitted_, t_.data(), y_.data(), weighted_ ? sigma_.data() : nullptr, n,
                         {first, end}, values_.data(), errors_ ? errors_of_.data() : nullptr,
                         nullptr, &where, nullptr, 0, 0, Running::STEPS);
  const GapRule rule{static_cast<std::size_t>(fitted_.min_points), fitted_.keep_gaps != 0,
                      Running::STEPS};
  try {
    return apply_gappy(*even_, y_.data(), n, 1, values_.data(), 1, Workers::wanted(0), rule,
                       nullptr) == TALMO_FILTER_TOO_SHORT
               ? TALMO_UNEVEN_TOO_SHORT
               : TALMO_UNEVEN_OK;
  } catch (const std::bad_alloc&) {
    return TALMO_UNEVEN_NO_MEMORY;
  } catch (const std::system_error&) {  // no thread could be started
    return TALMO_UNEVEN_NO_MEMORY;
  }
}

UnevenFault UnevenStream::push(const double* t, const double* y, const double* sigma,
                               std::size_t count, UnevenOutputs& out, std::size_t most) {
  if (stopped_) return {};
  t_.insert(t_.end(), t, t + count);
  y_.insert(y_.end(), y, y + count);
  if (weighted_) sigma_.insert(sigma_.end(), sigma, sigma + count);
  if (const UnevenFault fault = compute(false, false, out, most); fault.kind != UnevenFault::NONE)
    return fault;
  return by_span(design_) ? refuse_too_wide(out) : UnevenFault{};
}

UnevenFault UnevenStream::refuse_too_wide(UnevenOutputs& out) {
  const std::size_t end = decided(false);
  if (end - base_ >= t_.size()) return {};
  const double low = t_[end - base_] - design_.span / 2;
  const auto first = std::lower_bound(t_.begin(), t_.end(), low);
  if (static_cast<std::size_t>(t_.end() - first) <= MOST_SPAN_SAMPLES) return {};
  // Bad abscissae can keep a window from ending: they are named first.
  if (const UnevenFault fault = check(out); fault.kind != UnevenFault::NONE) return fault;
  stopped_ = true;
  if (const UnevenFault fault = compute(false, true, out); fault.kind != UnevenFault::NONE)
    return fault;
  return {UnevenFault::TOO_WIDE, end};
}

UnevenFault UnevenStream::flush(UnevenOutputs& out, std::size_t most) {
  if (stopped_) return {};
  return compute(false, true, out, most);
}

UnevenFault UnevenStream::finish(UnevenOutputs& out) {
  if (stopped_) return {};
  stopped_ = true;
  return compute(true, true, out);
}

UnevenFault UnevenStream::stop(UnevenOutputs& out) {
  if (stopped_) return {};
  stopped_ = true;
  return compute(false, true, out);
}

UnevenFault UnevenStream::check(UnevenOutputs& out) {
  // Windows of one sample each: the samples' checks at little cost.
  const talmo_uneven_design each{0, std::numeric_limits<double>::denorm_min(), 0, 0, 0, 1};
  const std::size_t n = t_.size();
  values_.resize(n);
  std::size_t where = 0;
  const int status = talmo_filter_uneven(&each, t_.data(), y_.data(),
                                         weighted_ ? sigma_.data() : nullptr, n, values_.data(),
                                         nullptr, nullptr, &where, nullptr, 0);
  return status == TALMO_UNEVEN_OK ? UnevenFault{} : failed(status, where, out);
}

std::size_t UnevenStream::decided(bool ends) const {
  const std::size_t n = base_ + t_.size();
  if (ends) return n;
  if (!by_span(design_)) {
    if (n < static_cast<std::size_t>(design_.np)) return next_;
    return n - after(design_);
  }
  // Those whose windows end before the last sample held.
  if (t_.empty()) return next_;
  const double half = design_.span / 2;
  const double last = t_.back();
  const auto from = t_.begin() + static_cast<std::ptrdiff_t>(next_ - base_);
  const auto end = std::partition_point(from, t_.end(), [&](double t) { return t + half < last; });
  return base_ + static_cast<std::size_t>(end - t_.begin());
}

UnevenFault UnevenStream::compute(bool ends, bool now, UnevenOutputs& out, std::size_t most) {
  std::size_t end = decided(ends);
  behind_ = false;
  if (end <= next_ && !ends) return {};
  const std::size_t n = t_.size();
  // The evenly spaced filter takes every sample held: it waits until the
  // outputs it keeps are at least as many as those it takes only as the
  // others' margins. The fits take the outputs kept alone, and for the
  // running integral the last one's, whose share of the step to the next
  // it needs.
  if (!now && even_ && end - next_ < n - (end - next_)) return {};
  if (!even_ && end - next_ > most) {
    end = next_ + most;
    behind_ = true;
  }
  const std::size_t first = next_ - base_ - (running(design_) && next_ > base_ ? 1 : 0);
  std::size_t where = 0;
  if (const int status = fit_held(first, end - base_, where); status != TALMO_UNEVEN_OK)
    return failed(status, where, out);
  if (running(design_)) sum_steps(next_, end);
  keep(next_, end, out);
  let_go();
  return {};
}

UnevenFault UnevenStream::failed(int status, std::size_t where, UnevenOutputs& out) {
  stopped_ = true;
  const std::size_t n = base_ + t_.size();
  switch (status) {
    case TALMO_UNEVEN_BAD_ABSCISSA:
    case TALMO_UNEVEN_BAD_SIGMA: {
      // What the samples before it decide, then no more.
      const std::size_t at = base_ + where;
      t_.resize(where);
      y_.resize(where);
      if (weighted_) sigma_.resize(where);
      compute(false, true, out);
      return {status == TALMO_UNEVEN_BAD_ABSCISSA ? UnevenFault::ABSCISSA : UnevenFault::SIGMA, at};
    }
    case TALMO_UNEVEN_TOO_SHORT:
      return {UnevenFault::TOO_SHORT, n};
    default:
      return {UnevenFault::NO_MEMORY, n};
  }
}

// The running integral's steps of the samples held, from the next output
// on, summed on from the outputs before: the whole series' additions, in
// its order. The step to the next output needs the last one's window held.
void UnevenStream::sum_steps(std::size_t from, std::size_t end) {
  const std::size_t at = from - base_;
  sum_in_place(values_.data() + at, end - from, 1, sum_);
  if (design_.keep_gaps) {
    for (std::size_t i = at; i < end - base_; ++i) {
      if (std::isnan(y_[i])) values_[i] = std::numeric_limits<double>::quiet_NaN();
    }
  }
}

void UnevenStream::keep(std::size_t from, std::size_t end, UnevenOutputs& out) {
  const auto first = static_cast<std::ptrdiff_t>(from - base_);
  const auto last = static_cast<std::ptrdiff_t>(end - base_);
  out.values.insert(out.values.end(), values_.begin() + first, values_.begin() + last);
  if (errors_) out.errors.insert(out.errors.end(), errors_of_.begin() + first, errors_of_.begin() + last);
  judge_windows(from, end, out);
  next_ = end;
}

// Each output's window as talmo_filter_uneven places it in the samples held,
// which are all it needs, and the present samples in it against the fewest
// that it fits.
void UnevenStream::judge_windows(std::size_t from, std::size_t end, UnevenOutputs& out) {
  const std::size_t n = t_.size();
  present_.resize(n + 1);
  infinite_.resize(n + 1);
  present_[0] = 0;
  infinite_[0] = 0;
  for (std::size_t j = 0; j < n; ++j) {
    present_[j + 1] = present_[j] + (std::isnan(y_[j]) ? 0 : 1);
    infinite_[j + 1] = infinite_[j] + (std::isinf(y_[j]) ? 1 : 0);
  }
  const auto needed = static_cast<std::size_t>(std::max(design_.degree + 1, design_.min_points));
  for (std::size_t i = from - base_; i < end - base_; ++i) {
    const bool kept_gap = design_.keep_gaps && std::isnan(y_[i]);
    out.from_finite.push_back(0);
    if (kept_gap && !running(design_)) continue;  // not fitted
    std::size_t first = 0;
    std::size_t last = 0;
    if (by_span(design_)) {
      const double half = design_.span / 2;
      first = static_cast<std::size_t>(std::lower_bound(t_.begin(), t_.end(), t_[i] - half) - t_.begin());
      last = static_cast<std::size_t>(std::upper_bound(t_.begin(), t_.end(), t_[i] + half) - t_.begin());
    } else {
      const auto np = static_cast<std::size_t>(design_.np);
      first = std::min(i > before(design_) ? i - before(design_) : 0, n - np);
      last = first + np;
    }
    const std::size_t present = present_[last] - present_[first];
    const bool fitted = present >= needed;
    const bool finite = infinite_[last] == infinite_[first];
    if (running(design_) && !(fitted && finite)) integral_spoiled_ = true;
    char judged = 0;
    if (fitted && finite && !kept_gap && !integral_spoiled_) judged |= UnevenOutputs::FITTED;
    // With sigma the error is that of the weights, whatever the samples' values.
    const bool many = present > static_cast<std::size_t>(design_.degree) + 1;
    if (fitted && !kept_gap && (weighted_ || (finite && many))) judged |= UnevenOutputs::ESTIMATED;
    out.from_finite.back() = judged;
    if (fitted) continue;
    ++unfit_;
    if (!first_unfit_) first_unfit_ = base_ + i;
  }
}

void UnevenStream::let_go() {
  std::size_t keep_from = 0;  // the first sample an output to come may need
  // The running integral's step from the last output needs that output's window.
  const std::size_t first = next_ - base_ - (running(design_) && next_ > base_ ? 1 : 0);
  if (by_span(design_)) {
    if (first >= t_.size()) {
      keep_from = t_.size();
    } else {
      const double low = t_[first] - design_.span / 2;
      keep_from = static_cast<std::size_t>(std::lower_bound(t_.begin(), t_.end(), low) - t_.begin());
    }
  } else {
    // Near the end, a window may start one sample sooner than before(d).
    const std::size_t reach = before(design_) + 1;
    keep_from = first > reach ? first - reach : 0;
  }
  drop_front(t_, keep_from);
  drop_front(y_, keep_from);
  if (weighted_) drop_front(sigma_, keep_from);
  base_ += keep_from;
}

}  // namespace talmo::filter
