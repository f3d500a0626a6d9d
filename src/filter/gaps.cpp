// Evenly spaced samples with gaps. The filter sums every window as it
// would, a chunk of the interior whose samples hold a missing one with them
// 0; then each output whose window holds one takes the row of weights of
// that window's present samples, fitted by orthonormal polynomials
// (uneven.h) on the samples' numbers in the window. A row depends only on which of the
// window's samples are missing, so each thread keeps the rows it has made:
// the rows of one missing sample, made at once for its np places, sum all
// the outputs that see it alone side by side (correlate_rows), and so do
// those of two at each distance; the others are found by their missing
// samples' offsets.
#include "gaps.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "edges.h"
#include "exact_sum.h"
#include "kernel.h"
#include "series.h"
#include "uneven.h"

namespace talmo::filter {
namespace {

constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();

// Rows kept for windows of two missing samples or more; past this many a
// thread starts again, and the threads share no more.
constexpr std::size_t MOST_ROWS = 1 << 14;

// The rows of two missing samples at every distance take about m³/2 weights:
// kept by place up to this m (a megabyte), the windows of a longer one find
// theirs by the offsets as those of more missing samples do.
constexpr std::size_t PAIRS_UP_TO = 64;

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

// The rows of windows with two missing samples or more, found by their
// missing samples' offsets: open addressing in a table of slots, a power of
// two of them at least twice the rows, the rows' offsets and weights each in
// one array.
class RowCache {
 public:
  explicit RowCache(std::size_t m) : m_(m) {}

  static constexpr std::size_t NONE = SIZE_MAX;

  // The number of the row of these offsets, or NONE.
  std::size_t look(const std::size_t* offsets, std::size_t count) const {
    if (slots_.empty()) return NONE;
    for (std::size_t slot = slot_of(offsets, count); slots_[slot] != 0;
         slot = (slot + 1) & (slots_.size() - 1)) {
      const std::size_t e = slots_[slot] - 1;
      if (holds(e, offsets, count)) return e;
    }
    return NONE;
  }

  // Keeps the row of m weights of these offsets, not kept yet; its number.
  std::size_t add(const std::size_t* offsets, std::size_t count, const double* row) {
    if (slots_.empty()) slots_.assign(FIRST_SLOTS, 0);
    const std::size_t e = entries_.size();
    entries_.push_back({keys_.size(), count});
    keys_.insert(keys_.end(), offsets, offsets + count);
    rows_.insert(rows_.end(), row, row + m_);
    put(e);
    if (2 * entries_.size() > slots_.size()) grow();
    return e;
  }

  const double* row(std::size_t e) const { return rows_.data() + e * m_; }
  std::size_t size() const { return entries_.size(); }

  void clear() {
    std::fill(slots_.begin(), slots_.end(), 0);
    entries_.clear();
    keys_.clear();
    rows_.clear();
  }

 private:
  static constexpr std::size_t FIRST_SLOTS = 256;

  struct Entry {
    std::size_t first;  // its offsets in keys_
    std::size_t count;
  };

  // Where the search for these offsets starts: a multiplicative hash.
  std::size_t slot_of(const std::size_t* offsets, std::size_t count) const {
    std::uint64_t h = count;
    for (std::size_t i = 0; i < count; ++i) h = (h ^ offsets[i]) * 0x9e3779b97f4a7c15U;
    return static_cast<std::size_t>(h ^ (h >> 32)) & (slots_.size() - 1);
  }

  bool holds(std::size_t e, const std::size_t* offsets, std::size_t count) const {
    const Entry& entry = entries_[e];
    if (entry.count != count) return false;
    // By hand: a library comparison calls memcmp, slow for a few offsets.
    for (std::size_t i = 0; i < count; ++i) {
      if (keys_[entry.first + i] != offsets[i]) return false;
    }
    return true;
  }

  void put(std::size_t e) {
    std::size_t slot = slot_of(keys_.data() + entries_[e].first, entries_[e].count);
    while (slots_[slot] != 0) slot = (slot + 1) & (slots_.size() - 1);
    slots_[slot] = e + 1;
  }

  void grow() {
    slots_.assign(2 * slots_.size(), 0);
    for (std::size_t e = 0; e < entries_.size(); ++e) put(e);
  }

