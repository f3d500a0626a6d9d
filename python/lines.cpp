#include "lines.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

namespace talmo::python {
namespace {

// The outputs of a block: long enough that the windows its ends recompute
// cost little, short enough that its buffers stay small and a signal is seen
// soon (a block of 1001 taps takes about 10 ms).
constexpr std::size_t BLOCK = 1 << 16;
// How often the signals are looked at.
constexpr auto SIGNALS_EVERY = std::chrono::milliseconds(20);

template <class T>
double read_as(const char* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return static_cast<double>(v);
}

template <class T>
void write_as(char* p, double v) {
  const auto t = static_cast<T>(v);
  std::memcpy(p, &t, sizeof t);
}

// Looks at the signals now and then, after a block's worth of samples at
// the most; a handler's error (KeyboardInterrupt) stops the work.
class Signals {
 public:
  bool stopped(std::size_t samples) {
    done_ += samples;
    if (done_ < BLOCK) return false;
    done_ = 0;
    const auto now = std::chrono::steady_clock::now();
    if (now < next_) return false;
    next_ = now + SIGNALS_EVERY;
    const py::gil_scoped_acquire locked;
    return PyErr_CheckSignals() != 0;
  }

 private:
  std::chrono::steady_clock::time_point next_ = std::chrono::steady_clock::now() + SIGNALS_EVERY;
  std::size_t done_ = 0;
};

// The buffers of a thread's calls, kept from one call to the next.
struct Buffers {
  std::vector<double> in;
  std::vector<double> out;
  std::vector<double> kept;
};

class LineFilter {
 public:
  LineFilter(const filter::Filter& f, bool wrap, const Lines& l)
      : f_(f), margin_(f.reach()), block_(std::max(BLOCK, 2 * margin_)), wrap_(wrap), l_(l) {}

  // The blocks of a line.
  std::size_t blocks() const { return (l_.n + block_ - 1) / block_; }

  // Block j of a line, written to its own outputs only, so that other
  // threads may write the other blocks at the same time: the same outputs
  // as run() gives. Returns their number.
  std::size_t alone(const char* x, char* y, std::size_t j) const {
    const std::size_t b = std::min(l_.n, (j + 1) * block_);
    converted(x, y, j * block_, b);
    return b - j * block_;
  }

  // One line, from x to y, a block at a time; false when a signal stopped it.
  bool run(const char* x, char* y, Signals& signals) {
    const std::size_t n = l_.n;
    if (n <= block_) {
      block(x, y, 0, n);
      return !signals.stopped(n);
    }
    for (std::size_t a = 0; a < n; a += block_) {
      const std::size_t b = std::min(n, a + block_);
      block(x, y, a, b);
      if (signals.stopped(b - a)) return false;
    }
    return true;
  }

 private:
  // The outputs a to b of the line. Each takes the samples within a window
  // of it, and the FFT's blocks lie where they lie in the whole line, so a
  // block filtered with margin_ samples either side gives them as the whole
  // line does; at the line's ends the samples beyond are the
  // edges' (or a wrap's other end).
  void block(const char* x, char* y, std::size_t a, std::size_t b) {
    const bool whole = a == 0 && b == l_.n;
    const bool inside = a >= margin_ && b + margin_ <= l_.n;
    if (l_.direct && (whole || inside)) {
      in_place(x, y, a, b);
    } else {
      converted(x, y, a, b);
    }
  }

  static std::ptrdiff_t at(std::size_t i) { return static_cast<std::ptrdiff_t>(i); }

  // The samples and the outputs in place are doubles, aligned (see lines_of).
  static const double* as_doubles(const char* p) {
    return static_cast<const double*>(static_cast<const void*>(p));
  }
  static double* as_doubles(char* p) { return static_cast<double*>(static_cast<void*>(p)); }

