#include "input.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "io/fd.h"
#include "io/limits.h"

namespace talmo::filter {
namespace {

// How long a pause in the input is before what has come goes on without
// waiting for a whole block: long against a pipe that a fast writer keeps
// full, short against a person reading what a terminal shows.
constexpr int PAUSE_MS = 10;

// Whether more input comes from fd within the pause.
bool coming(int fd) {
  pollfd ready{fd, POLLIN, 0};
  return ::poll(&ready, 1, PAUSE_MS) > 0;
}

}  // namespace

bool Input::next(std::string& block) {
  block.clear();
  block.swap(carry_);
  while (block.size() < BLOCK && read_into(block, BLOCK - block.size())) {
    // Input that comes slowly (from a terminal, or a pipe from a slow
    // writer) goes on at once with the whole lines it has.
    if (slow_ && block.find('\n') != std::string::npos) break;
  }
  cut(block, 0);
  return !block.empty();
}

void Input::more(std::string& block) {
  const std::size_t old = block.size();
  block += carry_;
  carry_.clear();
  read_into(block, BLOCK);
  cut(block, old);
}

// Keeps in block the lines up to its last line feed from `from` on (where a
// line starts), at most MOST_LINES of them, and the rest for the next block;
// reads on while there is none, as far as the longest line.
void Input::cut(std::string& block, std::size_t from) {
  const std::size_t line = from;
  const auto too_long = [&] {
    too_long_ = true;
    ended_ = true;
    carry_.clear();
    block.resize(line);
  };
  for (;;) {
    const void* lf = ::memrchr(block.data() + from, '\n', block.size() - from);
    if (lf != nullptr) {
      if (block.find('\n', from) - line > io::LONGEST_LINE) return too_long();
      auto end = static_cast<std::size_t>(static_cast<const char*>(lf) - block.data()) + 1;
      if (std::count(block.data() + line, block.data() + end, '\n') >
          static_cast<std::ptrdiff_t>(MOST_LINES)) {
        end = line;
        for (std::size_t i = 0; i < MOST_LINES; ++i) end = block.find('\n', end) + 1;
      }
      carry_.assign(block, end);
      block.resize(end);
      return;
    }
    if (block.size() - line > io::LONGEST_LINE) return too_long();
    from = block.size();
    if (!read_into(block, BLOCK)) return;
  }
}

// Waits for input to come; false when the wake descriptor says to stop.
bool Input::wait() {
  if (wake_ < 0) return true;
  pollfd ready[2] = {{fd_, POLLIN, 0}, {wake_, POLLIN, 0}};
  while (::poll(ready, 2, -1) < 0) {
    if (errno != EINTR) return true;  // the read says what is wrong
  }
  return ready[1].revents == 0;
}

// Reads at most size bytes more into s.
bool Input::read_into(std::string& s, std::size_t size) {
  if (ended_) return false;
  if (!wait()) {
    ended_ = true;
    return false;
  }
  const std::size_t old = s.size();
  s.resize(old + size);
  ssize_t n;
  do {
    n = ::read(fd_, s.data() + old, size);
  } while (n < 0 && errno == EINTR);
  s.resize(old + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
  if (n < 0) error_ = errno;
  if (n > 0 && tee_ >= 0 && !io::write_all(tee_, {s.data() + old, static_cast<std::size_t>(n)}))
    tee_error_ = errno;
  ended_ = n <= 0 || error_ != 0 || tee_error_ != 0;
  slow_ = n > 0 && n < static_cast<ssize_t>(size) && !coming(fd_);
  return !ended_;
}

}  // namespace talmo::filter
