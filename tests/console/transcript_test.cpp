// The screen as a plain-text record when standard output is not a terminal
// that draws the screen.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "screen/writer.h"
#include "support/files.h"
#include "support/screen.h"
#include "support/texts.h"
#include "transcript.h"

namespace talmo::console {
namespace {

using support::file_contents;

// Writes text to the model screen and compares the bytes that Transcript puts into a file with the
// record expected. Rows reach the record in three ways: when they scroll off the top, at a
// refresh, and at close, which adds the closing message; the tests mix these to show that nothing
// is written twice or lost. In the texts given to TXTOUT, "<" goes to the next row and a final "_"
// leaves the cursor behind the text. Blanks at the end of a row are held back until something
// follows them.
const std::string& CLOSING = support::STOP;

// With a line being typed at the cursor or not, the record is written up to
// the cursor before each wait.
class TranscriptTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    fd_ = ::memfd_create("transcript", 0);
    display_ = std::make_unique<Transcript>(pc_, fd_, Charset::Utf8);
    // Attached before CLRSCR, so that the record observes the screen from its first change on.
    pc_.set_observer(display_.get());
    screen_.CLRSCR();
  }
  void TearDown() override {
    // display_ is declared after pc_ and so destroyed before it; detaching first keeps pc_ from
    // pointing to a dead observer.
    pc_.set_observer(nullptr);
    ::close(fd_);
  }

  std::string written() const { return file_contents(fd_); }

  bool refresh() {
    std::uint8_t row = 0, col = 0;
    pc_.read_cursor(0, row, col);
    // Cells are numbered row by row, 80 to a row: row 2, column 5 is cell 165. Three equal
    // positions stand for a typed line that is still empty, so both modes must give the same
    // record.
    const int at = row * screen::COLS + col;
    return display_->refresh(GetParam() ? std::optional<TypedEcho>({at, at, at}) : std::nullopt);
  }

  screen::Pc pc_;
  screen::Writer screen_{pc_};
  int fd_ = -1;
  std::unique_ptr<Transcript> display_;
};

TEST_P(TranscriptTest, EndsWithTheRowsDownToTheCursorAndTheClosingMessage) {
  screen_.TXTOUT("first   <");
  screen_.TXTOUT("<");
  screen_.TXTOUT("enter  _");
  ASSERT_TRUE(display_->close(CLOSING));
  // The blanks after "first" go because the row ends there; the two after "enter" stay because the
  // message follows at the cursor, column 7.
  EXPECT_EQ(written(), "first\n\nenter  Stop - Program terminated.\r\n");
}

TEST_P(TranscriptTest, WritesEachRowAsItScrollsOffTheTop) {
  std::string expected;
  for (int n = 0; n < 30; ++n) {
    const std::string text = "line " + std::to_string(n);
    screen_.TXTOUT(text + "<");
    expected += text + "\n";
  }
  // Of the 30 lines, 0 to 5 have scrolled off by now and 6 to 29 stand on rows 0 to 23. The
  // refresh must add just those 24 rows, and close just the message.
  ASSERT_TRUE(refresh());
  EXPECT_EQ(written(), expected);
  ASSERT_TRUE(display_->close(CLOSING));
  EXPECT_EQ(written(), expected + std::string(CLOSING));
}

TEST_P(TranscriptTest, RefreshesInTheMiddleOfARowLeaveTheRecordAsItIs) {
  screen_.TXTOUT("enter  _");
  ASSERT_TRUE(refresh());
  EXPECT_EQ(written(), "enter");
  screen_.TXTOUT("x<");
  screen_.TXTOUT("ab  _");
  ASSERT_TRUE(refresh());
  screen_.TXTOUT("<");
  // From row 2, 22 of these reach the bottom row and the last two scroll "enter  x" and "ab" off
  // the top. Both are in the record already, so only the line end of "ab" may still be added.
  for (int n = 0; n < 24; ++n) screen_.TXTOUT("<");
  ASSERT_TRUE(refresh());
  screen_.TXTOUT("y   _");
  ASSERT_TRUE(refresh());
  ASSERT_TRUE(display_->close(CLOSING));
  EXPECT_EQ(written(), "enter  x\nab\n" + std::string(24, '\n') + "y   " + std::string(CLOSING));
}

TEST_P(TranscriptTest, ShowsCellsInCodePage437) {
  // The length is given because of the NULs. The first shows as a blank between two glyphs; the
  // last falls away with the blank before it.
  screen_.TXTOUT(std::string_view("\x82\x00\xdb\x01 \x00<", 7));
  ASSERT_TRUE(display_->close(""));
  EXPECT_EQ(written(), "\xc3\xa9 \xe2\x96\x88\xe2\x98\xba\n");
}

INSTANTIATE_TEST_SUITE_P(Modes, TranscriptTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Typing" : "NotTyping"; });

// The line being typed may still change: it is written once it is done,
// as it then stands.
TEST(TranscriptOfTyping, WritesUpToTheTypedLineUntilItIsDone) {
  screen::Pc pc;
  const int fd = ::memfd_create("transcript", 0);
  Transcript record(pc, fd, Charset::Utf8);
  pc.set_observer(&record);
  screen::Writer screen(pc);
  screen.CLRSCR();
  screen.TXTOUT("enter  _");
  const auto written = [fd] { return file_contents(fd); };
  const TypedEcho echo{7, 7, 7};
  ASSERT_TRUE(record.refresh(echo));
  EXPECT_EQ(written(), "enter");
  EXPECT_EQ(record.held_blanks(), 2u);
  // Five characters written and two blanks held make up the seven cells before the typed line,
  // which starts at cell 7.
  EXPECT_EQ(record.column(), 5);
  screen.TXTOUT("12x_");  // typed, the cursor behind it
  ASSERT_TRUE(record.refresh(TypedEcho{7, 10, 10}));
  EXPECT_EQ(written(), "enter");
  support::put_text(pc, 0, 9, " ");  // taken back, then Enter
  pc.set_cursor(0, 1, 0);
  // Without an echo the line counts as done. Its cells are read as they are now, so the x that was
  // shown for a while never gets into the record.
  ASSERT_TRUE(record.refresh(std::nullopt));
  EXPECT_EQ(written(), "enter  12\n");
  pc.set_observer(nullptr);
  ::close(fd);
}

TEST(TranscriptOfTyping, ShowsGlyphsInTheTerminalsCharacterSet) {
  screen::Pc pc;
  const int fd = ::memfd_create("transcript", 0);
  Transcript record(pc, fd, Charset::Ascii);
  // No observer is needed here: nothing scrolls off, and close finds the row still on the screen.
  screen::Writer(pc).TXTOUT("\x82\xdb<");
  ASSERT_TRUE(record.close(""));
  EXPECT_EQ(file_contents(fd), "e#\n");
  ::close(fd);
}

TEST(TranscriptFailure, AFullDiskFailsTheWriteAndStopsFurtherOutput) {
  screen::Pc pc;
  // This device can be opened, but every write to it fails with ENOSPC, so the error first appears
  // when the message is written. The refresh after it must fail too.
  const int fd = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(fd, 0);
  Transcript display(pc, fd, Charset::Utf8);
  EXPECT_FALSE(display.close(CLOSING));
  EXPECT_TRUE(display.failed());
  EXPECT_EQ(display.error(), ENOSPC);
  EXPECT_FALSE(display.refresh(std::nullopt));
  ::close(fd);
}

}  // namespace
}  // namespace talmo::console
