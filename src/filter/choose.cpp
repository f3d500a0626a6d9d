// Windows and degrees scored by leave-one-out and generalised
// cross-validation: for each window, one pass of the kernel per distinct
// centre row over the interior, and the rows of the first and last full
// window, each with its own weight of its own sample.
//
// The weights here are floating point, from the orthonormal polynomials of
// each window's points: the scores need them to a few roundings only, and
// the exact rows of every edge of a grid of hundreds of filters would cost
// seconds.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "kernel.h"
#include "message.h"
#include "orthonormal.h"
#include "talmo/exact.hpp"
#include "talmo/filter.hpp"
#include "workers.h"

namespace talmo::filter {
namespace {

// Outputs a pass takes at a time: their samples stay in the first-level
// cache while every row of the window goes over them.
constexpr std::size_t CHUNK = 2048;

// Below this many multiplications the threads cost more than they save.
constexpr double WORK_FOR_THREADS = 1e6;

// 1 - h_i for row i of a window at degree d, h its h_i. When the basis is
// complete (its polynomials up to np - 1), the sum of the squares of those
// above d: no cancellation however near 1 h_i is.
double left_out(const std::vector<Column>& q, std::size_t i, int d, double h) {
  if (q.size() != q.front().size()) return 1 - h;
  double sum = 0;
  for (std::size_t k = q.size(); k-- > static_cast<std::size_t>(d) + 1;) sum += q[k][i] * q[k][i];
  return sum;
}

// What a pair's score is made of.
struct Sums {
  double rss = 0;    // of r_i^2
  double loo = 0;    // of (r_i / (1 - h_i))^2
  double trace = 0;  // of h_i
};

// The edge outputs of one full window of samples y[0..np): those at rows
// begin..end of it, fitted with the degrees one by one.
class Edge {
 public:
  Edge(const std::vector<Column>& q, const double* y, std::size_t begin, std::size_t end)
      : q_(q), y_(y), begin_(begin), fit_(end - begin), h_(end - begin) {}

  // Brings the fit up to degree d (never down) and gives its sums.
  Sums at_degree(int d) {
    const auto m = q_.front().size();
    for (; done_ < d; ++done_) {
      const Column& p = q_[static_cast<std::size_t>(done_) + 1];
      const double c = dot(p.data(), m, y_);
      for (std::size_t i = 0; i < fit_.size(); ++i) {
        fit_[i] += c * p[begin_ + i];
        h_[i] += p[begin_ + i] * p[begin_ + i];
      }
    }
    Sums s;
    for (std::size_t i = 0; i < fit_.size(); ++i) {
      const double r = y_[begin_ + i] - fit_[i];
      const double out = left_out(q_, begin_ + i, d, h_[i]);
      s.rss += r * r;
      s.loo += (r / out) * (r / out);
      s.trace += h_[i];
    }
    return s;
  }

