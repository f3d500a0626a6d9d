/*
 * Waits on the terminal and on the wake descriptor at once, so that a signal can bring a redraw
 * while no key is pressed. Bytes read stay in buffer_ until the next read overwrites them, so the
 * caller decodes them all before it waits again.
 */
#include "key_wait.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "tty.h"

namespace talmo::console {

KeyWait::Got KeyWait::wait(int timeout_ms, const std::function<bool()>& refresh) {
  const bool unlimited = timeout_ms < 0;
  bool stale = unlimited;
  for (;;) {
    if (stale && !refresh()) return Got::Error;
    stale = false;
    pollfd fds[2] = {{fd_, POLLIN, 0}, {tty::wake_fd(), POLLIN, 0}};
    const int ready = ::poll(fds, fds[1].fd >= 0 ? 2 : 1, timeout_ms);
    if (ready == 0) return Got::Quiet;
    if (ready < 0) {
      if (errno == EINTR) continue;
      error_ = errno;
      return Got::Error;
    }
    if (fds[1].revents != 0) {
      tty::drain_wake();
      // A wait with a limit does not redraw: the next one without a limit starts stale and does.
      stale = unlimited;
    }
    if (fds[0].revents == 0) continue;
    const ssize_t n = ::read(fd_, buffer_, sizeof buffer_);
    if (n > 0) {
      size_ = static_cast<std::size_t>(n);
      return Got::Bytes;
    }
    if (n == 0) return Got::End;
    if (errno != EINTR && errno != EAGAIN) {
      error_ = errno;
      return Got::Error;
    }
  }
}

}  // namespace talmo::console
