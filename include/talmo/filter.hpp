/* Smoothing, differentiating and integrating equally spaced samples with
 * least-squares weights.
 *
 * A filter of np samples and a degree takes, for every sample of a series,
 * the least-squares polynomial of that degree through the np samples of a
 * window around it, and gives that polynomial's value, a derivative or, as
 * a running sum, its integral. Every weight is computed exactly and rounded
 * to a double once; each output is its window's weighted sum, taken in the
 * order of the window's samples, except where the weights' 1-norm is above
 * 1024: there, and where finite samples give a sum beyond the doubles' range,
 * the output is the exact sum of the exact weights times the samples,
 * rounded once. The fitted edges of a window of more than 1001 samples
 * keep no rows but where the manual page says: their outputs are taken from
 * the window's least-squares fit in doubles, within np * 2^-52 of the sum of
 * |weight * sample|.
 *
 * Usable from C and from C++: the functions have C linkage, and C++ gets a
 * small owning wrapper, talmo::filter::Filter, at the end.
 */
#ifndef TALMO_FILTER_HPP
#define TALMO_FILTER_HPP

#include <stddef.h>

#include "talmo/export.hpp"

#ifdef __cplusplus
extern "C" {
#endif

/* How the windows of the first and last samples are filled. With the
 * samples a b c d:
 *   FIT       no filling: the first and last outputs come from the first and
 *             last full window, its polynomial evaluated at their own places
 *   MIRROR    d c b | a b c d | c b a
 *   NEAREST   a a a | a b c d | d d d
 *   WRAP      b c d | a b c d | a b c
 *   CONSTANT  k k k | a b c d | k k k   (k is the design's cval) */
typedef enum talmo_edges {
  TALMO_EDGES_FIT = 0,
  TALMO_EDGES_MIRROR = 1,
  TALMO_EDGES_NEAREST = 2,
  TALMO_EDGES_WRAP = 3,
  TALMO_EDGES_CONSTANT = 4
} talmo_edges;

/* How the outputs away from the edges are summed:
 *   AUTO    by FFT where that is faster and as accurate, else directly
 *   DIRECT  each output's weighted sum, in the order of its window
 *   FFT     by FFT (overlap-save) for windows of 2 samples or more: each
 *           output within 1e-14 times the largest magnitude of the samples
 *           and of the weights' sum of magnitudes of the direct sum (see
 *           the manual page); the first and last outputs of a fit are
 *           always summed directly */
typedef enum talmo_method {
  TALMO_METHOD_AUTO = 0,
  TALMO_METHOD_DIRECT = 1,
  TALMO_METHOD_FFT = 2
} talmo_method;

typedef struct talmo_filter_design {
  int np;     /* samples in a window, 2 to 10001 (exact::MAX_POINTS); beyond 1001 the
                 degree is bounded by exact::max_degree(np) */
  int degree; /* of the polynomial, 0 to np - 1 */
  /* What each output is:
   *   -1  the integral from the first sample to this one: the running sum,
   *       over the samples so far, of each sample's share, the integral of
   *       its own window's polynomial over the half spacing either side of it
   *    0  the polynomial's value
   *    k  its k-th derivative (k up to 1000; zero when k is above the degree) */
  int nd;
  double spacing; /* between samples, > 0: derivatives are divided by
                     spacing^k, integrals multiplied by it */
  /* Where in the window (1 to np, counted in samples, any fraction) the
   * polynomial is taken for the samples away from the edges. Each such
   * output's window holds floor(position) - 1 samples before its own sample
   * and np - floor(position) after it. 0 takes the default: the middle
   * sample, (np + 1) / 2, of an odd window, and np / 2 of an even one (the
   * output stays at its own sample, with one more sample after it than
   * before). np / 2 + 0.5 gives an even window's output at the half-way
   * point between its two middle samples. With nd = -1 it must be whole. */
  double position;
  talmo_edges edges;
  double cval; /* the filling of TALMO_EDGES_CONSTANT */
  talmo_method method;
} talmo_filter_design;

/* A design's weights, ready to be applied. */
typedef struct talmo_filter talmo_filter;

/* What talmo_filter_apply returns. */
enum {
  TALMO_FILTER_OK = 0,
  TALMO_FILTER_TOO_SHORT = 1, /* TALMO_EDGES_FIT and fewer samples than np */
  TALMO_FILTER_NO_MEMORY = 2,
  TALMO_FILTER_NULL = 3 /* filter is NULL, or x or y is NULL with n above 0 */
};

/* Computes a design's weights. NULL when the design is NULL or not valid
 * (every int and enum value is checked, whatever it holds); then, when
 * message is not NULL, it receives one sentence saying which value is wrong
 * and why, cut to message_size bytes with its terminating NUL. */
TALMO_API talmo_filter* talmo_filter_new(const talmo_filter_design* design, char* message,
                                         size_t message_size);

TALMO_API void talmo_filter_free(talmo_filter* filter);

/* Filters the n samples x[0], x[x_stride], ..., x[(n - 1) * x_stride] into
 * y[0], y[y_stride], ... (strides counted in doubles, either sign). y must
 * not overlap x. A NaN or an infinity among the samples makes every output
 * whose window holds it NaN or infinite (with nd = -1, every output after
 * it too). An output of finite samples is finite unless it is beyond the
 * range of the doubles (a derivative at a tiny spacing): then it is +-inf,
 * or NaN where infinities of its sums meet. The same filter (with a cval
 * of 0) of the marks of the samples, NaN where one is not finite and 0
 * elsewhere, is NaN exactly at the outputs whose windows hold one. */
TALMO_API int talmo_filter_apply(const talmo_filter* filter, const double* x, size_t n,
                                 ptrdiff_t x_stride, double* y, ptrdiff_t y_stride);

/* The most threads a series is shared out between, whatever `threads` or
 * TALMO_THREADS asks for. */
enum { TALMO_MOST_THREADS = 1024 };

/* As talmo_filter_apply, a long series shared out between up to `threads`
 * threads (0: as many as the environment variable TALMO_THREADS says, or,
 * when it does not hold a whole number above 0, one for each CPU this
 * process may run on), at most TALMO_MOST_THREADS; threads the system will
 * not start are done without. The outputs are the same bits on any number
 * of threads; talmo_filter_apply is this with 0. */
TALMO_API int talmo_filter_apply_on(const talmo_filter* filter, const double* x, size_t n,
                                    ptrdiff_t x_stride, double* y, ptrdiff_t y_stride,
                                    int threads);

/* As talmo_filter_apply_on, x[0] being sample `origin` (either sign, as a
 * wrap reaches before the first) of a longer series of `length` samples:
 * the outputs talmo_filter_reach samples or more within the piece's ends,
 * and all of them up to an end of the series that the piece holds, are the
 * same bits as the whole series' outputs. A longer series is so filtered a
 * piece at a time. With nd = -1 a piece's running integral starts from 0 at
 * the piece's first sample: add the whole series' integral there to it. */
TALMO_API int talmo_filter_apply_at(const talmo_filter* filter, const double* x, size_t n,
                                    ptrdiff_t x_stride, double* y, ptrdiff_t y_stride, int threads,
                                    ptrdiff_t origin, size_t length);

/* The samples either side of a piece's outputs that talmo_filter_apply_at
 * needs (0 for a NULL filter). */
TALMO_API size_t talmo_filter_reach(const talmo_filter* filter);

/* The threads that talmo_filter_apply_on shares a long series out between
 * for `threads`: it when above 0, else TALMO_THREADS or the CPUs; at most
 * TALMO_MOST_THREADS. */
TALMO_API size_t talmo_filter_threads(int threads);

/* The instruction set that the weighted sums were built for and run with on
 * this CPU: "x86-64" (the baseline), "x86-64-v3" (AVX2) or "x86-64-v4"
 * (AVX-512), the best the CPU has. Every one gives the same bits. */
TALMO_API const char* talmo_filter_kernel(void);

/* Choosing the window and the degree from the data. A filter's value (nd 0,
 * the edges fitted) is a linear smoother: with h_i the weight of sample i
 * in its own output and r_i = y_i - yhat_i its residual, r_i / (1 - h_i) is
 * exactly what predicting y_i by the same window's polynomial fitted
 * without it gets wrong. */
typedef enum talmo_criterion {
  TALMO_CRITERION_LOO = 0, /* leave-one-out: the mean of (r_i / (1 - h_i))^2 */
  TALMO_CRITERION_GCV = 1  /* generalised cross-validation: each h_i by their mean */
} talmo_criterion;

/* One window and degree scored on a series of n samples. */
typedef struct talmo_choice_score {
  int np;
  int degree;
  double loo;   /* mean of (r_i / (1 - h_i))^2 */
  double gcv;   /* mean of r_i^2, over (1 - trace / n)^2 */
  double trace; /* sum of h_i: the fit's equivalent number of parameters */
  /* sqrt(sum of r_i^2 / (n - trace)): the noise's standard deviation, on
   * n - trace degrees of freedom; its square is unbiased wherever the
   * polynomials follow the signal (every output's row of weights is a row of
   * its window's projection, whose squared length is its h_i) */
  double sigma;
} talmo_choice_score;

/* What talmo_choose returns. */
enum {
  TALMO_CHOOSE_OK = 0,
  TALMO_CHOOSE_BAD_GRID = 1,   /* a window below 2 or above 10001, a degree below 0, an empty
                                  list, or no degree below any window less 1 */
  TALMO_CHOOSE_TOO_SHORT = 2,  /* fewer samples than the smallest window */
  TALMO_CHOOSE_CONSTANT = 3,   /* every sample the same: every score is 0 */
  TALMO_CHOOSE_NOT_FINITE = 4, /* NaN or an infinity among the samples */
  TALMO_CHOOSE_NO_MEMORY = 5
};

/* Scores every window of windows[0..n_windows-1] with every degree of
 * degrees[0..n_degrees-1] on the n samples x[0], x[stride], ..., the first
 * and last outputs as TALMO_EDGES_FIT gives them, each with its own h_i.
 * scores[w * n_degrees + d] receives the pair windows[w], degrees[d]; a
 * pair whose degree is np - 1 or more (its polynomial passes through every
 * sample: none is left out) or whose window is longer than the series is
 * not scored, and has NaN for its numbers. *best receives the index of the
 * lowest score by the criterion (of equal ones, the smaller window, then
 * the smaller degree). On failure, when message is not NULL, it receives
 * one sentence saying why, cut to message_size bytes with its NUL. */
TALMO_API int talmo_choose(const double* x, size_t n, ptrdiff_t stride, const int* windows,
                           size_t n_windows, const int* degrees, size_t n_degrees,
                           talmo_criterion criterion, talmo_choice_score* scores, size_t* best,
                           char* message, size_t message_size);

/* Samples at any increasing abscissae t, some missing (NaN), each of its own
 * standard deviation. Each output is the weighted least-squares polynomial
 * of its own window's present samples, each weighed by 1/sigma^2, taken at
 * the output's own abscissa: fitted on the window's present abscissae,
 * centred on the middle of their range and scaled to [-1, 1], by
 * orthonormal polynomials (Gram-Schmidt, each vector orthogonalised twice;
 * where the window's sigma lie more than 1e4 apart, Householder reflections
 * of its rows in order of decreasing weight, which keep the digits of the
 * samples of large sigma however light; never the normal equations).
 * Up to degree 6 each output agrees with the exact fit of the same doubles
 * to 1e-12 of the samples' largest magnitude on the tested series (uneven,
 * clustered and nearly repeated abscissae, gaps, weights, sigma up to 1e300
 * apart in a window; a derivative, or a value that its weights carry far
 * beyond the samples, to 1e-12 of the sum of the magnitudes of the weighted
 * samples it sums where that is larger, the running integral to 1e-12 of
 * the largest magnitude times the length integrated or of that sum), and
 * each standard error to 1e-7 of itself (nearly repeated abscissae cost it
 * digits). A window whose nearly repeated abscissae leave hardly degree + 1
 * distinct places is badly conditioned and loses digits, as do higher
 * degrees on clustered points, and an output far from a cluster of samples
 * of far smaller sigma (the polynomials that they settle reach far beyond
 * the output there and cancel: about 1e-6 of the scale at degree 5 and 6,
 * eight samples within 3e-3 of sigma 1e3 apart one from the next, one 0.5
 * away). A sample whose sigma is more than 1e140 times its window's least
 * weighs less than 1e-280 of it, beyond what the fit's doubles resolve: it
 * is left out where the others fit the degree, else fitted as if its sigma
 * were 1e140 times the least, which is the exact fit to about 1e-280 where
 * such samples share one sigma and not where their sigma differ. The
 * standard error holds while the window's sigma lie within 1e250 of its
 * least; beyond, the share of the samples so held outweighs its own at the
 * outputs that the better samples settle. */
typedef struct talmo_uneven_design {
  int np;      /* samples in a window, 2 to 10001, placed as TALMO_EDGES_FIT places
                  them (missing ones count); 0 for a span */
  double span; /* with np 0: the window of sample i is every sample j with
                  |t[j] - t[i]| <= span / 2; 0 with np */
  int degree;  /* 0 to np - 1 (to 1000 with a span) */
  /* What each output is:
   *   -1  the integral from t[0] to t[i], the uniform filter's running
   *       integral on cells of any width: the sum over the samples so far of
   *       each one's share, its own window's polynomial integrated over its
   *       cell, from the midpoint with the sample before to the midpoint
   *       with the one after (within t[0]..t[i]); output 0 is 0, and every
   *       output from a window with too few samples on is NaN
   *    0  the value
   *    k  the k-th derivative in t's units (k up to 1000) */
  int nd;
  int min_points; /* an output needs max(degree + 1, min_points) present
                     samples in its window; with fewer it is NaN and counted */
  int keep_gaps;  /* nonzero: the output at a missing sample is NaN (not
                     counted; with nd = -1 the integral goes on past it over
                     the fit that fills it); zero: its window's fit there,
                     filling the gap */
} talmo_uneven_design;

/* The most operations an output of talmo_filter_uneven may take: its fit
 * takes about np (degree + 1)^2, a span's window counted at 10000 samples,
 * the most it may hold. np 1001 allows degree 98 at most, a span degree 30. */
enum { TALMO_UNEVEN_COST_BUDGET = 10000000 };

/* What talmo_filter_uneven returns. */
enum {
  TALMO_UNEVEN_OK = 0,
  TALMO_UNEVEN_BAD_DESIGN = 1,   /* a value of the design out of its range, or a
                                    design that costs more than TALMO_UNEVEN_COST_BUDGET */
  TALMO_UNEVEN_BAD_ABSCISSA = 2, /* t[*where] not finite or not above t[*where - 1] */
  TALMO_UNEVEN_BAD_SIGMA = 3,    /* sigma[*where] not finite and positive, its sample present */
  TALMO_UNEVEN_TOO_SHORT = 4,    /* fewer samples than np */
  TALMO_UNEVEN_NO_MEMORY = 5,
  TALMO_UNEVEN_NULL = 6 /* design NULL, or t, y or out NULL with n above 0 */
};

/* Filters y[0..n-1] at t[0..n-1] into out[0..n-1]. sigma: NULL (every
 * sample of weight 1) or the samples' standard deviations. std_error: NULL
 * or where each output's standard error goes: with sigma,
 * sqrt(sum of l_j^2 sigma_j^2), l the output's weights of its samples;
 * without, the same for unit sigma times the residuals' estimate
 * sqrt(sum of r_j^2 / (m - degree - 1)) over the m samples fitted (NaN when
 * m = degree + 1). *unfit (when not NULL) receives the number of outputs
 * that had too few samples, each NaN. An output whose window held enough
 * present samples, all finite, is finite unless it is beyond the range of
 * the doubles (its value, or the rounding of its fit, as of a second
 * derivative over abscissae 1e-300 apart): then it is +-inf or NaN. Such a
 * NaN is told from an unfit one by its window's present samples (counted
 * as the design places the window), or, where every present sample is
 * finite, by the count: the outputs that are not finite beyond *unfit and
 * the gaps kept are beyond the range. A standard error is a number where
 * the window held enough present samples, with sigma whatever their values,
 * without it all finite and more than degree + 1 of them; else NaN, and
 * beyond the range +-inf or NaN. *where (when not NULL) the index that
 * TALMO_UNEVEN_BAD_ABSCISSA or _BAD_SIGMA names; message, when not NULL, one
 * sentence saying what is wrong, cut to message_size bytes with its NUL.
 * The running integral (nd = -1) gives no standard errors: std_error must
 * then be NULL (else TALMO_UNEVEN_BAD_DESIGN). As talmo_filter_uneven_on
 * with 0 threads. */
TALMO_API int talmo_filter_uneven(const talmo_uneven_design* design, const double* t,
                                  const double* y, const double* sigma, size_t n, double* out,
                                  double* std_error, size_t* unfit, size_t* where, char* message,
                                  size_t message_size);

/* As talmo_filter_uneven, shared out between `threads` threads as
 * talmo_filter_apply_on shares a series out (0: TALMO_THREADS or the CPUs);
 * the outputs are the same bits on any number. */
TALMO_API int talmo_filter_uneven_on(const talmo_uneven_design* design, const double* t,
                                     const double* y, const double* sigma, size_t n, double* out,
                                     double* std_error, size_t* unfit, size_t* where,
                                     char* message, size_t message_size, int threads);

/* Evenly spaced samples with gaps: x as talmo_filter_apply_on takes it, the
 * missing samples NaN, filtered by the filter's design with every missing
 * sample left out of every fit. The window of an output is the samples its
 * row of weights takes (np of them; np + 1, two windows, for a step of the
 * running integral), the series extended beyond its ends as the design's
 * edges say (a mirror or a wrap of a missing sample is missing, and so is a
 * CONSTANT filling of NaN).
 *  - An output whose window holds no missing sample is talmo_filter_apply_on's
 *    output, bit for bit where that sums directly (TALMO_METHOD_DIRECT, and
 *    AUTO where it takes no FFT: windows below about 90 samples); by FFT it is
 *    the FFT's sum with the missing samples taken as 0. A series with no
 *    missing sample (and no CONSTANT filling of NaN) gives
 *    talmo_filter_apply_on's outputs bit for bit.
 *  - One whose window holds a missing sample is the least-squares polynomial
 *    of the design's degree through the window's present samples at their
 *    own places, taken where the design takes it (its position, derivative
 *    or share of the integral, in the spacing's units): a row of weights
 *    fitted by orthonormal polynomials, as talmo_filter_uneven fits, times
 *    the samples. Up to degree 6 it agrees with the exact fit of the same
 *    doubles to 1e-12 of the samples' largest magnitude on the tested series.
 *    With fewer than max(degree + 1, min_points) present samples it is NaN,
 *    and counted in *unfit (when not NULL).
 *  - keep_gaps nonzero: the output at a missing sample is NaN (not counted);
 *    zero: its window's fit there, filling the gap.
 *  - An output fitted from finite samples that is not finite is beyond the
 *    range of the doubles, and told from an unfit NaN as talmo_filter_uneven
 *    says.
 *  - With nd = -1 the running integral sums every step so, the first step
 *    whose windows have too few samples and every output after it NaN; with
 *    keep_gaps the integral goes on past a missing sample.
 * An infinity is a sample, as talmo_filter_apply takes it. Returns what
 * talmo_filter_apply_on returns. */
TALMO_API int talmo_filter_gappy(const talmo_filter* filter, const double* x, size_t n,
                                 ptrdiff_t x_stride, double* y, ptrdiff_t y_stride, int threads,
                                 size_t min_points, int keep_gaps, size_t* unfit);

#ifdef __cplusplus
} /* extern "C" */

