// The messages of a talmo filter run: those about the input name its file,
// when it has one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "io/messages.h"

namespace talmo::filter {

// After "line L, column C: " of the first sample that is not finite.
constexpr std::string_view NOT_FINITE_SAMPLE =
    "the sample is not a finite number, nor is any output whose window holds it";

// The input ended after `lines` lines (0: it held none) and `samples`
// samples, fewer than a window's np (0: a window of any length, which
// needs one).
std::string too_few_samples(std::size_t lines, std::size_t samples, int np);

// After the first of `count` outputs told alike: ", as is 1 more", ", as
// are 7 more", or nothing.
std::string as_more(std::size_t count);

// The first of `count` outputs that are not finite though their windows held
// only finite samples (and enough of them), at its line and column (from 1):
// the output, or the rounding of its sums, is beyond the range of the doubles.
std::string beyond_range(std::size_t line, std::size_t column, std::size_t count);

class Messages {
 public:
  Messages(int fd, const std::string& input) : messages_(fd) {
    if (!input.empty()) input_ = input + ": ";
  }
  void say(const std::string& text) const { messages_.say(text); }
  void about_input(const std::string& text) const { messages_.say(input_ + text); }

 private:
  io::Messages messages_;
  std::string input_;
};

}  // namespace talmo::filter
