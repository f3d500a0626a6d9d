/*
 * Sends the pending output, and after a first failure writes nothing more.
 */
#include "output.h"

#include <cerrno>

#include "io/fd.h"

namespace talmo::console {

bool Output::send() {
  if (failed_) return false;
  if (!io::write_all(fd_, pending_)) {
    failed_ = true;
    error_ = errno;
  }
  // Dropped after a failure too, so no part is sent twice.
  pending_.clear();
  return !failed_;
}

}  // namespace talmo::console
