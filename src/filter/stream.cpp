// The stream holds the first samples until a window of them has come, so
// that filling in before the start or after the end reaches no further than
// a window's length; a series that ends sooner is filtered whole, in memory. From then on it keeps the extended
// series from the oldest sample a coming output needs.
#include "stream.h"

#include <algorithm>
#include <utility>

#include "edges.h"
#include "exact_sum.h"
#include "series.h"

namespace talmo::filter {
namespace {

bool fit(const Plan& plan) { return fitted(plan.edges); }

// Whether the start of a series of which n samples have come is what it will
// be however the series goes on.
bool start_known(const Plan& plan, std::size_t n) {
  return n >= start_samples(plan.edges, static_cast<std::size_t>(plan.np), plan.left);
}

}  // namespace

Stream::Stream(const Plan& plan, std::vector<double> wrap_tail)
    : plan_(plan), wrap_tail_(std::move(wrap_tail)) {}

void Stream::push(const double* x, std::size_t count, std::vector<double>& out) {
  samples_ += count;
  if (!started_) {
    first_.insert(first_.end(), x, x + count);
    if (first_.size() >= held(plan_)) start(out);
    return;
  }
  buffer_.insert(buffer_.end(), x, x + count);
  compute(samples_, out);
  let_go();
}

void Stream::start(std::vector<double>& out, bool ends) {
  started_ = true;
  const auto left = static_cast<std::ptrdiff_t>(plan_.left);
  base_ = fit(plan_) ? 0 : -left;
  const bool wrap = needs_tail(plan_.edges);
  for (std::ptrdiff_t t = base_; t < 0; ++t) {
    if (wrap) {
      buffer_.push_back(wrap_tail_[wrap_tail_.size() - static_cast<std::size_t>(-t)]);
    } else {
      const std::ptrdiff_t i =
          source_of(plan_.edges, t, static_cast<std::ptrdiff_t>(first_.size()));
      buffer_.push_back(i < 0 ? plan_.cval : first_[static_cast<std::size_t>(i)]);
    }
  }
  buffer_.insert(buffer_.end(), first_.begin(), first_.end());
  if (plan_.running) out.push_back(0);
  for (const double y : edge_outputs(plan_, false, first_.data())) emit(y, out);
  next_ = plan_.first() + plan_.head_size();
  // Kept for the filling after the end, and for nothing else.
  first_.resize(static_cast<std::size_t>(plan_.np));
  first_.shrink_to_fit();
  compute(samples_, out, ends);
  let_go();
}

// The outputs whose windows lie within the extended series' first n samples;
// by FFT, whole blocks only unless the series ends there, so that they are
// the blocks of the series in memory.
void Stream::compute(std::size_t n, std::vector<double>& out, bool ends) {
  const std::size_t m = plan_.centre.size();
  std::size_t end = n + plan_.left + 1 - std::min(n + plan_.left + 1, m);  // the last + 1
  if (plan_.overlap && !ends && end > next_) {
    const std::size_t block = plan_.overlap->block();
    end = next_ + (end - next_) / block * block;
  }
  if (end <= next_) return;
  const std::size_t count = end - next_;
  const std::size_t at = out.size();
  out.resize(at + count);
  const std::ptrdiff_t t0 = static_cast<std::ptrdiff_t>(next_ - plan_.left) - base_;
  centre_sums(plan_, buffer_.data() + t0, count, out.data() + at);
  if (plan_.running) {
    for (std::size_t j = at; j < out.size(); ++j) out[j] = sum_.add(out[j]);
  }
  next_ = end;
}

// Lets go of the samples that neither the next window nor the end needs:
// the last np samples, and those that the filling after the end copies.
void Stream::let_go() {
  const std::size_t keep = std::max(plan_.centre.size(), static_cast<std::size_t>(plan_.np)) + 1;
  const auto n = static_cast<std::ptrdiff_t>(samples_);
  const std::ptrdiff_t from = std::min(static_cast<std::ptrdiff_t>(next_ - plan_.left),
                                       n - static_cast<std::ptrdiff_t>(keep));
  if (from <= base_) return;
  buffer_.erase(buffer_.begin(), buffer_.begin() + (from - base_));
  base_ = from;
}

void Stream::stop(std::vector<double>& out) {
  if (started_) compute(samples_, out, true);
  if (started_ || first_.empty()) return;
  // Starting gives the outputs whose windows lie within the samples so far.
  if (start_known(plan_, first_.size())) {
    start(out, true);
  } else if (plan_.running && !fit(plan_)) {
    out.push_back(0);  // the integral from the first sample to itself
  }
}

bool Stream::finish(std::vector<double>& out) {
  const auto np = static_cast<std::size_t>(plan_.np);
  if (!started_) {
    const std::size_t n = first_.size();
    if (fit(plan_) && n < np) return false;
    const std::size_t at = out.size();
    out.resize(at + n);
    apply(plan_, first_.data(), n, 1, out.data() + at, 1);
    return true;
  }
  const auto n = static_cast<std::ptrdiff_t>(samples_);
  if (fit(plan_)) {
    compute(samples_, out, true);
    const double* last = buffer_.data() + (n - static_cast<std::ptrdiff_t>(np) - base_);
    for (const double y : edge_outputs(plan_, true, last)) emit(y, out);
    return true;
  }
  const std::size_t after = plan_.centre.size() - 1 - plan_.left;
  const bool wrap = needs_tail(plan_.edges);
  for (std::ptrdiff_t t = n; t < n + static_cast<std::ptrdiff_t>(after); ++t) {
    double v = plan_.cval;
    if (wrap) {
      v = first_[static_cast<std::size_t>(t - n)];
    } else if (const std::ptrdiff_t i = source_of(plan_.edges, t, n); i >= 0) {
      v = buffer_[static_cast<std::size_t>(i - base_)];
    }
    buffer_.push_back(v);
  }
  compute(samples_ + after, out, true);
  return true;
}

}  // namespace talmo::filter
