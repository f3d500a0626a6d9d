// The wait for the terminal's bytes. A wait without a time limit first
// brings the display up to date, and again whenever a signal asks for a
// redraw; a wait with one serves for the rest of a key already begun.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace talmo::console {

class KeyWait {
 public:
  explicit KeyWait(int fd) : fd_(fd) {}

  enum class Got : std::uint8_t { Bytes, Quiet, End, Error };
  // Waits at most timeout_ms, or with timeout_ms < 0 as long as it takes,
  // calling refresh first. Bytes: bytes() holds what came. Quiet: nothing
  // came in time. Error: refresh or the read failed.
  Got wait(int timeout_ms, const std::function<bool()>& refresh);
  std::string_view bytes() const { return {buffer_, size_}; }
  // After a failed read: why (an errno value).
  int error() const { return error_; }

 private:
  int fd_;
  char buffer_[256]{};
  std::size_t size_ = 0;
  int error_ = 0;
};

}  // namespace talmo::console
