#include "output.h"

#include <cerrno>
#include <cstring>

#include "console/fdio.h"

namespace talmo::cli {

Output::Output(int fd) : fd_(fd) { buffer_.reserve(2 * BLOCK); }

void Output::write(std::string_view text) {
  buffer_.append(text);
  if (full()) flush();
}

bool Output::flush() {
  if (!failed() && !buffer_.empty() && !console::write_all(fd_, buffer_))
    error_ = errno != 0 ? errno : EIO;
  buffer_.clear();
  return !failed();
}

std::string Output::why() const {
  if (error_ == EPIPE) return {};
  return std::string("cannot write the output: ") + std::strerror(error_);
}

void Messages::say(std::string_view message) const {
  std::string line = "talmo: ";
  line.append(message);
  line.push_back('\n');
  console::write_all(fd_, line);
}

}  // namespace talmo::cli
