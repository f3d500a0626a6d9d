// Where the command line writes: results through one buffered writer that
// notices a failed write, messages straight to standard error.
#pragma once

#include <string>
#include <string_view>

#include "io/messages.h"

namespace talmo::cli {

// Buffers what is written to fd and writes it in large blocks. After the
// first failed write it drops everything; failed() and why() tell.
class Output {
 public:
  explicit Output(int fd);
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  void write(std::string_view text);
  // The buffer itself, for formatting in place; full() says when to flush.
  std::string& buffer() { return buffer_; }
  bool full() const { return buffer_.size() >= BLOCK; }
  // Writes out what is buffered; false once a write has failed.
  bool flush();

  bool failed() const { return error_ != 0; }
  // Why the write failed, for a message; empty when the reader went away
  // (a closed pipe), which ends the program quietly.
  std::string why() const;

 private:
  static constexpr std::size_t BLOCK = 1 << 16;
  int fd_;
  std::string buffer_;
  int error_ = 0;
};

using io::Messages;

}  // namespace talmo::cli
