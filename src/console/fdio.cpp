#include "console/fdio.h"

#include "output.h"

#include <fcntl.h>
#include <poll.h>

#include <cerrno>
#include <unistd.h>

namespace talmo::console {

bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        // Someone left the descriptor non-blocking: wait until it takes more.
        pollfd ready{fd, POLLOUT, 0};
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

bool Output::send() {
  if (failed_) return false;
  if (!write_all(fd_, pending_)) {
    failed_ = true;
    error_ = errno;
  }
  pending_.clear();
  return !failed_;
}

int keep_above_standard(int fd) {
  if (fd < 0 || fd > STDERR_FILENO) return fd;
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  ::close(fd);
  return moved;
}

}  // namespace talmo::console