  std::size_t m_;
  std::vector<std::size_t> slots_;  // an entry's number + 1, 0 when free
  std::vector<Entry> entries_;
  std::vector<std::size_t> keys_;
  std::vector<double> rows_;
};

// An output whose window holds two missing samples or more, and the number
// of its row.
struct Pending {
  std::size_t output;
  std::size_t row;
};

// Each pending output's sum of its row's products with its window of x (the
// missing samples 0), in the order of the row: four at a time, so that
// their chains of additions overlap.
void sum_rows(const std::vector<Pending>& pending, const RowCache& rows, const double* x,
              std::size_t m, double* sums) {
  std::size_t i = 0;
  for (; i + 4 <= pending.size(); i += 4) {
    const Pending* p = &pending[i];
    const double* r0 = rows.row(p[0].row);
    const double* r1 = rows.row(p[1].row);
    const double* r2 = rows.row(p[2].row);
    const double* r3 = rows.row(p[3].row);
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
    sums[pending[i].output] = dot(rows.row(pending[i].row), m, x + pending[i].output);
  }
}

// One thread's working vectors and the rows it has made.
struct Scratch {
  explicit Scratch(const Plan& plan)
      : by_place(plan.centre.size()), more(plan.centre.size()), made(plan.centre.size()), maker(plan) {}
  std::vector<double> clean;         // a chunk's samples, the missing ones 0
  std::vector<std::size_t> offsets;  // a window's missing samples' offsets
  // The rows of one missing sample (d = 0) and of two d apart, by place as
  // correlate_rows takes them: m - d rows, weight k of the row whose first
  // missing sample is at offset o at k·(m - d) + m - d - 1 - o.
  std::vector<std::vector<double>> by_place;
  RowCache more;
  std::vector<double> made;   // a row for more
  std::vector<Pending> rows;  // a chunk's outputs with two missing samples or more
  RowMaker maker;
};

class Gaps final : public Patch {
 public:
  Gaps(const Plan& plan, const double* x, std::size_t n, std::ptrdiff_t stride, const GapRule& rule)
      : plan_(plan),
        x_(x),
        n_(n),
        stride_(stride),
        keep_gaps_(rule.keep_gaps),
        shared_(plan.centre.size()) {
    needed_ = std::max(static_cast<std::size_t>(plan.degree) + 1, rule.min_points);
  }

  std::unique_ptr<Patch::Part> part() const override;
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

  // The first output whose window holds this sample of a chunk.
  std::size_t first_holding(std::size_t sample) const {
    const std::size_t m = plan_.centre.size();
    return sample + 1 >= m ? sample + 1 - m : 0;
  }

  // Whether output j is at a missing sample whose output stays NaN.
  bool kept(std::size_t j, const double* window) const {
    return keep_gaps_ && !plan_.running && std::isnan(window[j + plan_.left]);
  }

  // The outputs of a chunk whose samples window[0..count + m - 1) are
  // missing at the offsets missing (in order, one at least).
  void chunk_with_gaps(Scratch& s, const std::vector<std::size_t>& missing, std::size_t count,
                       const double* window, double* sums) const;
  // Outputs first..end - 1, whose windows hold the missing sample e alone.
  void alone(Scratch& s, std::size_t e, std::size_t first, std::size_t end, const double* window,
             double* sums, std::size_t& unfit) const;
  // Outputs first..end - 1 summed from the rows by place of the windows
  // whose last missing sample is e and the one before it, if any, e - d.
  void sum_by_place(Scratch& s, std::size_t e, std::size_t d, std::size_t first, std::size_t end,
                double* sums) const;
  // Whether the windows of two missing samples take rows by place: all
  // fitted, and the rows of every distance few enough to keep.
  bool pairs_by_place() const {
    const auto np = static_cast<std::size_t>(plan_.np);
    return plan_.centre.size() <= PAIRS_UP_TO && np >= needed_ + 2;
  }
  // Output j, whose window holds the missing samples at these offsets, two
  // at least: a row to sum, or NaN if it has too few.
  void pending(Scratch& s, std::size_t j, const double* window, double* sums,
               std::size_t& unfit) const;
  // The direct sums of the chunk's whole windows settled (exact_sum.h).
  void settle_whole(const std::vector<std::size_t>& missing, std::size_t count,
                    const double* window, double* sums) const;
  const double* rows_by_place(Scratch& s, std::size_t d) const;
  // The row of the window with the missing samples s.offsets into s.made:
  // from the rows the threads share, else made and shared.
  void take_shared_row(Scratch& s) const;

