// The input read twice, for the wrap edges: again from where it started
// when it is a file, else from a copy kept in a temporary file.
#pragma once

#include <sys/types.h>

namespace talmo::filter {

class Spool {
 public:
  explicit Spool(int in_fd);
  ~Spool();
  Spool(const Spool&) = delete;
  Spool& operator=(const Spool&) = delete;

  // Makes the copy's file when the input cannot be read again; false with
  // errno when it cannot be made.
  bool open();
  // Where the first reading copies the input; -1: no copy is needed.
  int copy() const { return copy_; }
  // The descriptor to read the input from again, at its start; -1 with
  // errno when it cannot be.
  int again();

 private:
  int in_fd_;
  off_t start_ = 0;
  bool rereadable_;
  int copy_ = -1;
};

}  // namespace talmo::filter
