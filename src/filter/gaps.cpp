// Evenly spaced samples with gaps. The filter sums every window as it
// would; a chunk of the interior whose samples hold a missing one then
// takes, for each output whose window holds one, the row of weights of that
// window's present samples, fitted by orthonormal polynomials (uneven.h) on
// the samples' numbers in the window. A row depends only on which of the
// window's samples are missing, so each thread keeps the rows it has made:
// a gap of one sample costs the rows of its np places once.
#include "gaps.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "edges.h"
#include "kernel.h"
#include "series.h"
#include "uneven.h"

namespace talmo::filter {
namespace {

constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();

// Rows kept for windows of two missing samples or more; past this many a
// thread starts again.
constexpr std::size_t MOST_ROWS = 1 << 14;

bool any_missing(const double* x, std::size_t n) {
  bool any = false;
  for (std::size_t i = 0; i < n; ++i) any |= std::isnan(x[i]);
  return any;
}

// A window's row of weights with its missing samples left out: fitted on
// the numbers 1..np of its present samples.
class RowMaker {
 public:
  explicit RowMaker(const Plan& plan) : plan_(plan) {}

  // The row of np weights of a window whose samples at the offsets
  // missing[0..count) less shift are missing, taking `take` (in sample
  // numbers); the missing ones' weights 0.
  void make(const std::size_t* missing, std::size_t count, std::size_t shift, const Take& take,
            double* row) {
    const auto np = static_cast<std::size_t>(plan_.np);
    t_.clear();
    std::size_t next = 0;
    for (std::size_t k = 0; k < np; ++k) {
      if (next < count && missing[next] - shift == k) {
        ++next;
        continue;
      }
      t_.push_back(static_cast<double>(k + 1));
    }
    fit_.fit(Points{t_.data(), nullptr, t_.size()}, nullptr, plan_.degree, std::span(&take, 1));
    part_.resize(t_.size());
    fit_.row(0, part_.data());
    // A derivative in the spacing's units is divided by spacing^nd, an
    // integral multiplied by it.
    double factor = 1;
    if (take.integral) {
      factor = plan_.spacing;
    } else {
      for (int i = 0; i < take.order; ++i) factor /= plan_.spacing;
    }
    std::size_t j = 0;
    next = 0;
    for (std::size_t k = 0; k < np; ++k) {
      if (next < count && missing[next] - shift == k) {
        ++next;
        row[k] = 0;
        continue;
      }
      row[k] = part_[j++] * factor;
    }
  }

  // The row of an output of the interior, its window's missing samples at
  // the offsets missing[0..count): np weights of its value or derivative at
  // the position, or the np + 1 of a step of the running integral, the half
  // spacing after the position in the first np samples' polynomial and the
  // half before it in the last np samples'.
  void interior(const std::size_t* missing, std::size_t count, double* row) {
    const auto np = static_cast<std::size_t>(plan_.np);
    if (!plan_.running) {
      make(missing, count, 0, Take{plan_.nd, false, plan_.position, 0}, row);
      return;
    }
    const double a = plan_.position;
    const std::size_t in_first = static_cast<std::size_t>(
        std::lower_bound(missing, missing + count, np) - missing);
    make(missing, in_first, 0, Take{0, true, a, a + 0.5}, row);
    row[np] = 0;
    const std::size_t from_second = missing[0] == 0 ? 1 : 0;
    step_.resize(np);
    make(missing + from_second, count - from_second, 1, Take{0, true, a - 0.5, a}, step_.data());
    for (std::size_t k = 0; k < np; ++k) row[k + 1] += step_[k];
  }

 private:
  const Plan& plan_;
  WindowFit fit_;
  std::vector<double> t_, part_, step_;
};

// One thread's working vectors and the rows it has made.
struct Scratch {
  explicit Scratch(const Plan& plan) : maker(plan) {}
  std::vector<double> in;               // a chunk's samples, gathered
  std::vector<double> clean;            // the same, the missing ones 0
  std::vector<std::size_t> missing;     // their offsets in the chunk
  std::vector<std::size_t> offsets;     // a window's missing samples' offsets
  std::vector<std::vector<double>> one; // the rows of one missing sample, by its offset
  std::unordered_map<std::string, std::vector<double>> more;
  RowMaker maker;
};

class Gaps final : public Patch {
 public:
  Gaps(const Plan& plan, const double* x, std::size_t n, std::ptrdiff_t stride, const GapRule& rule)
      : plan_(plan), x_(x), n_(n), stride_(stride), keep_gaps_(rule.keep_gaps) {
    needed_ = std::max(static_cast<std::size_t>(plan.degree) + 1, rule.min_points);
  }

  void chunk(std::size_t s0, std::size_t count, double* sums) const override;
  void finish(double* y, std::ptrdiff_t stride) const override;

