// The wait for the terminal's bytes, on a pipe: what comes, the time limit,
// the end, and the redraw that a signal asks for.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "io/fd.h"
#include "key_wait.h"
#include "tty.h"

namespace talmo::console {
namespace {

using namespace std::chrono_literals;

// Each test gets a fresh pipe: a KeyWait reads one end, send() writes the other, and refreshes
// counts the redraws the wait asked for.
class KeyWaitTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(::pipe(pipe_), 0); }
  void TearDown() override {
    ::close(pipe_[0]);
    if (pipe_[1] >= 0) ::close(pipe_[1]);
  }
  void send(std::string_view bytes) const { ASSERT_TRUE(io::write_all(pipe_[1], bytes)); }

  int pipe_[2] = {-1, -1};
  int refreshes = 0;
  // The comma expression counts the call and then reports success, so a wait given this callback
  // does not stop on a failed redraw.
  std::function<bool()> refresh = [this] { return ++refreshes, true; };
};

TEST_F(KeyWaitTest, WithoutALimitRefreshesThenGivesWhatCame) {
  KeyWait wait(pipe_[0]);
  send("5 3");
  EXPECT_EQ(wait.wait(-1, refresh), KeyWait::Got::Bytes);
  EXPECT_EQ(wait.bytes(), "5 3");
  // The bytes were in the pipe before the wait began, and still one refresh came first.
  EXPECT_EQ(refreshes, 1);
}

TEST_F(KeyWaitTest, WithALimitWaitsNoLongerAndDoesNotRefresh) {
  KeyWait wait(pipe_[0]);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(wait.wait(30, refresh), KeyWait::Got::Quiet);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 30ms);
  EXPECT_EQ(refreshes, 0);
  send("[A");
  EXPECT_EQ(wait.wait(30, refresh), KeyWait::Got::Bytes);
  EXPECT_EQ(wait.bytes(), "[A");
}

TEST_F(KeyWaitTest, TheEndAndAFailedRefresh) {
  KeyWait wait(pipe_[0]);
  EXPECT_EQ(wait.wait(-1, [] { return false; }), KeyWait::Got::Error);
  ::close(pipe_[1]);
  // The -1 keeps TearDown from closing the same descriptor a second time.
  pipe_[1] = -1;
  EXPECT_EQ(wait.wait(-1, refresh), KeyWait::Got::End);
}

TEST_F(KeyWaitTest, ARedrawAskedForWakesTheWaitToRefreshAgain) {
  tty::install();
  KeyWait wait(pipe_[0]);
  std::thread user([this] {
    // The first pause lets the wait block before the signal comes; the second lets it redraw
    // before the byte ends it.
    std::this_thread::sleep_for(30ms);
    ::kill(::getpid(), SIGWINCH);
    std::this_thread::sleep_for(30ms);
    send("1");
  });
  EXPECT_EQ(wait.wait(-1, refresh), KeyWait::Got::Bytes);
  user.join();
  // One refresh on entering the wait and one after SIGWINCH; the byte that follows adds none.
  EXPECT_EQ(refreshes, 2);
}

}  // namespace
}  // namespace talmo::console
