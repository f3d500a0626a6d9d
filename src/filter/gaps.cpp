// Evenly spaced samples with gaps. The filter sums every window as it
// would, a chunk of the interior whose samples hold a missing one with them
// 0; then each output whose window holds one takes the row of weights of
// that window's present samples, fitted by orthonormal polynomials
// (uneven.h) on the samples' numbers in the window. A row depends only on which of the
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

// Whether x[0..n) may hold a missing sample: the products with 0 of four
// interleaved parts (in vector registers) sum to 0 unless one is NaN or an
// infinity.
bool any_missing(const double* x, std::size_t n) {
  double part[4] = {0, 0, 0, 0};
  const double zero = 0;
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    for (std::size_t l = 0; l < 4; ++l) part[l] += x[i + l] * zero;
  }
  for (; i < n; ++i) part[0] += x[i] * zero;
  return std::isnan((part[0] + part[1]) + (part[2] + part[3]));
}

// The offsets of the missing samples (NaN) among x[0..n), in order, into
// missing. A product with 0 is 0 for a finite sample and NaN for the others,
// so that a block of eight whose products sum to 0 (in a tree the compiler
// takes in vector registers) holds none; the others are looked at one by one.
void find_missing(const double* x, std::size_t n, std::vector<std::size_t>& missing) {
  missing.clear();
  std::size_t i = 0;
  const auto look = [&](std::size_t from, std::size_t to) {
    for (std::size_t k = from; k < to; ++k) {
      if (std::isnan(x[k])) missing.push_back(k);
    }
  };
  for (; i + 8 <= n; i += 8) {
    const double* b = x + i;
    const double zero = 0;
    const double probe = ((b[0] * zero + b[1] * zero) + (b[2] * zero + b[3] * zero)) +
                         ((b[4] * zero + b[5] * zero) + (b[6] * zero + b[7] * zero));
    if (std::isnan(probe)) look(i, i + 8);
  }
  look(i, n);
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

// An output with gaps, and its row of weights.
struct Pending {
  std::size_t output;
  const double* row;
};

// Each pending output's sum of its row's products with its window of x (the
// missing samples 0), in the order of the row: four at a time, so that
// their chains of additions overlap.
void sum_rows(const std::vector<Pending>& pending, const double* x, std::size_t m, double* sums) {
  std::size_t i = 0;
  for (; i + 4 <= pending.size(); i += 4) {
    const Pending* p = &pending[i];
    const double* r0 = p[0].row;
    const double* r1 = p[1].row;
    const double* r2 = p[2].row;
    const double* r3 = p[3].row;
    const double* x0 = x + p[0].output;
    const double* x1 = x + p[1].output;
    const double* x2 = x + p[2].output;
    const double* x3 = x + p[3].output;
    double a0 = r0[0] * x0[0];
    double a1 = r1[0] * x1[0];
    double a2 = r2[0] * x2[0];
    double a3 = r3[0] * x3[0];
    for (std::size_t k = 1; k < m; ++k) {
      a0 += r0[k] * x0[k];
      a1 += r1[k] * x1[k];
      a2 += r2[k] * x2[k];
      a3 += r3[k] * x3[k];
    }
    sums[p[0].output] = a0;
    sums[p[1].output] = a1;
    sums[p[2].output] = a2;
    sums[p[3].output] = a3;
  }
  for (; i < pending.size(); ++i) {
    sums[pending[i].output] = dot(pending[i].row, m, x + pending[i].output);
  }
}

// The m outputs whose windows hold one missing sample, the same one, and no
// other: output idx takes row m - 1 - idx of the rows of one missing sample,
// held by its weights' places (one[k·m + idx] is that row's weight k), over
// x[idx..idx + m) with that sample 0. Each in the order of its row, as
// sum_rows sums it, all of them at once weight by weight.
void sum_run(const double* one, std::size_t m, const double* x, double* out) {
  for (std::size_t idx = 0; idx < m; ++idx) out[idx] = one[idx] * x[idx];
  for (std::size_t k = 1; k < m; ++k) {
    const double* w = one + k * m;
    const double* xk = x + k;
    for (std::size_t idx = 0; idx < m; ++idx) out[idx] += w[idx] * xk[idx];
  }
}

// One thread's working vectors and the rows it has made.
struct Scratch {
  explicit Scratch(const Plan& plan) : one(plan.centre.size()), maker(plan) {}
  std::vector<double> clean;            // the same, the missing ones 0
  std::vector<std::size_t> missing;     // their offsets in the chunk
  std::vector<std::size_t> offsets;     // a window's missing samples' offsets
  std::vector<std::vector<double>> one; // the rows of one missing sample, by its offset
  std::vector<double> by_place;         // the same for sum_run, once all are made
  std::unordered_map<std::string, std::vector<double>> more;
  std::string key;                      // of a row in more
  std::vector<Pending> rows;            // a chunk's outputs with gaps
  std::vector<char> alone;              // which missing samples sum_run took
  RowMaker maker;
};

class Gaps final : public Patch {
 public:
  Gaps(const Plan& plan, const double* x, std::size_t n, std::ptrdiff_t stride, const GapRule& rule)
      : plan_(plan), x_(x), n_(n), stride_(stride), keep_gaps_(rule.keep_gaps) {
    needed_ = std::max(static_cast<std::size_t>(plan.degree) + 1, rule.min_points);
  }

  void chunk(std::size_t s0, std::size_t count, const double* window,
             double* sums) const override;
  void finish(double* y, std::ptrdiff_t stride) const override;

  std::size_t unfit() const { return unfit_; }

 private:
  double at(std::size_t i) const { return x_[static_cast<std::ptrdiff_t>(i) * stride_]; }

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
  const double* rows_by_place(Scratch& s) const;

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
    std::vector<double>& row = s.one[missing[0]];
    if (row.empty()) {
      row.resize(m);
      s.maker.interior(missing, 1, row.data());
    }
    return row;
  }
  // Two bytes an offset (np is below 65536): a short key stays in the string.
  s.key.clear();
  for (std::size_t i = 0; i < count; ++i) {
    s.key.push_back(static_cast<char>(missing[i] & 0xff));
    s.key.push_back(static_cast<char>(missing[i] >> 8));
  }
  const auto found = s.more.find(s.key);
  if (found != s.more.end()) return found->second;
  std::vector<double> row(m);
  s.maker.interior(missing, count, row.data());
  return s.more.emplace(s.key, std::move(row)).first->second;
}