  std::size_t unfit() const { return unfit_; }

 private:
  double at(std::size_t i) const { return x_[static_cast<std::ptrdiff_t>(i) * stride_]; }

  // The samples at t0..t0 + width - 1 of the series extended as the edges say.
  const double* extended(std::ptrdiff_t t0, std::size_t width, std::vector<double>& in) const {
    const auto n = static_cast<std::ptrdiff_t>(n_);
    const std::ptrdiff_t t1 = t0 + static_cast<std::ptrdiff_t>(width);
    if (stride_ == 1 && t0 >= 0 && t1 <= n) return x_ + t0;
    in.resize(width);
    for (std::ptrdiff_t t = t0; t < t1; ++t) {
      const std::ptrdiff_t i = source_of(plan_.edges, t, n);
      in[static_cast<std::size_t>(t - t0)] = i < 0 ? plan_.cval : at(static_cast<std::size_t>(i));
    }
    return in.data();
  }

  // Whether the window of np samples (np + 1 for a step) with these missing
  // offsets has too few present samples.
  bool too_few(const std::size_t* missing, std::size_t count) const {
    const auto np = static_cast<std::size_t>(plan_.np);
    if (!plan_.running) return np - count < needed_;
    const bool first_missing = missing[0] == 0;
    const bool last_missing = missing[count - 1] == np;
    return np - (count - (last_missing ? 1 : 0)) < needed_ ||
           np - (count - (first_missing ? 1 : 0)) < needed_;
  }

  const std::vector<double>& row_of(Scratch& s, const std::size_t* missing, std::size_t count) const;

  // The first or last window's own rows, head or tail, where it has gaps.
  void edge(std::size_t begin, std::size_t rows, std::size_t first_output, std::size_t first_place,
            double* y, std::ptrdiff_t stride) const;

  class Lease;

  const Plan& plan_;
  const double* x_;
  std::size_t n_;
  std::ptrdiff_t stride_;
  bool keep_gaps_;
  std::size_t needed_ = 0;
  mutable std::atomic<std::size_t> unfit_{0};
  mutable std::mutex mutex_;
  mutable std::vector<std::unique_ptr<Scratch>> idle_;
};

// A thread's scratch for one call, back to the idle ones after it.
class Gaps::Lease {
 public:
  explicit Lease(const Gaps& gaps) : gaps_(gaps) {
    const std::lock_guard<std::mutex> lock(gaps.mutex_);
    if (gaps.idle_.empty()) {
      scratch_ = std::make_unique<Scratch>(gaps.plan_);
    } else {
      scratch_ = std::move(gaps.idle_.back());
      gaps.idle_.pop_back();
    }
  }
  ~Lease() {
    const std::lock_guard<std::mutex> lock(gaps_.mutex_);
    gaps_.idle_.push_back(std::move(scratch_));
  }
  Lease(const Lease&) = delete;
  Lease& operator=(const Lease&) = delete;
  Scratch& operator*() const { return *scratch_; }

