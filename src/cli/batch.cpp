#include "batch.h"

#include <unistd.h>

#include <cerrno>

#include "io/messages.h"

namespace talmo::cli {

bool Lines::fill() {
  constexpr std::size_t BLOCK = 1 << 16;
  buffer_.erase(0, start_);
  start_ = 0;
  out_.flush();
  const std::size_t had = buffer_.size();
  buffer_.resize(had + BLOCK);
  ssize_t n;
  do n = ::read(fd_, buffer_.data() + had, BLOCK);
  while (n < 0 && errno == EINTR);
  buffer_.resize(had + static_cast<std::size_t>(n > 0 ? n : 0));
  if (n < 0) error_ = errno;
  if (n <= 0) ended_ = true;
  return n > 0;
}

// Reads past the rest of the line under way, a block at a time.
std::string_view Lines::skip_long_line() {
  too_long_ = true;
  ++number_;
  for (;;) {
    start_ = buffer_.size();
    if (ended_ || !fill()) return {};
    if (const std::size_t end = buffer_.find('\n'); end != std::string::npos) {
      start_ = end + 1;
      return {};
    }
  }
}

std::optional<std::string_view> Lines::next() {
  too_long_ = false;
  std::size_t end;
  // Each byte is looked at once, however many blocks a line takes.
  std::size_t looked = start_;
  while ((end = buffer_.find('\n', looked)) == std::string::npos) {
    const std::size_t partial = buffer_.size() - start_;
    if (partial > LONGEST) return skip_long_line();
    if (ended_ || !fill()) {
      if (start_ == buffer_.size() || error_ != 0) return std::nullopt;
      end = buffer_.size();
      break;
    }
    looked = partial;  // fill() moved the line to the front
  }
  std::string_view line(buffer_.data() + start_, end - start_);
  start_ = end < buffer_.size() ? end + 1 : end;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";  // of UTF-8, before the first line
  if (number_ == 0 && line.substr(0, BYTE_ORDER_MARK.size()) == BYTE_ORDER_MARK)
    line.remove_prefix(BYTE_ORDER_MARK.size());
  ++number_;
  return line;
}

std::string Lines::why() const {
  if (error_ == 0) return {};
  return io::with_reason("cannot read the input", error_);
}

}  // namespace talmo::cli
