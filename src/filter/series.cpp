// A series in memory: the interior through the vectorised kernel a chunk at
// a time, straight from the caller's samples when they are contiguous; the
// edges from their own rows or from the filled-in samples.
#include "series.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "edges.h"
#include "exact_sum.h"
#include "kernel.h"
#include "workers.h"

namespace talmo::filter {
namespace {

// Outputs a chunk of the direct kernel: its samples and results stay in the
// first-level cache.
constexpr std::size_t CHUNK = 2048;

// Outputs a thread takes at the least: fewer cost more to share out than
// they save.
constexpr std::size_t OUTPUTS_PER_THREAD = 1 << 16;

// Stores the outputs in the order of the series (with a running sum, its
// steps, summed at the end).
class Outputs {
 public:
  Outputs(double* y, std::ptrdiff_t stride) : y_(y), stride_(stride) {}

  void put(std::size_t s, double v) const { y_[static_cast<std::ptrdiff_t>(s) * stride_] = v; }

  // Where the outputs from s on may be written directly; null when they must
  // go through put.
  double* direct(std::size_t s) const { return stride_ != 1 ? nullptr : y_ + s; }

  // Each of the first n outputs becomes the running sum of the steps to it.
  void sum_steps(std::size_t n) const {
    RunningSum sum;
    sum_in_place(y_, n, stride_, sum);
  }

 private:
  double* y_;
  std::ptrdiff_t stride_;
};

struct Samples {
  const double* x;
  std::size_t n;
  std::ptrdiff_t stride;

  double at(std::size_t i) const { return x[static_cast<std::ptrdiff_t>(i) * stride]; }
};

// Where the chunks of a piece of a longer series end: at whole chunks from
// begin - skew (skew below a chunk), and at cut, the longer series' end.
struct Grid {
  std::size_t chunk;
  std::size_t begin;
  std::size_t skew;
  std::size_t cut;