 private:
  const std::vector<Column>& q_;
  const double* y_;
  std::size_t begin_;
  int done_ = -1;
  Column fit_;
  Column h_;
};

// Sum over the interior outputs left .. n - np + left of (y_s - yhat_s)^2,
// yhat_s the row's weighted sum of the window from s - left, for each row.
std::vector<double> interior_rss(const std::vector<Column>& rows, std::size_t left,
                                 const Column& y) {
  const std::size_t m = rows.front().size();
  const std::size_t count = y.size() - m + 1;
  std::vector<RunningSum> sums(rows.size());
  Column fit(CHUNK);
  for (std::size_t s0 = 0; s0 < count; s0 += CHUNK) {
    const std::size_t c = std::min(CHUNK, count - s0);
    const double* own = y.data() + s0 + left;
    for (std::size_t r = 0; r < rows.size(); ++r) {
      correlate(rows[r].data(), m, y.data() + s0, c, fit.data());
      double sum = 0;
      for (std::size_t i = 0; i < c; ++i) sum += (own[i] - fit[i]) * (own[i] - fit[i]);
      sums[r].add(sum);
    }
  }
  std::vector<double> out;
  out.reserve(sums.size());
  for (RunningSum& s : sums) out.push_back(s.add(0));
  return out;
}

// A pair of the grid to score, at its place in the table.
struct Pair {
  std::size_t index;
  int degree;
};

// Scores the pairs (in rising degree) of one window over the whole series.
void score_window(const Column& y, int np, const std::vector<Pair>& pairs,
                  talmo_choice_score* scores) {
  const auto m = static_cast<std::size_t>(np);
  const std::size_t n = y.size();
  const std::size_t left = static_cast<std::size_t>((np + 1) / 2) - 1;
  // A degree above half the window leaves h_i near 1: then the complete
  // basis gives 1 - h_i.
  const int top = pairs.back().degree;
  const std::vector<Column> q = orthonormal(np, 2 * top + 1 > np ? np - 1 : top);
  Edge head(q, y.data(), 0, left);
  Edge tail(q, y.data() + n - m, left + 1, m);
  // The centre row of each pair, those equal to the one before shared (an
  // odd degree's is its even predecessor's).
  std::vector<Column> rows;
  std::vector<std::size_t> row_of;
  std::vector<Sums> edges;
  Column centre(m, 0.0);
  int done = -1;
  for (const Pair& p : pairs) {
    const Column before = centre;
    for (; done < p.degree; ++done) {
      const Column& k = q[static_cast<std::size_t>(done) + 1];
      for (std::size_t j = 0; j < m; ++j) centre[j] += k[left] * k[j];
    }
    if (rows.empty() || centre != before) rows.push_back(centre);
    row_of.push_back(rows.size() - 1);
    const Sums a = head.at_degree(p.degree);
    const Sums b = tail.at_degree(p.degree);
    edges.push_back({a.rss + b.rss, a.loo + b.loo, a.trace + b.trace});
  }
  const std::vector<double> rss = interior_rss(rows, left, y);
  const auto inner = static_cast<double>(n - m + 1);
  const auto total = static_cast<double>(n);
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    const Column& row = rows[row_of[i]];
    const double h = row[left];
    const double out = left_out(q, left, pairs[i].degree, h);
    const double all = rss[row_of[i]] + edges[i].rss;
    const double trace = inner * h + edges[i].trace;
    talmo_choice_score& s = scores[pairs[i].index];
    s.loo = (rss[row_of[i]] / (out * out) + edges[i].loo) / total;
    s.gcv = all / total / ((1 - trace / total) * (1 - trace / total));
    s.trace = trace;
    s.sigma = std::sqrt(all / (total - trace));
  }
}

// Whether a pair can be scored at all: a degree of np - 1 interpolates.
bool scorable(int np, int degree) { return degree < np - 1; }

// Why the grid cannot be scored, or nothing.
std::string grid_error(const int* windows, std::size_t n_windows, const int* degrees,
                       std::size_t n_degrees) {
  if (n_windows == 0) return "the list of windows is empty";
  if (n_degrees == 0) return "the list of degrees is empty";
  for (std::size_t w = 0; w < n_windows; ++w) {
    if (windows[w] < exact::MIN_POINTS || windows[w] > exact::MAX_POINTS) {
      return "a window must hold from " + std::to_string(exact::MIN_POINTS) + " to " +
             std::to_string(exact::MAX_POINTS) + " samples, not " + std::to_string(windows[w]);
    }
  }
  for (std::size_t d = 0; d < n_degrees; ++d) {
    if (degrees[d] < 0) return "a degree must be 0 or more, not " + std::to_string(degrees[d]);
  }
  const int widest = *std::max_element(windows, windows + n_windows);
  const int lowest = *std::min_element(degrees, degrees + n_degrees);
  if (!scorable(widest, lowest)) {
    return "every degree is at least the widest window less 1 (" + std::to_string(widest - 1) +
           "): such a polynomial passes through every sample and leaves none "
           "out to predict";
  }
  return {};
}

// Why the series cannot be scored with the grid, or nothing; status the
// failure's kind.
std::string series_error(const Column& y, const int* windows, std::size_t n_windows,
                         const int* degrees, std::size_t n_degrees, int& status) {
  for (std::size_t i = 0; i < y.size(); ++i) {
    if (!std::isfinite(y[i])) {
      status = TALMO_CHOOSE_NOT_FINITE;
      return "sample " + std::to_string(i + 1) + " is not a finite number";
    }
  }
  const int lowest = *std::min_element(degrees, degrees + n_degrees);
  int smallest = exact::MAX_POINTS + 1;
  for (std::size_t w = 0; w < n_windows; ++w) {
    if (scorable(windows[w], lowest)) smallest = std::min(smallest, windows[w]);
  }
  if (y.size() < static_cast<std::size_t>(smallest)) {
    status = TALMO_CHOOSE_TOO_SHORT;
    return "the series has " + std::to_string(y.size()) +
           " samples, fewer than the smallest window that can be scored, NP "
           "= " +
           std::to_string(smallest);
  }
  if (std::all_of(y.begin(), y.end(), [&](double v) { return v == y.front(); })) {
    status = TALMO_CHOOSE_CONSTANT;
    return "every sample is the same: every window and degree fit it exactly";
  }
  return {};
}

// The pair with the lowest score; of equal ones the smaller window, then the
// smaller degree.
std::size_t best_of(const talmo_choice_score* scores, std::size_t count,
                    talmo_criterion criterion) {
  const auto score = [&](std::size_t i) {
    return criterion == TALMO_CRITERION_GCV ? scores[i].gcv : scores[i].loo;
  };
  std::size_t best = count;
  for (std::size_t i = 0; i < count; ++i) {
    if (std::isnan(score(i))) continue;
    if (best == count || score(i) < score(best) ||
        (score(i) == score(best) &&
         (scores[i].np < scores[best].np ||
          (scores[i].np == scores[best].np && scores[i].degree < scores[best].degree)))) {
      best = i;
    }
  }
  return best;
}

// Scores every pair that can be scored; the table has its pairs and NaN
// numbers already.
void score_all(const Column& y, const int* windows, std::size_t n_windows, const int* degrees,
               std::size_t n_degrees, talmo_choice_score* scores) {
  struct Task {
    int np;
    std::vector<Pair> pairs;
  };
  std::vector<Task> tasks;
  double work = 0;
  for (std::size_t w = 0; w < n_windows; ++w) {
    if (static_cast<std::size_t>(windows[w]) > y.size()) continue;
    Task t{windows[w], {}};
    for (std::size_t d = 0; d < n_degrees; ++d) {
      if (scorable(windows[w], degrees[d])) t.pairs.push_back({w * n_degrees + d, degrees[d]});
    }
    if (t.pairs.empty()) continue;
    std::sort(t.pairs.begin(), t.pairs.end(),
              [](const Pair& a, const Pair& b) { return a.degree < b.degree; });
    work += static_cast<double>(y.size()) * windows[w] * static_cast<double>(t.pairs.size());
    tasks.push_back(std::move(t));
  }
  // The widest first, so that no long task starts last.
  std::sort(tasks.begin(), tasks.end(), [](const Task& a, const Task& b) { return a.np > b.np; });
  std::atomic<bool> failed = false;
  Workers workers(work < WORK_FOR_THREADS ? 0 : Workers::available());
  workers.run(tasks.size(), [&](std::size_t i) {
    try {
      score_window(y, tasks[i].np, tasks[i].pairs, scores);
    } catch (const std::bad_alloc&) {
      failed = true;
    }
  });
  if (failed) throw std::bad_alloc();
}

}  // namespace
}  // namespace talmo::filter

