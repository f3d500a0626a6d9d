#include "io/interrupts.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <csignal>

#include "io/fd.h"

namespace talmo::io {
namespace {

constexpr std::array<int, 3> CAUGHT = {SIGINT, SIGTERM, SIGHUP};

// A signal handler reaches nothing but statics: the signal caught, and the
// pipe that it wakes a wait with.
volatile std::sig_atomic_t caught = 0;
int wake_end = -1;
std::array<struct sigaction, CAUGHT.size()> before{};

void on_signal(int signal) {
  if (caught == 0) caught = signal;
  if (wake_end >= 0) {
    const char byte = 0;
    [[maybe_unused]] const ssize_t n = ::write(wake_end, &byte, 1);
  }
}

}  // namespace

Interrupts::Interrupts() {
  if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) == 0) {
    for (int& end : wake_) end = keep_above_standard(end);
  } else {
    wake_[0] = wake_[1] = -1;
  }
  caught = 0;
  wake_end = wake_[1];
  struct sigaction action {};
  action.sa_handler = on_signal;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  // A signal that the program was started ignoring (as by nohup) stays ignored.
  for (std::size_t i = 0; i < CAUGHT.size(); ++i) {
    ::sigaction(CAUGHT[i], nullptr, &before[i]);
    if (before[i].sa_handler != SIG_IGN) ::sigaction(CAUGHT[i], &action, nullptr);
  }
}

Interrupts::~Interrupts() {
  for (std::size_t i = 0; i < CAUGHT.size(); ++i) ::sigaction(CAUGHT[i], &before[i], nullptr);
  wake_end = -1;
  for (const int end : wake_) {
    if (end >= 0) ::close(end);
  }
}

int Interrupts::signal() const { return caught; }

}  // namespace talmo::io
