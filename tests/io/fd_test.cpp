// Whole writes: a pipe left non-blocking takes everything; a descriptor
// moves above the standard three.
#include "io/fd.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <thread>

#include "support/files.h"

namespace talmo::io {
namespace {

TEST(WriteAll, ANonBlockingPipeThatFillsTakesEverything) {
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_NONBLOCK | O_CLOEXEC), 0);
  const std::string data(1 << 20, 'x');  // many times a pipe's buffer
  std::string read_back;
  std::thread reader([&] {
    ::fcntl(fds[0], F_SETFL, 0);
    read_back = support::read_all(fds[0]);
  });
  EXPECT_TRUE(write_all(fds[1], data));
  ::close(fds[1]);
  reader.join();
  ::close(fds[0]);
  EXPECT_EQ(read_back, data);
}

TEST(WriteAll, AClosedReaderIsAFailureWithItsErrno) {
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  ::close(fds[0]);
  ::signal(SIGPIPE, SIG_IGN);
  EXPECT_FALSE(write_all(fds[1], "x"));
  EXPECT_EQ(errno, EPIPE);
  ::close(fds[1]);
}

TEST(KeepAboveStandard, MovesOnlyTheStandardDescriptors) {
  const int saved = ::dup(STDIN_FILENO);
  const int moved = keep_above_standard(STDIN_FILENO);
  EXPECT_GT(moved, STDERR_FILENO);
  EXPECT_EQ(::fcntl(STDIN_FILENO, F_GETFD), -1);  // the old one is closed
  ::dup2(saved, STDIN_FILENO);
  ::close(moved);
  EXPECT_EQ(keep_above_standard(saved), saved);
  EXPECT_EQ(keep_above_standard(-1), -1);
  ::close(saved);
}

}  // namespace
}  // namespace talmo::io