#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

namespace talmo::filter {

using Design = talmo_filter_design;

// Owns the weights of one design; std::invalid_argument when it is not valid.
class Filter {
 public:
  explicit Filter(const Design& design) {
    char message[256];
    filter_ = talmo_filter_new(&design, message, sizeof message);
    if (filter_ == nullptr) throw std::invalid_argument(message);
  }
  ~Filter() { talmo_filter_free(filter_); }
  Filter(Filter&& other) noexcept : filter_(other.filter_) { other.filter_ = nullptr; }
  Filter& operator=(Filter&& other) noexcept {
    std::swap(filter_, other.filter_);
    return *this;
  }
  Filter(const Filter&) = delete;
  Filter& operator=(const Filter&) = delete;

  // As talmo_filter_apply_on.
  void apply(const double* x, size_t n, ptrdiff_t x_stride, double* y, ptrdiff_t y_stride,
             int threads = 0) const {
    apply_at(x, n, x_stride, y, y_stride, threads, 0, n);
  }

  // As talmo_filter_apply_at; std::length_error for a series shorter than
  // the window with TALMO_EDGES_FIT, std::invalid_argument for a null x or
  // y, std::logic_error on a filter that was moved from.
  void apply_at(const double* x, size_t n, ptrdiff_t x_stride, double* y, ptrdiff_t y_stride,
                int threads, ptrdiff_t origin, size_t length) const {
    if (filter_ == nullptr) throw std::logic_error("the filter was moved from and has no weights");
    check(talmo_filter_apply_at(filter_, x, n, x_stride, y, y_stride, threads, origin, length));
  }