  // The end of the chunk that holds output s (from begin on).
  std::size_t next(std::size_t s) const {
    const std::size_t e = s + chunk - (s - begin + skew) % chunk;
    return s < cut && cut < e ? cut : e;
  }
};

// The outputs from begin to end through the centre row, the samples beyond
// the ends filled in as the edges say, a chunk of the grid at a time.
void interior(const Plan& plan, const Samples& x, std::size_t begin, std::size_t end,
              const Grid& grid, const Outputs& out, const Patch* patch) {
  const std::size_t m = plan.centre.size();
  const auto n = static_cast<std::ptrdiff_t>(x.n);
  const std::size_t chunk = chunk_of(plan);
  // No larger than the outputs need: a short series costs no full chunk.
  const std::size_t used = std::min(chunk, end - begin);
  std::vector<double> in(used + m - 1);
  std::vector<double> results(out.direct(begin) != nullptr ? 0 : used);
  const std::unique_ptr<Patch::Part> part = patch ? patch->part() : nullptr;
  for (std::size_t s0 = begin; s0 < end; s0 += std::min(grid.next(s0), end) - s0) {
    const std::size_t count = std::min(grid.next(s0), end) - s0;
    const std::ptrdiff_t t0 =
        static_cast<std::ptrdiff_t>(s0) - static_cast<std::ptrdiff_t>(plan.left);
    const std::ptrdiff_t t1 = t0 + static_cast<std::ptrdiff_t>(count + m - 1);
    const double* window = in.data();
    if (x.stride == 1 && t0 >= 0 && t1 <= n) {
      window = x.x + t0;
    } else {
      for (std::ptrdiff_t t = t0; t < t1; ++t) {
        const std::ptrdiff_t i = source_of(plan.edges, t, n);
        in[static_cast<std::size_t>(t - t0)] =
            i < 0 ? plan.cval : x.at(static_cast<std::size_t>(i));
      }
    }
    double* direct = out.direct(s0);
    double* sums = direct != nullptr ? direct : results.data();
    if (part) {
      part->chunk(s0, count, window, sums);
    } else {
      centre_sums(plan, window, count, sums);
    }
    if (direct == nullptr) {
      for (std::size_t j = 0; j < count; ++j) out.put(s0 + j, results[j]);
    }
  }
}

// The first or last window's fitted edge, from its np samples from begin.
void edge(const Plan& plan, bool tail, const Samples& x, std::size_t begin,
          std::size_t first_output, const Outputs& out) {
  std::vector<double> window(static_cast<std::size_t>(plan.np));
  for (std::size_t k = 0; k < window.size(); ++k) window[k] = x.at(begin + k);
  const std::vector<double> y = edge_outputs(plan, tail, window.data());
  for (std::size_t j = 0; j < y.size(); ++j) out.put(first_output + j, y[j]);
}

// The interior on up to `threads` threads, each taking whole chunks of the
// grid: the chunks, and so the outputs, are those of one thread.
void shared_interior(const Plan& plan, const Samples& x, const Grid& grid, std::size_t end,
                     const Outputs& out, std::size_t threads, const Patch* patch) {
  const std::size_t chunk = grid.chunk;
  const std::size_t begin = grid.begin;
  const std::size_t skew = grid.skew;
  const std::size_t chunks = (end - begin + skew + chunk - 1) / chunk;
  const std::size_t parts = std::clamp<std::size_t>((end - begin) / OUTPUTS_PER_THREAD, 1,
                                                    std::min(threads, chunks));
  const std::size_t per_part = (chunks + parts - 1) / parts * chunk;
  std::vector<char> no_memory(parts, 0);  // each part's, written by its thread alone
  Workers workers(parts - 1);
  workers.run(parts, [&](std::size_t p) {
    const std::size_t from = p == 0 ? begin : begin + p * per_part - skew;
    try {
      interior(plan, x, from, std::min(end, begin + (p + 1) * per_part - skew), grid, out, patch);
    } catch (const std::bad_alloc&) {
      no_memory[p] = 1;
    }
  });
  if (std::find(no_memory.begin(), no_memory.end(), 1) != no_memory.end()) throw std::bad_alloc();
}

// The grid of a piece whose interior starts at begin.
Grid grid_of(const Plan& plan, std::size_t begin, const Place& place) {
  const auto chunk = static_cast<std::ptrdiff_t>(chunk_of(plan));
  const std::ptrdiff_t skew = (place.origin % chunk + chunk) % chunk;
  const std::ptrdiff_t cut = static_cast<std::ptrdiff_t>(place.length) - place.origin;
  return {
      static_cast<std::size_t>(chunk), begin, static_cast<std::size_t>(skew),
      place.length == Place::UNKNOWN || cut < 0 ? Place::UNKNOWN : static_cast<std::size_t>(cut)};
}

}  // namespace

void centre_sums(const Plan& plan, const double* x, std::size_t n, double* y) {
  if (plan.overlap) {
    plan.overlap->correlate(x, n, y);
  } else {
    correlate(plan.centre.data(), plan.centre.size(), x, n, y);
  }
  settle(plan, x, n, y);
}

std::size_t chunk_of(const Plan& plan) {
  return plan.overlap ? 4 * plan.overlap->block() : CHUNK;
}

std::size_t reach(const Plan& plan) { return chunk_of(plan) + plan.centre.size(); }

int apply(const Plan& plan, const double* x, std::size_t n, std::ptrdiff_t x_stride, double* y,
          std::ptrdiff_t y_stride, std::size_t threads, const Place& place, const Patch* patch,
          Running running) {
  const auto np = static_cast<std::size_t>(plan.np);
  const bool fit = fitted(plan.edges);
  if (fit && n < np) return TALMO_FILTER_TOO_SHORT;
  if (n == 0) return TALMO_FILTER_OK;
  const Samples samples{x, n, x_stride};
  const Outputs out(y, y_stride);
  if (plan.running) out.put(0, 0);
  const std::size_t begin = plan.first() + (fit ? plan.head_size() : 0);
  const std::size_t end = n - (fit ? plan.tail_size() : 0);
  if (fit) edge(plan, false, samples, 0, plan.first(), out);
  if (end > begin) {
    shared_interior(plan, samples, grid_of(plan, begin, place), end, out, threads, patch);
  }
  if (fit) edge(plan, true, samples, n - np, end, out);
  if (patch) patch->finish(y, y_stride);
  if (plan.running && running == Running::SUMMED) out.sum_steps(n);
  return TALMO_FILTER_OK;
}

}  // namespace talmo::filter
