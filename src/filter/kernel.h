// The arithmetic of a filter: weighted sums of contiguous samples, and the
// running sum of an integral.
#pragma once

#include <cmath>
#include <cstddef>
#include <span>
#include <vector>

namespace talmo::filter {

// y[i] = w[0]·x[i] + w[1]·x[i + 1] + ... + w[m - 1]·x[i + m - 1] for i < n,
// each sum taken in that order. x holds n + m - 1 samples; y must not
// overlap it.
void correlate(const double* w, std::size_t m, const double* x, std::size_t n, double* y);

// The outputs correlate_rows takes at once: it reads its weights and
// samples in whole groups of this many.
constexpr std::size_t ROW_GROUP = 8;

// y[i] = w[i]·x[i] + w[stride + i]·x[i + 1] + ... + w[(m - 1)·stride + i]·x[i + m - 1]
// for i < n: each output its own row of m weights, held by place (weight k
// of every output side by side, from w + k·stride), each sum taken in the
// order of its row. w and x are read for i up to n rounded up to a multiple
// of ROW_GROUP: the caller's arrays reach that far.
void correlate_rows(const double* w, std::size_t stride, std::size_t m, const double* x,
                    std::size_t n, double* y);

// The offsets of the NaN among x[0..n), in order, into at.
void find_nans(const double* x, std::size_t n, std::vector<std::size_t>& at);

// The weighted sums built for one instruction set; every version gives the
// same bits.
struct KernelVersion {
  const char* name;   // the instruction set, as GCC's -march names it
  bool (*runs_here)();  // whether this CPU has it
  void (*correlate)(const double* w, std::size_t m, const double* x, std::size_t n, double* y);
  void (*correlate_rows)(const double* w, std::size_t stride, std::size_t m, const double* x,
                         std::size_t n, double* y);
  void (*find_nans)(const double* x, std::size_t n, std::vector<std::size_t>& at);
};

// Every version built in, the baseline first and each next one needing more
// of the CPU.
std::span<const KernelVersion> kernel_versions();

// The last version this CPU runs: the one correlate calls.
const KernelVersion& kernel_in_use();

// w[0]·x[0] + ... + w[m - 1]·x[m - 1], in that order.
double dot(const double* w, std::size_t m, const double* x);

// A running sum that carries the rounding error of each addition into the
// next (Neumaier's summation), so that the sum of millions of terms stays
// within a few roundings of the exact sum of the terms.
class RunningSum {
 public:
  double add(double term) {
    const double sum = sum_ + term;
    // The larger operand in magnitude gives up nothing; the low part that
    // the other loses is recovered exactly.
    if (std::fabs(sum_) >= std::fabs(term)) {
      carry_ += (sum_ - sum) + term;
    } else {
      carry_ += (term - sum) + sum_;
    }
    sum_ = sum;
    return sum_ + carry_;
  }

 private:
  double sum_ = 0;
  double carry_ = 0;
};

// Each of y[0], y[stride], ... (n of them) becomes the running sum of those
// up to it, going on from sum's: a series summed a piece at a time, one sum
// carried from piece to piece, adds as in one piece.
inline void sum_in_place(double* y, std::size_t n, std::ptrdiff_t stride, RunningSum& sum) {
  for (std::size_t i = 0; i < n; ++i) {
    double& v = y[static_cast<std::ptrdiff_t>(i) * stride];
    v = sum.add(v);
  }
}

// What a running integral's outputs are left as: summed, or the steps they
// sum (output i the integral from sample i - 1 to sample i, output 0 0, the
// gaps not NaN), for a caller that sums them by sum_in_place.
enum class Running { SUMMED, STEPS };

}  // namespace talmo::filter