  // As talmo_filter_gappy: the number of outputs with too few samples;
  // std::length_error, std::invalid_argument and std::logic_error as
  // apply_at.
  size_t apply_gappy(const double* x, size_t n, ptrdiff_t x_stride, double* y, ptrdiff_t y_stride,
                     size_t min_points = 0, bool keep_gaps = false, int threads = 0) const {
    if (filter_ == nullptr) throw std::logic_error("the filter was moved from and has no weights");
    size_t unfit = 0;
    check(talmo_filter_gappy(filter_, x, n, x_stride, y, y_stride, threads, min_points,
                             keep_gaps ? 1 : 0, &unfit));
    return unfit;
  }

  // As talmo_filter_reach.
  size_t reach() const { return talmo_filter_reach(filter_); }

 private:
  static void check(int status) {
    switch (status) {
      case TALMO_FILTER_TOO_SHORT:
        throw std::length_error("the series is shorter than the window");
      case TALMO_FILTER_NO_MEMORY:
        throw std::bad_alloc();
      case TALMO_FILTER_NULL:
        throw std::invalid_argument("x or y is NULL");
      default:
        break;
    }
  }

  talmo_filter* filter_;
};

// The grid that talmo choose and talmo.choose score unless told: the odd
// windows from 5 to the least of 201 and half the samples, the degrees from
// the lowest asked for to 6.
inline constexpr int CHOICE_FIRST_WINDOW = 5;
inline constexpr int CHOICE_LAST_WINDOW = 201;
inline constexpr int CHOICE_LAST_DEGREE = 6;

inline std::vector<int> default_windows(size_t n) {
  std::vector<int> windows;
  const size_t last = n / 2 < CHOICE_LAST_WINDOW ? n / 2 : CHOICE_LAST_WINDOW;
  for (int np = CHOICE_FIRST_WINDOW; static_cast<size_t>(np) <= last; np += 2) windows.push_back(np);
  return windows;
}

inline std::vector<int> default_degrees(int lowest = 0) {
  std::vector<int> degrees;
  for (int d = lowest; d <= CHOICE_LAST_DEGREE; ++d) degrees.push_back(d);
  return degrees;
}

// talmo_choose's failure: its status and its sentence.
struct ChoiceError : std::invalid_argument {
  ChoiceError(int status, const char* message) : std::invalid_argument(message), status(status) {}
  int status;
};

// Every pair's score, and the best one's index.
struct Choice {
  std::vector<talmo_choice_score> scores;
  std::size_t best = 0;
};

// As talmo_choose; ChoiceError when nothing can be chosen.
inline Choice choose(const double* x, size_t n, ptrdiff_t stride, const std::vector<int>& windows,
                     const std::vector<int>& degrees,
                     talmo_criterion criterion = TALMO_CRITERION_LOO) {
  Choice choice;
  choice.scores.resize(windows.size() * degrees.size());
  char message[256];
  const int status =
      talmo_choose(x, n, stride, windows.data(), windows.size(), degrees.data(), degrees.size(),
                   criterion, choice.scores.data(), &choice.best, message, sizeof message);
  if (status == TALMO_CHOOSE_NO_MEMORY) throw std::bad_alloc();
  if (status != TALMO_CHOOSE_OK) throw ChoiceError(status, message);
  return choice;
}

}  // namespace talmo::filter

#endif /* __cplusplus */

#endif /* TALMO_FILTER_HPP */
