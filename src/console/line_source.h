// Where the lines come from: the keyboard of a terminal, or a pipe or a
// file. Chosen by what standard input is.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "screen/pc.h"

namespace talmo::console {

class Display;

// One input line as the dialogue's reader sees it, kept in bounded memory
// however long the line is: its first 80 characters and its last one.
class TypedLine {
 public:
  static constexpr std::size_t HEAD = 80;
  static constexpr unsigned char EOF_CHAR = 0x1A;

  void clear() { length_ = 0; }
  void put(char c) {
    if (length_ < HEAD) head_[length_] = c;
    last_ = static_cast<unsigned char>(c);
    ++length_;
  }
  // Takes back everything after the first n characters; last is character n.
  void cut(std::size_t n, unsigned char last) {
    length_ = n;
    last_ = last;
  }
  std::size_t length() const { return length_; }
  // A line whose last character is 1Ah marks the end of input.
  bool marks_end() const { return length_ > 0 && last_ == EOF_CHAR; }
  // The first 80 characters, padded with blanks.
  void copy_to(char (&out)[HEAD]) const {
    for (std::size_t i = 0; i < HEAD; ++i) out[i] = i < length_ ? head_[i] : ' ';
  }

 private:
  std::array<char, HEAD> head_{};
  std::size_t length_ = 0;
  unsigned char last_ = 0;
};

enum class SourceStatus {
  Line,
  End,
  Error,
  Interrupted,  // Ctrl-C at the keyboard
};

class LineSource {
 public:
  virtual ~LineSource() = default;
  // Waits for the next line. The display is refreshed before any wait.
  virtual SourceStatus next(TypedLine& line) = 0;
  // After Error: why the input could not be read (an errno value).
  virtual int error() const = 0;
  virtual void release() {}
};

// Standard input is a terminal: keys read in raw mode, echoed into the model.
std::unique_ptr<LineSource> make_keyboard(screen::Pc& pc, Display& display, int fd);
// Standard input is a pipe or a file: lines as they come, nothing echoed.
std::unique_ptr<LineSource> make_redirected_lines(Display& display, int fd);

}  // namespace talmo::console
