// The screen as a plain-text record when standard output is not a terminal.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "display.h"
#include "screen/writer.h"

namespace talmo::console {
namespace {

constexpr std::string_view CLOSING = "Stop - Program terminated.\r\n";

// Live or not, the record is the same; live, more of it is out sooner.
class TranscriptTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    fd_ = ::memfd_create("transcript", 0);
    display_ = make_transcript_display(pc_, fd_, GetParam());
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

TEST_P(TranscriptTest, EndsWithTheRowsDownToTheCursorAndTheClosingMessage) {
  screen::TXTOUT("first   <");
  screen::TXTOUT("<");
  screen::TXTOUT("enter  _");
  ASSERT_TRUE(display_->close(CLOSING));
  EXPECT_EQ(written(), "first\n\nenter  Stop - Program terminated.\r\n");
}

TEST_P(TranscriptTest, WritesEachRowAsItScrollsOffTheTop) {
  std::string expected;
  for (int n = 0; n < 30; ++n) {
    const std::string text = "line " + std::to_string(n);
    screen::TXTOUT(text + "<");
    expected += text + "\n";
  }
  ASSERT_TRUE(display_->refresh(std::nullopt));
  EXPECT_EQ(written(), GetParam() ? expected : expected.substr(0, expected.find("line 6\n")));
  ASSERT_TRUE(display_->close(CLOSING));
  EXPECT_EQ(written(), expected + std::string(CLOSING));
}

TEST_P(TranscriptTest, RefreshesInTheMiddleOfARowLeaveTheRecordAsItIs) {
  screen::TXTOUT("enter  _");
  ASSERT_TRUE(display_->refresh(std::nullopt));
  EXPECT_EQ(written(), GetParam() ? "enter" : "");
  screen::TXTOUT("x<");
  screen::TXTOUT("ab  _");
  ASSERT_TRUE(display_->refresh(std::nullopt));
  screen::TXTOUT("<");
  for (int n = 0; n < 24; ++n) screen::TXTOUT("<");
  ASSERT_TRUE(display_->refresh(std::nullopt));
  screen::TXTOUT("y   _");
  ASSERT_TRUE(display_->refresh(std::nullopt));
  ASSERT_TRUE(display_->close(CLOSING));
  EXPECT_EQ(written(), "enter  x\nab\n" + std::string(24, '\n') + "y   " + std::string(CLOSING));
}

TEST_P(TranscriptTest, ShowsCellsInCodePage437) {
  screen::TXTOUT(std::string_view("\x82\x00\xdb\x01 \x00<", 7));
  ASSERT_TRUE(display_->close(""));
  EXPECT_EQ(written(), "\xc3\xa9 \xe2\x96\x88\xe2\x98\xba\n");
}

INSTANTIATE_TEST_SUITE_P(Modes, TranscriptTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Live" : "AsRowsScrollOff"; });

TEST(TranscriptFailure, AFullDiskFailsTheWriteAndStopsFurtherOutput) {
  screen::Pc pc;
  const int fd = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(fd, 0);
  auto display = make_transcript_display(pc, fd, true);
  EXPECT_FALSE(display->close(CLOSING));
  EXPECT_TRUE(display->failed());
  EXPECT_EQ(display->error(), ENOSPC);
  EXPECT_FALSE(display->refresh(std::nullopt));
  ::close(fd);
}

}  // namespace
}  // namespace talmo::console
