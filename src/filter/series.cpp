// A series in memory: the interior through the vectorised kernel a chunk at
// a time, straight from the caller's samples when they are contiguous; the
// edges from their own rows or from the filled-in samples.
#include "series.h"

#include <algorithm>
#include <vector>

#include "edges.h"
#include "kernel.h"

namespace talmo::filter {
namespace {

// Outputs a chunk of the direct kernel: its samples and results stay in the
// first-level cache.
constexpr std::size_t CHUNK = 2048;

// Stores the outputs in the order of the series, as running sums of the
// steps when the plan says so.
class Outputs {
 public:
  Outputs(const Plan& plan, double* y, std::ptrdiff_t stride)
      : running_(plan.running), y_(y), stride_(stride) {}

  void put(std::size_t s, double v) {
    y_[static_cast<std::ptrdiff_t>(s) * stride_] = running_ ? sum_.add(v) : v;
  }

  // Where the plain outputs from s on may be written directly; null when
  // they must go through put.
  double* direct(std::size_t s) const { return running_ || stride_ != 1 ? nullptr : y_ + s; }

 private:
  bool running_;
  double* y_;
  std::ptrdiff_t stride_;
  RunningSum sum_;
};

struct Samples {
  const double* x;
  std::size_t n;
  std::ptrdiff_t stride;

  double at(std::size_t i) const { return x[static_cast<std::ptrdiff_t>(i) * stride]; }
};

// The outputs from begin to end through the centre row, the samples beyond
// the ends filled in as the edges say.
void interior(const Plan& plan, const Samples& x, std::size_t begin, std::size_t end,
              Outputs& out) {
  const std::size_t m = plan.centre.size();
  const auto n = static_cast<std::ptrdiff_t>(x.n);
  const std::size_t chunk = chunk_of(plan);
  // No larger than the outputs need: a short series costs no full chunk.
  const std::size_t used = std::min(chunk, end - begin);
  std::vector<double> in(used + m - 1);
  std::vector<double> results(out.direct(begin) != nullptr ? 0 : used);
  for (std::size_t s0 = begin; s0 < end; s0 += chunk) {
    const std::size_t count = std::min(chunk, end - s0);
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
    centre_sums(plan, window, count, direct != nullptr ? direct : results.data());
    if (direct == nullptr) {
      for (std::size_t j = 0; j < count; ++j) out.put(s0 + j, results[j]);
    }
  }
}

// The rows of the first or last window, applied to its np samples from begin.
void edge(const std::vector<std::vector<double>>& rows, const Samples& x, std::size_t begin,
          std::size_t first_output, Outputs& out) {
  if (rows.empty()) return;
  std::vector<double> window(rows.front().size());
  for (std::size_t k = 0; k < window.size(); ++k) window[k] = x.at(begin + k);
  for (std::size_t j = 0; j < rows.size(); ++j) {
    out.put(first_output + j, dot(rows[j].data(), window.size(), window.data()));
  }
}

}  // namespace

void centre_sums(const Plan& plan, const double* x, std::size_t n, double* y) {
  if (plan.overlap) {
    plan.overlap->correlate(x, n, y);
  } else {
    correlate(plan.centre.data(), plan.centre.size(), x, n, y);
  }
}

std::size_t chunk_of(const Plan& plan) {
  return plan.overlap ? 4 * plan.overlap->block() : CHUNK;
}

int apply(const Plan& plan, const double* x, std::size_t n, std::ptrdiff_t x_stride, double* y,
          std::ptrdiff_t y_stride) {
  const auto np = static_cast<std::size_t>(plan.np);
  const bool fit = plan.edges == TALMO_EDGES_FIT;
  if (fit && n < np) return TALMO_FILTER_TOO_SHORT;
  if (n == 0) return TALMO_FILTER_OK;
  const Samples samples{x, n, x_stride};
  Outputs out(plan, y, y_stride);
  if (plan.running) out.put(0, 0);
  const std::size_t begin = plan.first() + (fit ? plan.head.size() : 0);
  const std::size_t end = n - (fit ? plan.tail.size() : 0);
  if (fit) edge(plan.head, samples, 0, plan.first(), out);
  interior(plan, samples, begin, std::max(begin, end), out);
  if (fit) edge(plan.tail, samples, n - np, end, out);
  return TALMO_FILTER_OK;
}

}  // namespace talmo::filter