  void in_place(const char* x, char* y, std::size_t a, std::size_t b) {
    const std::ptrdiff_t x_step = l_.x_stride / at(sizeof(double));
    const std::ptrdiff_t y_step = l_.y_stride / at(sizeof(double));
    if (a == 0 && b == l_.n) {
      apply(as_doubles(x), l_.n, x_step, as_doubles(y), y_step, 0);
      return;
    }
    const std::size_t lo = a - margin_;
    const std::size_t hi = b + margin_;
    const double* from = as_doubles(x + at(lo) * l_.x_stride);
    double* to = as_doubles(y + at(lo) * l_.y_stride);
    // The outputs before a are the last block's: kept from this block's
    // guesses at its ends.
    std::vector<double>& kept = buffers().kept;
    kept.resize(a - lo);
    for (std::size_t i = 0; i < kept.size(); ++i) kept[i] = to[at(i) * y_step];
    apply(from, hi - lo, x_step, to, y_step, at(lo));
    for (std::size_t i = 0; i < kept.size(); ++i) to[at(i) * y_step] = kept[i];
  }

  void converted(const char* x, char* y, std::size_t a, std::size_t b) const {
    const std::size_t n = l_.n;
    const bool whole = a == 0 && b == n;
    // Wrapped round the line, or cut at its ends.
    const std::ptrdiff_t lo = whole ? 0 : wrap_ ? at(a) - at(margin_) : at(a - std::min(a, margin_));
    const std::ptrdiff_t hi = whole ? at(n) : wrap_ ? at(b + margin_) : at(std::min(n, b + margin_));
    Buffers& buf = buffers();
    buf.in.resize(static_cast<std::size_t>(hi - lo));
    buf.out.resize(buf.in.size());
    for (std::ptrdiff_t t = lo; t < hi; ++t) {
      const std::ptrdiff_t i = (t + at(n)) % at(n);
      buf.in[static_cast<std::size_t>(t - lo)] = l_.read(x + i * l_.x_stride);
    }
    apply(buf.in.data(), buf.in.size(), 1, buf.out.data(), 1, lo);
    for (std::size_t s = a; s < b; ++s) {
      l_.write(y + at(s) * l_.y_stride, buf.out[static_cast<std::size_t>(at(s) - lo)]);
    }
  }

  // Filters the samples from the line's sample `from` on, on this thread.
  void apply(const double* x, std::size_t n, std::ptrdiff_t x_step, double* y,
             std::ptrdiff_t y_step, std::ptrdiff_t from) const {
    f_.apply_at(x, n, x_step, y, y_step, 1, l_.origin + from, l_.length);
  }

  static Buffers& buffers() {
    thread_local Buffers kept;
    return kept;
  }

