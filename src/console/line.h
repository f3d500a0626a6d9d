// One input line as the dialogue's reader sees it, kept in bounded memory
// however long the line is: its first 80 characters and its last one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace talmo::console {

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

}  // namespace talmo::console
