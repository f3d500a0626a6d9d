// Messages for the user, each one line after "talmo: ".
#pragma once

#include <string>
#include <string_view>

namespace talmo::io {

class Messages {
 public:
  explicit Messages(int fd) : fd_(fd) {}
  void say(std::string_view message) const;

 private:
  int fd_;
};

// "what: <the system's words for error>", or what alone when error is 0.
std::string with_reason(std::string_view what, int error);

}  // namespace talmo::io