extern "C" {

int talmo_choose(const double* x, size_t n, ptrdiff_t stride, const int* windows, size_t n_windows,
                 const int* degrees, size_t n_degrees, talmo_criterion criterion,
                 talmo_choice_score* scores, size_t* best, char* message, size_t message_size) {
  using namespace talmo::filter;
  try {
    std::string error = grid_error(windows, n_windows, degrees, n_degrees);
    if (!error.empty()) {
      tell(error, message, message_size);
      return TALMO_CHOOSE_BAD_GRID;
    }
    Column y(n);
    for (std::size_t i = 0; i < n; ++i) y[i] = x[static_cast<std::ptrdiff_t>(i) * stride];
    int status = TALMO_CHOOSE_OK;
    error = series_error(y, windows, n_windows, degrees, n_degrees, status);
    if (!error.empty()) {
      tell(error, message, message_size);
      return status;
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (std::size_t w = 0; w < n_windows; ++w) {
      for (std::size_t d = 0; d < n_degrees; ++d) {
        scores[w * n_degrees + d] = {windows[w], degrees[d], nan, nan, nan, nan};
      }
    }
    score_all(y, windows, n_windows, degrees, n_degrees, scores);
    *best = best_of(scores, n_windows * n_degrees, criterion);
    return TALMO_CHOOSE_OK;
  } catch (const std::bad_alloc&) {
    tell("out of memory", message, message_size);
    return TALMO_CHOOSE_NO_MEMORY;
  }
}

}  // extern "C"
