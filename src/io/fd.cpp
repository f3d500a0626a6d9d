/*
 * Turns write's partial results into all or failure, and lifts descriptors out of the standard
 * range.
 */
#include "io/fd.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace talmo::io {

bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        pollfd ready{fd, POLLOUT, 0};
        // Waits without limit; an error condition also ends the wait, for the next write to
        // report.
        if (::poll(&ready, 1, -1) >= 0 || errno == EINTR) continue;
      }
      return false;
    }
    if (n == 0) {
      // A descriptor that takes nothing would be asked forever.
      errno = EIO;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

int keep_above_standard(int fd) {
  if (fd < 0 || fd > STDERR_FILENO) return fd;
  // Takes the lowest free number from 3 up; on failure the result is -1 and the old descriptor is
  // closed all the same.
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  ::close(fd);
  return moved;
}

}  // namespace talmo::io