  const filter::Filter& f_;
  std::size_t margin_;
  std::size_t block_;  // more than twice the margin, so that a wrap goes round once
  bool wrap_;
  const Lines& l_;
};

bool native(const py::dtype& type) {
  const char order = type.byteorder();
  return order == '=' || order == '|' ||
         (order == '<') == (std::endian::native == std::endian::little);
}

}  // namespace

Read reader_of(const py::dtype& type) {
  if (!native(type)) return nullptr;
  const auto size = type.itemsize();
  switch (type.kind()) {
    case 'f':
      return size == 8 ? read_as<double> : size == 4 ? read_as<float> : nullptr;
    case 'i':
      return size == 1   ? read_as<std::int8_t>
             : size == 2 ? read_as<std::int16_t>
             : size == 4 ? read_as<std::int32_t>
             : size == 8 ? read_as<std::int64_t>
                         : nullptr;
    case 'u':
      return size == 1   ? read_as<std::uint8_t>
             : size == 2 ? read_as<std::uint16_t>
             : size == 4 ? read_as<std::uint32_t>
             : size == 8 ? read_as<std::uint64_t>
                         : nullptr;
    default:
      return nullptr;
  }
}

Lines lines_of(const py::array& x, py::array& y, int axis) {
  Lines l;
  l.x = static_cast<const char*>(x.data());
  l.y = static_cast<char*>(y.mutable_data());
  for (int k = 0; k < x.ndim(); ++k) {
    if (k == axis) {
      l.n = static_cast<std::size_t>(x.shape(k));
      l.length = l.n;
      l.x_stride = x.strides(k);
      l.y_stride = y.strides(k);
    } else {
      l.shape.push_back(x.shape(k));
      l.x_strides.push_back(x.strides(k));
      l.y_strides.push_back(y.strides(k));
    }
  }
  l.read = reader_of(x.dtype());
  const bool single = y.itemsize() == sizeof(float);
  l.write = single ? write_as<float> : write_as<double>;
  // Where the filter can read the doubles as they lie: aligned, each stride
  // a whole number of doubles.
  const auto aligned = [](const void* p, auto strides) {
    return reinterpret_cast<std::uintptr_t>(p) % alignof(double) == 0 &&
           std::all_of(strides.begin(), strides.end(),
                       [](std::ptrdiff_t s) { return s % std::ptrdiff_t{sizeof(double)} == 0; });
  };
  std::vector<std::ptrdiff_t> strides(l.x_strides);
  strides.push_back(l.x_stride);
  l.direct = l.read == read_as<double> && !single && aligned(l.x, strides);
  return l;
}

namespace {

// Where line i lies in x and in y, the last axis counting fastest.
std::pair<std::ptrdiff_t, std::ptrdiff_t> line_at(const Lines& l, std::size_t i) {
  std::ptrdiff_t x_at = 0;
  std::ptrdiff_t y_at = 0;
  for (std::size_t k = l.shape.size(); k-- > 0;) {
    const auto size = static_cast<std::size_t>(l.shape[k]);
    const auto index = static_cast<std::ptrdiff_t>(i % size);
    x_at += index * l.x_strides[k];
    y_at += index * l.y_strides[k];
    i /= size;
  }
  return {x_at, y_at};
}

// Every block of every line, shared out between the threads; only the
// calling thread looks at the signals, and the others stop when it has seen
// one or when a thread has failed (its exception is the call's).
bool shared_lines(const LineFilter& line, const Lines& l, std::size_t count,
                  std::size_t threads) {
  const std::size_t blocks = line.blocks();
  const std::size_t tasks = count * blocks;
  std::atomic<std::size_t> next = 0;
  std::atomic<bool> stop = false;
  std::mutex failing;
  std::exception_ptr failure;
  const auto work = [&](Signals* signals) {
    try {
      for (std::size_t t; !stop && (t = next++) < tasks;) {
        const auto [x_at, y_at] = line_at(l, t / blocks);
        const std::size_t outputs = line.alone(l.x + x_at, l.y + y_at, t % blocks);
        if (signals != nullptr && signals->stopped(outputs)) stop = true;
      }
    } catch (...) {
      const std::lock_guard<std::mutex> lock(failing);
      if (!failure) failure = std::current_exception();
      stop = true;
    }
  };
  std::vector<std::thread> others;
  for (std::size_t i = 1; i < std::min(threads, tasks); ++i) others.emplace_back(work, nullptr);
  Signals signals;
  work(&signals);
  for (std::thread& t : others) t.join();
  if (failure) std::rethrow_exception(failure);
  return !stop;
}

}  // namespace

bool filter_lines(const filter::Filter& filter, bool wrap, const Lines& l, std::size_t threads) {
  std::size_t count = 1;
  for (const std::ptrdiff_t s : l.shape) count *= static_cast<std::size_t>(s);
  if (count == 0 || l.n == 0) return true;
  LineFilter line(filter, wrap, l);
  if (threads > 1 && count * line.blocks() > 1) return shared_lines(line, l, count, threads);
  Signals signals;
  for (std::size_t i = 0; i < count; ++i) {
    const auto [x_at, y_at] = line_at(l, i);
    if (!line.run(l.x + x_at, l.y + y_at, signals)) return false;
  }
  return true;
}

}  // namespace talmo::python
