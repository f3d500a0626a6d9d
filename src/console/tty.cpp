#include "tty.h"

#include "io/fd.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <csignal>
#include <cstdlib>
#include <initializer_list>

namespace talmo::console::tty {
namespace {

// Everything the handlers touch: plain data, written before the fd that
// makes it live is published.
termios saved_settings;
termios raw_settings;
volatile std::sig_atomic_t raw_fd = -1;
volatile std::sig_atomic_t display_fd = -1;
volatile std::sig_atomic_t redraw_count = 0;
int wake_pipe[2] = {-1, -1};

void restore_settings() {
  const int fd = raw_fd;
  if (fd >= 0) ::tcsetattr(fd, TCSADRAIN, &saved_settings);
}

void reapply_raw() {
  const int fd = raw_fd;
  if (fd >= 0) ::tcsetattr(fd, TCSADRAIN, &raw_settings);
}

// A write from a handler: nothing can be done when it fails.
void send(int fd, const char* bytes, std::size_t size) {
  if (::write(fd, bytes, size) < 0) return;
}

void ask_redraw() {
  redraw_count = redraw_count + 1;
  send(wake_pipe[1], "", 1);
}

void handle(int sig, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // Reads of the lines from a pipe must not fail on a resize.
  action.sa_flags = SA_RESTART;
  ::sigaction(sig, &action, nullptr);
}

// Takes the signal's own action now, from inside its handler.
void take_default(int sig) {
  handle(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(sig);
}

void on_end(int sig) {
  restore_settings();
  const int fd = display_fd;
  if (fd >= 0) send(fd, "\r\n", 2);
  take_default(sig);
  ::_exit(128 + sig);
}

void on_stop(int sig) {
  const int saved_errno = errno;
  restore_settings();
  take_default(sig);
  // Continued.
  handle(sig, on_stop);
  reapply_raw();
  ask_redraw();
  errno = saved_errno;
}

void on_continue(int) {
  const int saved_errno = errno;
  reapply_raw();
  ask_redraw();
  errno = saved_errno;
}

void on_resize(int) {
  const int saved_errno = errno;
  ask_redraw();
  errno = saved_errno;
}

}  // namespace

void install() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  if (::pipe2(wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) wake_pipe[0] = wake_pipe[1] = -1;
  for (int& end : wake_pipe) end = io::keep_above_standard(end);
  std::atexit(leave_raw);
  // Every signal that ends the program by default gives the terminal back first.
  for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL,
                        SIGUSR1, SIGUSR2, SIGALRM})
    handle(sig, on_end);
  handle(SIGTSTP, on_stop);
  handle(SIGCONT, on_continue);
  handle(SIGWINCH, on_resize);
}

bool enter_raw(int fd) {
  if (raw_fd >= 0) return true;
  if (::tcgetattr(fd, &saved_settings) != 0) return false;
  raw_settings = saved_settings;
  ::cfmakeraw(&raw_settings);
  // Output as it was: what another program writes to the terminal meanwhile
  // (tee, say) keeps its line ends.
  raw_settings.c_oflag = saved_settings.c_oflag;
  raw_settings.c_cc[VMIN] = 1;
  raw_settings.c_cc[VTIME] = 0;
  if (::tcsetattr(fd, TCSADRAIN, &raw_settings) != 0) return false;
  raw_fd = fd;
  return true;
}

void leave_raw() {
  const int fd = raw_fd;
  if (fd < 0) return;
  ::tcsetattr(fd, TCSADRAIN, &saved_settings);
  raw_fd = -1;
}

void show_on(int fd) { display_fd = fd; }

int redraws() { return redraw_count; }

int wake_fd() { return wake_pipe[0]; }

void drain_wake() {
  char bytes[64];
  while (::read(wake_pipe[0], bytes, sizeof bytes) > 0) {
  }
}

}  // namespace talmo::console::tty
