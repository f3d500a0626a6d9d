/*
 * Collects output text in memory and writes it to a descriptor in blocks, remembering the first
 * error.
 */
#include "output.h"

#include <cerrno>

#include "io/fd.h"
#include "io/messages.h"

namespace talmo::cli {

Output::Output(int fd) : fd_(fd) { buffer_.reserve(2 * BLOCK); }

void Output::write(std::string_view text) {
  // A failed flush still clears the buffer, so it cannot grow without end.
  buffer_.append(text);
  if (full()) flush();
}

bool Output::flush() {
  if (!failed() && !buffer_.empty() && !io::write_all(fd_, buffer_))
    error_ = errno != 0 ? errno : EIO;
  buffer_.clear();
  return !failed();
}

std::string Output::why() const {
  if (error_ == EPIPE) return {};
  return io::with_reason("cannot write the output", error_);
}

}  // namespace talmo::cli