  // The first or last window's own rows, head or tail, where it has gaps.
  void edge(std::size_t begin, std::size_t rows, std::size_t first_output, std::size_t first_place,
            double* y, std::ptrdiff_t stride) const;

  class Lease;
  class Chunks;

  const Plan& plan_;
  const double* x_;
  std::size_t n_;
  std::ptrdiff_t stride_;
  bool keep_gaps_;
  std::size_t needed_ = 0;
  mutable std::atomic<std::size_t> unfit_{0};
  mutable std::mutex mutex_;
  mutable std::vector<std::unique_ptr<Scratch>> idle_;
  mutable std::mutex rows_mutex_;
  mutable RowCache shared_;  // the rows of windows of two missing samples or more, up to MOST_ROWS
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

// One thread's chunks; its scratch leased at the first that has gaps.
class Gaps::Chunks final : public Patch::Part {
 public:
  explicit Chunks(const Gaps& gaps) : gaps_(gaps) {}

  void chunk(std::size_t /*s0*/, std::size_t count, const double* window, double* sums) override {
    const Plan& plan = gaps_.plan_;
    const std::size_t m = plan.centre.size();
    // The direct sums first, straight from the samples, which they read from
    // memory as they go; a missing sample changes only the outputs summed
    // again below. The FFT spreads a NaN over its block: it sums the samples
    // with the missing ones 0.
    const bool direct = !plan.overlap;
    if (direct) correlate(plan.centre.data(), m, window, count, sums);
    find_nans(window, count + m - 1, missing_);
    if (missing_.empty()) {
      if (direct) {
        settle(plan, window, count, sums);
      } else {
        centre_sums(plan, window, count, sums);
      }
      return;
    }
    if (!lease_) lease_.emplace(gaps_);
    gaps_.chunk_with_gaps(**lease_, missing_, count, window, sums);
  }

