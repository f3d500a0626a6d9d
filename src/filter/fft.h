// The sums of one row of weights over a long series by FFT: overlap-save,
// each transform giving a block of outputs.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "talmo/filter.hpp"

namespace talmo::filter {

class Overlap {
 public:
  explicit Overlap(std::span<const double> w);
  ~Overlap();
  Overlap(const Overlap&) = delete;
  Overlap& operator=(const Overlap&) = delete;

  // The outputs of one transform.
  std::size_t block() const { return size_ - m_ + 1; }

  // y[i] = w[0]·x[i] + ... + w[m - 1]·x[i + m - 1] for i < n, within the
  // FFT's rounding, one block of outputs from x[0] on at a time; x holds
  // n + m - 1 samples. The same x and n give the same bits on any thread.
  // A block whose samples are not all finite is summed as correlate() sums.
  void correlate(const double* x, std::size_t n, double* y) const;

 private:
  struct Plans;
  std::vector<double> w_;
  std::size_t m_;
  std::size_t size_;  // of a transform, a power of two
  std::unique_ptr<Plans> plans_;
};

// The centre row's FFT for the method asked for: none where the weights are
// summed directly.
std::shared_ptr<const Overlap> overlap_for(std::span<const double> w, talmo_method method);

}  // namespace talmo::filter
