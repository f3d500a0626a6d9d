// The screen as a plain-text record when standard output is not a terminal.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "console/parts.h"
#include "screen/writer.h"

namespace talmo::console {
namespace {

constexpr std::string_view CLOSING = "Stop - Program terminated.\r\n";

class TranscriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fd_ = ::memfd_create("transcript", 0);
    display_ = make_transcript_display(pc_, fd_);
    pc_.set_observer(display_.get());
    screen::attach(pc_);
    screen::CLRSCR();
  }
  void TearDown() override {
    pc_.set_observer(nullptr);
    ::close(fd_);
  }

  std::string written() {
    std::string bytes(static_cast<std::size_t>(::lseek(fd_, 0, SEEK_END)), '\0');
    ::pread(fd_, bytes.data(), bytes.size(), 0);
    return bytes;
  }

  screen::Pc pc_;
  int fd_ = -1;
  std::unique_ptr<Display> display_;
};

TEST_F(TranscriptTest, EndsWithTheRowsDownToTheCursorAndTheClosingMessage) {
  screen::TXTOUT("first   <");
  screen::TXTOUT("<");
  screen::TXTOUT("enter  _");
  ASSERT_TRUE(display_->close(CLOSING));
  EXPECT_EQ(written(), "first\n\nenter  Stop - Program terminated.\r\n");
}

TEST_F(TranscriptTest, WritesEachRowAsItScrollsOffTheTop) {
  std::string expected;
  for (int n = 0; n < 30; ++n) {
    const std::string text = "line " + std::to_string(n);
    screen::TXTOUT(text + "<");
    expected += text + "\n";
  }
  ASSERT_TRUE(display_->refresh());
  EXPECT_EQ(written(), expected.substr(0, expected.find("line 6\n")));
  ASSERT_TRUE(display_->close(CLOSING));
  EXPECT_EQ(written(), expected + std::string(CLOSING));
}

TEST_F(TranscriptTest, ShowsCellsInCodePage437) {
  screen::TXTOUT(std::string_view("\x82\x00\xdb\x01 \x00<", 7));
  ASSERT_TRUE(display_->close(""));
  EXPECT_EQ(written(), "\xc3\xa9 \xe2\x96\x88\xe2\x98\xba\n");
}

TEST(TranscriptFailure, AFullDiskFailsTheWriteAndStopsFurtherOutput) {
  screen::Pc pc;
  const int fd = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(fd, 0);
  auto display = make_transcript_display(pc, fd);
  EXPECT_FALSE(display->close(CLOSING));
  EXPECT_TRUE(display->failed());
  EXPECT_EQ(display->error(), ENOSPC);
  EXPECT_FALSE(display->refresh());
  ::close(fd);
}

}  // namespace
}  // namespace talmo::console
