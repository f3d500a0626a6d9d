// Overlap-save with FFTW: a block of N samples is transformed, multiplied by
// the conjugate spectrum of the weights and transformed back, which gives the
// circular correlation; its first N - m + 1 values wrap nowhere and are the
// outputs.
#include "fft.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <new>

#include "kernel.h"

namespace talmo::filter {
namespace {

// FFTW's planner keeps tables of its own and must not run on two threads at
// once; the plans, once made, are used by any number of threads.
std::mutex& planner() {
  static std::mutex m;
  return m;
}

// The transform's length for m weights: the fastest measured, about four
// times the window, so that most of each transform's outputs are kept, and
// at least a length whose work is large beside FFTW's per call.
std::size_t transform_size(std::size_t m) {
  std::size_t n = 2048;
  while (n < 4 * m) n *= 2;
  return n;
}

template <class T>
struct Freed {
  void operator()(T* p) const { fftw_free(p); }
};
template <class T>
using Buffer = std::unique_ptr<T[], Freed<T>>;

Buffer<double> reals(std::size_t n) {
  auto* p = fftw_alloc_real(n);
  if (p == nullptr) throw std::bad_alloc();
  return Buffer<double>(p);
}

Buffer<fftw_complex> complexes(std::size_t n) {
  auto* p = fftw_alloc_complex(n);
  if (p == nullptr) throw std::bad_alloc();
  return Buffer<fftw_complex>(p);
}

// Where the FFT is faster than the direct kernel on one core: measured at
// 81 weights it is not, at 91 it is (BM_FilterMethod).
constexpr std::size_t FFT_FROM = 90;

}  // namespace

struct Overlap::Plans {
  fftw_plan forward = nullptr;
  fftw_plan backward = nullptr;
  Buffer<fftw_complex> weights;  // the conjugate spectrum of the weights, over N

  ~Plans() {
    const std::lock_guard<std::mutex> lock(planner());
    if (forward != nullptr) fftw_destroy_plan(forward);
    if (backward != nullptr) fftw_destroy_plan(backward);
  }
};

Overlap::Overlap(std::span<const double> w)
    : w_(w.begin(), w.end()), m_(w.size()), size_(transform_size(w.size())), plans_(std::make_unique<Plans>()) {
  const std::size_t bins = size_ / 2 + 1;
  Buffer<double> samples = reals(size_);
  plans_->weights = complexes(bins);
  const int n = static_cast<int>(size_);
  {
    const std::lock_guard<std::mutex> lock(planner());
    plans_->forward = fftw_plan_dft_r2c_1d(n, samples.get(), plans_->weights.get(), FFTW_ESTIMATE);
    plans_->backward =
        fftw_plan_dft_c2r_1d(n, plans_->weights.get(), samples.get(), FFTW_ESTIMATE);
  }
  if (plans_->forward == nullptr || plans_->backward == nullptr) throw std::bad_alloc();
  std::fill_n(samples.get(), size_, 0.0);
  std::copy(w.begin(), w.end(), samples.get());
  fftw_execute_dft_r2c(plans_->forward, samples.get(), plans_->weights.get());
  const double scale = 1.0 / static_cast<double>(size_);
  for (std::size_t k = 0; k < bins; ++k) {
    plans_->weights[k][0] *= scale;
    plans_->weights[k][1] *= -scale;
  }
}

Overlap::~Overlap() = default;

void Overlap::correlate(const double* x, std::size_t n, double* y) const {
  const std::size_t bins = size_ / 2 + 1;
  Buffer<double> samples = reals(size_);
  Buffer<fftw_complex> spectrum = complexes(bins);
  const fftw_complex* w = plans_->weights.get();
  fftw_complex* s = spectrum.get();
  for (std::size_t i = 0; i < n; i += block()) {
    const std::size_t outputs = std::min(block(), n - i);
    const std::size_t inputs = outputs + m_ - 1;
    // A NaN or an infinity would spread over the whole transform: such a
    // block is summed directly, so that only the windows that hold it show it.
    if (!std::all_of(x + i, x + i + inputs, [](double v) { return std::isfinite(v); })) {
      talmo::filter::correlate(w_.data(), m_, x + i, outputs, y + i);
      continue;
    }
    std::copy_n(x + i, inputs, samples.get());
    std::fill(samples.get() + inputs, samples.get() + size_, 0.0);
    fftw_execute_dft_r2c(plans_->forward, samples.get(), s);
    for (std::size_t k = 0; k < bins; ++k) {
      const double re = s[k][0] * w[k][0] - s[k][1] * w[k][1];
      s[k][1] = s[k][0] * w[k][1] + s[k][1] * w[k][0];
      s[k][0] = re;
    }
    fftw_execute_dft_c2r(plans_->backward, s, samples.get());
    std::copy_n(samples.get(), outputs, y + i);
  }
}

namespace {

// Whether the FFT's rounding errors are expected to be no larger than the
// direct sum's: those of a sum of k products grow as about sqrt(k) times the
// sum of the weights' magnitudes, those of a transform of length N as about
// log2(N) times their 2-norm. A row of few weights of which one dominates,
// such as a fit through every sample of the window, is summed better directly.
bool fft_as_accurate(std::span<const double> w) {
  double sum = 0;
  double squares = 0;
  double terms = 0;
  for (const double v : w) {
    sum += std::fabs(v);
    squares += v * v;
    terms += v != 0 ? 1 : 0;
  }
  const double log_n = std::log2(static_cast<double>(transform_size(w.size())));
  return log_n * std::sqrt(squares) <= std::sqrt(terms) * sum;
}

}  // namespace

std::shared_ptr<const Overlap> overlap_for(std::span<const double> w, talmo_method method) {
  const bool fft = method == TALMO_METHOD_FFT ||
                   (method == TALMO_METHOD_AUTO && w.size() >= FFT_FROM && fft_as_accurate(w));
  return fft ? std::make_shared<const Overlap>(w) : nullptr;
}

}  // namespace talmo::filter