 private:
  const Gaps& gaps_;
  std::unique_ptr<Scratch> scratch_;
};

const std::vector<double>& Gaps::row_of(Scratch& s, const std::size_t* missing,
                                        std::size_t count) const {
  const std::size_t m = plan_.centre.size();
  if (count == 1) {
    s.one.resize(m);
    std::vector<double>& row = s.one[missing[0]];
    if (row.empty()) {
      row.resize(m);
      s.maker.interior(missing, 1, row.data());
    }
    return row;
  }
  std::string key(reinterpret_cast<const char*>(missing), count * sizeof *missing);
  const auto found = s.more.find(key);
  if (found != s.more.end()) return found->second;
  if (s.more.size() >= MOST_ROWS) s.more.clear();
  std::vector<double> row(m);
  s.maker.interior(missing, count, row.data());
  return s.more.emplace(std::move(key), std::move(row)).first->second;
}

void Gaps::chunk(std::size_t s0, std::size_t count, double* sums) const {
  const std::size_t m = plan_.centre.size();
  const std::size_t width = count + m - 1;
  const std::ptrdiff_t t0 = static_cast<std::ptrdiff_t>(s0) - static_cast<std::ptrdiff_t>(plan_.left);
  Lease lease(*this);
  Scratch& s = *lease;
  const double* samples = extended(t0, width, s.in);
  if (!any_missing(samples, width)) return;
  s.clean.assign(samples, samples + width);
  s.missing.clear();
  for (std::size_t i = 0; i < width; ++i) {
    if (std::isnan(samples[i])) {
      s.missing.push_back(i);
      s.clean[i] = 0;
    }
  }
  std::size_t unfit = 0;
  std::size_t lo = 0;
  std::size_t hi = 0;
  const std::size_t* missing = s.missing.data();
  for (std::size_t j = 0; j < count; ++j) {
    while (lo < s.missing.size() && missing[lo] < j) ++lo;
    while (hi < s.missing.size() && missing[hi] < j + m) ++hi;
    if (lo == hi) continue;
    if (keep_gaps_ && !plan_.running && std::isnan(samples[j + plan_.left])) {
      sums[j] = NOT_A_NUMBER;
      continue;
    }
    s.offsets.assign(missing + lo, missing + hi);
    for (std::size_t& k : s.offsets) k -= j;
    if (too_few(s.offsets.data(), s.offsets.size())) {
      ++unfit;
      sums[j] = NOT_A_NUMBER;
      continue;
    }
    const std::vector<double>& row = row_of(s, s.offsets.data(), s.offsets.size());
    sums[j] = dot(row.data(), m, s.clean.data() + j);
  }
  if (unfit > 0) unfit_ += unfit;
}

void Gaps::edge(std::size_t begin, std::size_t rows, std::size_t first_output,
                std::size_t first_place, double* y, std::ptrdiff_t stride) const {
  if (rows == 0) return;
  const auto np = static_cast<std::size_t>(plan_.np);
  Lease lease(*this);
  Scratch& s = *lease;
  s.clean.resize(np);
  s.offsets.clear();
  for (std::size_t k = 0; k < np; ++k) {
    s.clean[k] = at(begin + k);
    if (std::isnan(s.clean[k])) {
      s.offsets.push_back(k);
      s.clean[k] = 0;
    }
  }
  if (s.offsets.empty()) return;
  const bool too_few = np - s.offsets.size() < needed_;
  std::vector<double> row(np);
  for (std::size_t j = 0; j < rows; ++j) {
    const std::size_t o = first_output + j;
    double& out = y[static_cast<std::ptrdiff_t>(o) * stride];
    if (keep_gaps_ && !plan_.running && std::isnan(at(o))) {
      out = NOT_A_NUMBER;
      continue;
    }
    if (too_few) {
      ++unfit_;
      out = NOT_A_NUMBER;
      continue;
    }
    // A value at its own sample's place; a step over the spacing before it.
    const auto place = static_cast<double>(first_place + j);
    const Take take =
        plan_.running ? Take{0, true, place - 1, place} : Take{plan_.nd, false, place, 0};
    s.maker.make(s.offsets.data(), s.offsets.size(), 0, take, row.data());
    out = dot(row.data(), np, s.clean.data());
  }
}

void Gaps::finish(double* y, std::ptrdiff_t stride) const {
  if (!fitted(plan_.edges)) return;
  const auto np = static_cast<std::size_t>(plan_.np);
  // The head's outputs are first() on, at the places 1 on (values) or the
  // steps to 2 on; the tail's end the series at the window's last places.
  const std::size_t first_place = plan_.running ? 2 : 1;
  edge(0, plan_.head.size(), plan_.first(), first_place, y, stride);
  const std::size_t tail = plan_.tail.size();
  edge(n_ - np, tail, n_ - tail, np - tail + 1, y, stride);
}

}  // namespace

int apply_gappy(const Plan& plan, const double* x, std::size_t n, std::ptrdiff_t x_stride,
                double* y, std::ptrdiff_t y_stride, std::size_t threads, const GapRule& rule,
                std::size_t* unfit) {
  const auto sample = [&](std::size_t i) { return x[static_cast<std::ptrdiff_t>(i) * x_stride]; };
  // By FFT a missing sample would reach every output of its blocks: the
  // sums are taken with it 0.
  std::vector<double> zeroed;
  if (plan.overlap) {
    bool any = false;
    for (std::size_t i = 0; i < n && !any; ++i) any = std::isnan(sample(i));
    if (any) {
      zeroed.resize(n);
      for (std::size_t i = 0; i < n; ++i) zeroed[i] = std::isnan(sample(i)) ? 0 : sample(i);
    }
  }
  const Gaps gaps(plan, x, n, x_stride, rule);
  const int status = zeroed.empty()
                         ? apply(plan, x, n, x_stride, y, y_stride, threads, {}, &gaps)
                         : apply(plan, zeroed.data(), n, 1, y, y_stride, threads, {}, &gaps);
  if (status != TALMO_FILTER_OK) return status;
  if (plan.running && rule.keep_gaps) {
    for (std::size_t i = 0; i < n; ++i) {
      if (std::isnan(sample(i))) y[static_cast<std::ptrdiff_t>(i) * y_stride] = NOT_A_NUMBER;
    }
  }
  if (unfit) *unfit = gaps.unfit();
  return TALMO_FILTER_OK;
}

}  // namespace talmo::filter
