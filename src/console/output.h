// What is to go to a descriptor, gathered so that it leaves in one write.
// Once a write has failed nothing more is written.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace talmo::console {

class Output {
 public:
  explicit Output(int fd) : fd_(fd) {}

  void add(std::string_view bytes) { pending_ += bytes; }
  void add(std::size_t count, char byte) { pending_.append(count, byte); }
  std::size_t size() const { return pending_.size(); }
  void reserve(std::size_t size) { pending_.reserve(size); }

  // Writes what is gathered; false once a write has failed.
  bool send();
  bool failed() const { return failed_; }
  // Why the write failed (an errno value).
  int error() const { return error_; }

 private:
  int fd_;
  std::string pending_;
  bool failed_ = false;
  int error_ = 0;
};

}  // namespace talmo::console
