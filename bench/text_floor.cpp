// The floor of talmo filter's text route: standard input, one number a line,
// read whole, each line's number parsed (std::from_chars) and written back
// as the program writes doubles (io::write_double), in order, to standard
// output; the parsing and formatting shared out over every core (TALMO_THREADS
// or the CPUs this process may use) in chunks of whole lines, each written
// as soon as it and those before it are done. No filtering, no checks of the
// text beyond the number itself, no bound on memory: what any program that
// reads and writes the same numbers must at least spend.
//
//   talmo_text_floor < samples.txt > out.txt
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "io/fd.h"
#include "io/number.h"

namespace {

constexpr std::size_t CHUNK = 1 << 20;

// The chunks of whole lines as they are read, and whether the reading is over.
struct Chunks {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> in;
  std::vector<std::string> out;
  std::vector<char> done;
  bool read = false;
};

// Reads standard input into chunks of about CHUNK bytes, each ending after a
// line feed (the last at the input's end).
void read_chunks(Chunks& chunks) {
  std::string carry;
  for (;;) {
    std::string chunk = std::move(carry);
    carry.clear();
    const std::size_t had = chunk.size();
    chunk.resize(had + CHUNK);
    const ssize_t n = ::read(0, chunk.data() + had, CHUNK);
    chunk.resize(had + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
    if (n > 0) {
      const void* lf = ::memrchr(chunk.data(), '\n', chunk.size());
      if (lf == nullptr) {
        carry = std::move(chunk);
        continue;
      }
      const auto end = static_cast<std::size_t>(static_cast<const char*>(lf) - chunk.data()) + 1;
      carry.assign(chunk, end);
      chunk.resize(end);
    }
    const std::lock_guard<std::mutex> lock(chunks.mutex);
    if (!chunk.empty()) {
      chunks.in.push_back(std::move(chunk));
      chunks.out.emplace_back();
      chunks.done.push_back(0);
    }
    if (n <= 0) chunks.read = true;
    chunks.changed.notify_all();
    if (n <= 0) return;
  }
}

void convert(const char* p, const char* end, std::string& out) {
  out.resize(static_cast<std::size_t>(end - p) * 2 + talmo::io::LONGEST_DOUBLE);
  char* o = out.data();
  while (p < end) {
    const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    if (lf == nullptr) lf = end;
    double v = 0;
    std::from_chars(p, lf, v);
    o = talmo::io::write_double(o, v);
    *o++ = '\n';
    p = lf + 1;
  }
  out.resize(static_cast<std::size_t>(o - out.data()));
}

std::size_t threads() {
  if (const char* text = std::getenv("TALMO_THREADS")) {
    const long n = std::strtol(text, nullptr, 10);
    if (n > 0) return static_cast<std::size_t>(n);
  }
  return std::max(1U, std::thread::hardware_concurrency());
}

}  // namespace

int main() {
  Chunks chunks;
  std::size_t next = 0;  // the next chunk to convert
  const auto work = [&] {
    std::unique_lock<std::mutex> lock(chunks.mutex);
    for (;;) {
      chunks.changed.wait(lock, [&] { return next < chunks.in.size() || chunks.read; });
      if (next == chunks.in.size()) return;
      const std::size_t i = next++;
      const std::string& in = chunks.in[i];
      std::string out;
      lock.unlock();
      convert(in.data(), in.data() + in.size(), out);
      lock.lock();
      chunks.out[i] = std::move(out);
      chunks.done[i] = 1;
      std::string().swap(chunks.in[i]);
      chunks.changed.notify_all();
    }
  };
  std::vector<std::thread> pool;
  pool.emplace_back(read_chunks, std::ref(chunks));
  for (std::size_t t = 0; t < threads(); ++t) pool.emplace_back(work);
  for (std::size_t i = 0;; ++i) {
    std::string out;
    {
      std::unique_lock<std::mutex> lock(chunks.mutex);
      chunks.changed.wait(lock, [&] {
        return (i < chunks.done.size() && chunks.done[i] != 0) || (chunks.read && i == chunks.in.size());
      });
      if (i == chunks.in.size()) break;
      out.swap(chunks.out[i]);
    }
    if (!talmo::io::write_all(1, out)) return 1;
  }
  for (std::thread& t : pool) t.join();
  return 0;
}
