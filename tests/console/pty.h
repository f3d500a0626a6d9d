// A pseudo-terminal for the tests of the keyboard and the terminal display:
// the program's side is `terminal`, the test plays the user and the screen
// on `user`.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "io/fd.h"

namespace talmo::console::testing {

class Pty {
 public:
  Pty() {
    user = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (user < 0 || ::grantpt(user) != 0 || ::unlockpt(user) != 0) return;
    terminal = ::open(::ptsname(user), O_RDWR | O_NOCTTY);
    resize(25, 80);
  }
  ~Pty() {
    hang_up();
    if (terminal >= 0) ::close(terminal);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  bool ok() const { return user >= 0 && terminal >= 0; }

  void type(std::string_view keys) const { io::write_all(user, keys); }

  // Everything the program has written so far.
  std::string output() const {
    std::string bytes;
    char chunk[4096];
    pollfd ready{user, POLLIN, 0};
    while (::poll(&ready, 1, 0) == 1 && (ready.revents & POLLIN) != 0) {
      const ssize_t n = ::read(user, chunk, sizeof chunk);
      if (n <= 0) break;
      bytes.append(chunk, static_cast<std::size_t>(n));
    }
    return bytes;
  }

  void resize(int rows, int cols) const {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(cols);
    ::ioctl(user, TIOCSWINSZ, &size);
  }

  // The user's side goes away, as when the terminal window is closed.
  void hang_up() {
    if (user >= 0) ::close(user);
    user = -1;
  }

  int user = -1;
  int terminal = -1;
};

}  // namespace talmo::console::testing
