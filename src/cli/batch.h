// The lines of a batch, read from a descriptor in large blocks.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "io/limits.h"
#include "output.h"

namespace talmo::cli {

// Before it waits for more input it writes out what the output holds, so
// that a program sending one request at a time gets each answer first.
class Lines {
 public:
  Lines(int fd, Output& out) : fd_(fd), out_(out) {}

  // A line longer than this cannot be a request: it is read past, not kept.
  static constexpr std::size_t LONGEST = io::LONGEST_LINE;

  // The next line, without its line feed and a carriage return before it,
  // the first without a UTF-8 byte-order mark; a last line without a line
  // feed counts. None at the end of the input or when a read failed. A line
  // longer than LONGEST comes back empty, and too_long() says so.
  std::optional<std::string_view> next();
  bool too_long() const { return too_long_; }
  // The number of the line last given, from 1.
  long number() const { return number_; }
  // Why a read failed, for a message; empty when none did.
  std::string why() const;

 private:
  bool fill();
  std::string_view skip_long_line();

  int fd_;
  Output& out_;
  std::string buffer_;
  std::size_t start_ = 0;  // of the next line in buffer_
  bool ended_ = false;
  int error_ = 0;
  long number_ = 0;
  bool too_long_ = false;
};

}  // namespace talmo::cli