 private:
  const Gaps& gaps_;
  std::vector<std::size_t> missing_;
  std::optional<Lease> lease_;
};

std::unique_ptr<Patch::Part> Gaps::part() const { return std::make_unique<Chunks>(*this); }

const double* Gaps::rows_by_place(Scratch& s, std::size_t d) const {
  const std::size_t m = plan_.centre.size();
  const std::size_t rows = m - d;
  std::vector<double>& placed = s.by_place[d];
  if (placed.empty()) {
    // correlate_rows reads up to a group beyond the last outputs.
    placed.assign(m * rows + ROW_GROUP - 1, 0);
    std::vector<double> row(m);
    for (std::size_t o = 0; o < rows; ++o) {
      const std::size_t offsets[] = {o, o + d};
      s.maker.interior(offsets, d == 0 ? 1 : 2, row.data());
      for (std::size_t k = 0; k < m; ++k) placed[k * rows + (rows - 1 - o)] = row[k];
    }
  }
  return placed.data();
}

void Gaps::sum_by_place(Scratch& s, std::size_t e, std::size_t d, std::size_t first,
                    std::size_t end, double* sums) const {
  const std::size_t m = plan_.centre.size();
  // Output j's first missing sample is at offset e - d - j: its row at place
  // j + m - 1 - e.
  correlate_rows(rows_by_place(s, d) + (first + m - 1 - e), m - d, m, s.clean.data() + first,
                 end - first, sums + first);
}

void Gaps::alone(Scratch& s, std::size_t e, std::size_t first, std::size_t end,
                 const double* window, double* sums, std::size_t& unfit) const {
  if (static_cast<std::size_t>(plan_.np) - 1 >= needed_) {
    sum_by_place(s, e, 0, first, end, sums);
    return;
  }
  for (std::size_t j = first; j < end; ++j) {
    if (kept(j, window)) continue;
    ++unfit;
    sums[j] = NOT_A_NUMBER;
  }
}

void Gaps::take_shared_row(Scratch& s) const {
  const std::size_t* offsets = s.offsets.data();
  const std::size_t count = s.offsets.size();
  // A thread never waits for the rows: while another holds them it makes
  // its own, with the same bits.
  {
    const std::unique_lock<std::mutex> lock(rows_mutex_, std::try_to_lock);
    const std::size_t e = lock ? shared_.look(offsets, count) : RowCache::NONE;
    if (e != RowCache::NONE) {
      std::copy_n(shared_.row(e), s.made.size(), s.made.begin());
      return;
    }
  }
  s.maker.interior(offsets, count, s.made.data());
  const std::unique_lock<std::mutex> lock(rows_mutex_, std::try_to_lock);
  if (lock && shared_.size() < MOST_ROWS && shared_.look(offsets, count) == RowCache::NONE) {
    shared_.add(offsets, count, s.made.data());
  }
}

void Gaps::pending(Scratch& s, std::size_t j, const double* window, double* sums,
                   std::size_t& unfit) const {
  if (kept(j, window)) return;
  if (too_few(s.offsets.data(), s.offsets.size())) {
    ++unfit;
    sums[j] = NOT_A_NUMBER;
    return;
  }
  std::size_t row = s.more.look(s.offsets.data(), s.offsets.size());
  if (row == RowCache::NONE) {
    take_shared_row(s);
    row = s.more.add(s.offsets.data(), s.offsets.size(), s.made.data());
  }
  s.rows.push_back({j, row});
}

void Gaps::chunk_with_gaps(Scratch& s, const std::vector<std::size_t>& missing,
                           std::size_t count, const double* window, double* sums) const {
  const std::size_t m = plan_.centre.size();
  const std::size_t width = count + m - 1;
  // The samples with the missing ones 0, a group beyond them as
  // correlate_rows reads; each output whose window holds a missing one is
  // summed from its own row over them.
  s.clean.assign(window, window + width);
  s.clean.resize(width + ROW_GROUP - 1);
  for (const std::size_t i : missing) s.clean[i] = 0;
  if (plan_.overlap) {
    centre_sums(plan_, s.clean.data(), count, sums);
  } else {
    settle_whole(missing, count, window, sums);
  }
  if (s.more.size() >= MOST_ROWS) s.more.clear();
  s.rows.clear();
  std::size_t unfit = 0;
  const std::size_t gaps = missing.size();
  const bool pairs = pairs_by_place();
  std::size_t lo = 0;  // the first missing sample of the window at hand
  for (std::size_t i = 0; i < gaps; ++i) {
    // The outputs whose windows end at or after missing sample e and before
    // the next: those from after the one before see it alone.
    const std::size_t e = missing[i];
    const std::size_t first = first_holding(e);
    const std::size_t end =
        std::min({i + 1 < gaps ? first_holding(missing[i + 1]) : count, e + 1, count});
    if (first >= end) continue;
    const std::size_t sole = i > 0 ? std::clamp(missing[i - 1] + 1, first, end) : first;
    // Of the others, those from after the missing sample before the previous
    // see the two alone.
    std::size_t two = sole;
    if (sole > first && pairs) two = i > 1 ? std::clamp(missing[i - 2] + 1, first, sole) : first;
    for (std::size_t j = first; j < two; ++j) {
      while (missing[lo] < j) ++lo;
      s.offsets.assign(missing.begin() + static_cast<std::ptrdiff_t>(lo),
                       missing.begin() + static_cast<std::ptrdiff_t>(i + 1));
      for (std::size_t& k : s.offsets) k -= j;
      pending(s, j, window, sums, unfit);
    }
    if (two < sole) sum_by_place(s, e, e - missing[i - 1], two, sole, sums);
    if (sole < end) alone(s, e, sole, end, window, sums, unfit);
  }
  sum_rows(s.rows, s.more, s.clean.data(), m, sums);
  for (const std::size_t e : missing) {
    if (e >= plan_.left && e - plan_.left < count && kept(e - plan_.left, window)) {
      sums[e - plan_.left] = NOT_A_NUMBER;
    }
  }
  if (unfit > 0) unfit_ += unfit;
}

void Gaps::settle_whole(const std::vector<std::size_t>& missing, std::size_t count,
                        const double* window, double* sums) const {
  const bool exactly = centre_exact(plan_);
  std::size_t from = 0;
  for (const std::size_t e : missing) {
    const std::size_t to = std::min(first_holding(e), count);
    if (to > from) settle(plan_, exactly, window + from, to - from, sums + from);
    from = std::max(from, e + 1);
  }
  if (count > from) settle(plan_, exactly, window + from, count - from, sums + from);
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
