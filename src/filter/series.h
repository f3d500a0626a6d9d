// A whole series in memory, filtered in one call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "kernel.h"
#include "plan.h"

namespace talmo::filter {

// The centre row's sums y[0..n) of x[0..n + m - 1), by the plan's method,
// settled where a double sum cannot be trusted (see exact_sum.h).
void centre_sums(const Plan& plan, const double* x, std::size_t n, double* y);

// The outputs the centre row's sums take at once: a multiple of the FFT's
// block, so that where a series is cut into chunks does not change them.
std::size_t chunk_of(const Plan& plan);

// Where a piece of a longer series lies in it: the index of its first
// sample (either sign, as a wrap reaches before the first) and the longer
// series' length, if the piece reaches its end.
struct Place {
  static constexpr std::size_t UNKNOWN = SIZE_MAX;
  std::ptrdiff_t origin = 0;
  std::size_t length = UNKNOWN;
};

// How a caller takes the filter's outputs in its own hands before a running
// sum is taken of them (talmo_filter_gappy's windows with gaps).
class Patch {
 public:
  // One thread's share of the interior, its chunks in turn.
  class Part {
   public:
    virtual ~Part() = default;
    // The interior's outputs s0..s0 + count - 1 into sums, from the samples
    // window[0..count + m - 1) as the centre row's m weights take them (the
    // series extended by the edges), through centre_sums or in their stead.
    virtual void chunk(std::size_t s0, std::size_t count, const double* window, double* sums) = 0;
  };

  virtual ~Patch() = default;
  // A share's part, made and used on its own thread.
  virtual std::unique_ptr<Part> part() const = 0;
  // Every output in place, y[0], y[stride], ... (steps of a running sum).
  virtual void finish(double* y, std::ptrdiff_t stride) const = 0;
};

// Filters x[0], x[x_stride], ... (n samples) into y[0], y[y_stride], ...,
// a long series on up to `threads` threads, with the same bits on any number;
// TALMO_FILTER_TOO_SHORT, with nothing written, when the edges are fit and
// n is below the window. For a piece of a longer series the chunks lie
// where they lie in it, and end where it ends (see reach). A patch, when
// given, changes the outputs as they are made; a running integral is left
// as running says.
int apply(const Plan& plan, const double* x, std::size_t n, std::ptrdiff_t x_stride, double* y,
          std::ptrdiff_t y_stride, std::size_t threads = 1, const Place& place = {},
          const Patch* patch = nullptr, Running running = Running::SUMMED);

// The samples beyond a piece's outputs, either side, by which they are the
// longer series' outputs: a chunk and a window.
std::size_t reach(const Plan& plan);

}  // namespace talmo::filter
