// SIGINT, SIGTERM and SIGHUP caught while an Interrupts lives, so that a
// long run can stop where its output ends on a whole line and end with
// 128 + the signal.
#pragma once

namespace talmo::io {

class Interrupts {
 public:
  Interrupts();
  ~Interrupts();
  Interrupts(const Interrupts&) = delete;
  Interrupts& operator=(const Interrupts&) = delete;

  // The first signal caught, or 0.
  int signal() const;
  // Readable once a signal has been caught, for a wait on other
  // descriptors to end with it; -1 when it could not be made.
  int wake() const { return wake_[0]; }

 private:
  int wake_[2] = {-1, -1};
};

}  // namespace talmo::io