const double* Gaps::rows_by_place(Scratch& s) const {
  const std::size_t m = plan_.centre.size();
  if (s.by_place.empty()) {
    s.by_place.resize(m * m);
    for (std::size_t off = 0; off < m; ++off) {
      const std::vector<double>& row = row_of(s, &off, 1);
      for (std::size_t k = 0; k < m; ++k) s.by_place[k * m + (m - 1 - off)] = row[k];
    }
  }
  return s.by_place.data();
}

void Gaps::chunk(std::size_t /*s0*/, std::size_t count, const double* window,
                 double* sums) const {
  const std::size_t m = plan_.centre.size();
  const std::size_t width = count + m - 1;
  if (!any_missing(window, width)) {
    centre_sums(plan_, window, count, sums);
    return;
  }
  Lease lease(*this);
  Scratch& s = *lease;
  find_missing(window, width, s.missing);
  if (s.missing.empty()) {  // an infinity, no missing sample
    centre_sums(plan_, window, count, sums);
    return;
  }
  // The centre row's sums with the missing samples 0; then each output
  // whose window holds one of them from its own row.
  s.clean.assign(window, window + width);
  for (const std::size_t i : s.missing) s.clean[i] = 0;
  centre_sums(plan_, s.clean.data(), count, sums);
  // Every row found below stays where it is until the chunk is summed.
  if (s.more.size() >= MOST_ROWS) s.more.clear();
  s.rows.clear();
  const auto np = static_cast<std::size_t>(plan_.np);
  const bool one_too_few = np - 1 < needed_;
  std::size_t unfit = 0;
  const std::size_t* missing = s.missing.data();
  const std::size_t gaps = s.missing.size();
  // A missing sample m or more from any other, whose m outputs lie in the
  // chunk, takes them all at once.
  s.alone.assign(gaps, 0);
  for (std::size_t i = 0; i < gaps && !one_too_few; ++i) {
    const std::size_t e = missing[i];
    if (e + 1 < m || e >= count) continue;
    if ((i > 0 && e - missing[i - 1] < m) || (i + 1 < gaps && missing[i + 1] - e < m)) continue;
    sum_run(rows_by_place(s), m, s.clean.data() + (e + 1 - m), sums + (e + 1 - m));
    s.alone[i] = 1;
    if (keep_gaps_ && !plan_.running) sums[e - plan_.left] = NOT_A_NUMBER;
  }
  std::size_t lo = 0;
  std::size_t hi = 0;
  for (std::size_t j = 0; j < count; ++j) {
    while (lo < gaps && missing[lo] < j) ++lo;
    while (hi < gaps && missing[hi] < j + m) ++hi;
    if (lo == hi) {
      // Whole windows up to the next one that reaches a missing sample.
      if (hi == gaps) break;
      j = missing[hi] - m;  // the loop's step takes it to missing[hi] - m + 1
      continue;
    }
    if (hi - lo == 1 && s.alone[lo]) continue;
    if (keep_gaps_ && !plan_.running && std::isnan(window[j + plan_.left])) {
      sums[j] = NOT_A_NUMBER;
      continue;
    }
    bool fitted = false;
    if (hi - lo == 1) {
      const std::size_t k = missing[lo] - j;
      fitted = !one_too_few;
      if (fitted) s.rows.push_back({j, row_of(s, &k, 1).data()});
    } else {
      s.offsets.assign(missing + lo, missing + hi);
      for (std::size_t& k : s.offsets) k -= j;
      fitted = !too_few(s.offsets.data(), s.offsets.size());
      if (fitted) s.rows.push_back({j, row_of(s, s.offsets.data(), s.offsets.size()).data()});
    }
    if (!fitted) {
      ++unfit;
      sums[j] = NOT_A_NUMBER;
    }
  }
  sum_rows(s.rows, s.clean.data(), m, sums);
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
  edge(0, plan_.head_size(), plan_.first(), first_place, y, stride);
  const std::size_t tail = plan_.tail_size();
  edge(n_ - np, tail, n_ - tail, np - tail + 1, y, stride);
}

}  // namespace

int apply_gappy(const Plan& plan, const double* x, std::size_t n, std::ptrdiff_t x_stride,
                double* y, std::ptrdiff_t y_stride, std::size_t threads, const GapRule& rule,
                std::size_t* unfit) {
  const auto sample = [&](std::size_t i) { return x[static_cast<std::ptrdiff_t>(i) * x_stride]; };
  const Gaps gaps(plan, x, n, x_stride, rule);
  const int status = apply(plan, x, n, x_stride, y, y_stride, threads, {}, &gaps, rule.running);
  if (status != TALMO_FILTER_OK) return status;
  if (plan.running && rule.keep_gaps && rule.running == Running::SUMMED) {
    for (std::size_t i = 0; i < n; ++i) {
      if (std::isnan(sample(i))) y[static_cast<std::ptrdiff_t>(i) * y_stride] = NOT_A_NUMBER;
    }
  }
  if (unfit) *unfit = gaps.unfit();
  return TALMO_FILTER_OK;
}

}  // namespace talmo::filter
