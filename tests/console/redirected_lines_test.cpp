// Lines read from a pipe or a file: the first 80 characters, the line end,
// the carriage return, 1Ah at the end of a line and at the end of the input.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "display.h"
#include "line_source.h"
#include "support/files.h"
#include "support/screen.h"

namespace talmo::console {
namespace {

using support::file_holding;
using support::write_all;

// Runs byte strings through the line source that make_redirected_lines builds on a descriptor and
// checks the lines, status and refreshes that come back. The rule table goes through lines_of,
// which puts the bytes in a file and turns each result into text, so a case is just an input and
// the expected list. The separate tests cover what a plain file can't show: when the display is
// refreshed, pipes that deliver late or in pieces, and descriptors that fail to read. The display
// here draws nothing and only counts refreshes, which stand for the moments before a wait.
class CountingDisplay final : public Display {
 public:
  void row_scrolled_off(const std::uint16_t*) override {}
  void bell() override {}
  bool refresh(const std::optional<TypedEcho>&) override { return ++refreshes, true; }
  bool close(std::string_view) override { return true; }
  bool failed() const override { return false; }
  int refreshes = 0;
};

// What the dialogue receives, line by line: the first 80 characters with
// trailing blanks removed, "<end>" for a line that ends the input by its 1Ah,
// then "<eof>" when the input is over.
std::vector<std::string> lines_of(const std::string& bytes) {
  CountingDisplay display;
  const int fd = file_holding(bytes);
  auto source = make_redirected_lines(display, fd);
  std::vector<std::string> got;
  TypedLine line;
  // The bound turns a source that never reports its end into a failed comparison instead of a
  // hang: the list then lacks its final "<eof>".
  for (int guard = 0; guard < 100; ++guard) {
    // Any status but Line stops the loop, so an error would also read as "<eof>" here; errors have
    // a test of their own below.
    if (source->next(line) != SourceStatus::Line) {
      got.push_back("<eof>");
      break;
    }
    // A mark doesn't stop the loop. The source goes on to the lines behind it, and leaving off at
    // the mark is up to its caller: "5 3 0 2\x1a\n4 5 0 0\n" gives "<end>" and then "4 5 0 0".
    if (line.marks_end()) {
      got.push_back("<end>");
      continue;
    }
    // The array isn't initialised, so the comparison relies on copy_to filling all 80 characters,
    // also for a short line.
    char LINE[80];
    line.copy_to(LINE);
    got.push_back(support::trimmed(std::string(LINE, 80)));
  }
  ::close(fd);
  return got;
}

struct Case {
  const char* what;
  // A std::string and not a C string, since some inputs hold NUL bytes and need their length
  // given.
  std::string input;
  std::vector<std::string> lines;
};

class RedirectedLineRules : public ::testing::TestWithParam<Case> {};

TEST_P(RedirectedLineRules, GiveTheDialogueItsLines) {
  EXPECT_EQ(lines_of(GetParam().input), GetParam().lines) << GetParam().what;
}

// The 80 characters to keep differ from the five to lose, so a cut at the wrong column shows up in
// the result.
const std::string digits85 = std::string(80, '7') + "12345";

// Literals such as "5\x1a" "3\n" are split because a hex escape takes in every hex digit that
// follows it. The line feed decides what a final 1Ah means: "\x1a\n" is a line that ends the
// input, while a bare 1Ah after the last line end gives no line at all. In the 100-character case
// the 1Ah is character 100, past the 80 that are kept, and still counts.
INSTANTIATE_TEST_SUITE_P(
    Rules, RedirectedLineRules,
    ::testing::Values(
        Case{"no input", "", {"<eof>"}},
        Case{"one line", "5 3 0 2\n", {"5 3 0 2", "<eof>"}},
        Case{"last line without line end", "5 3 0 2\n4 5 0 0", {"5 3 0 2", "4 5 0 0", "<eof>"}},
        Case{"empty line", "\n", {"", "<eof>"}},
        Case{"carriage return and line feed", "5 3\r\n1\r\n", {"5 3", "1", "<eof>"}},
        Case{"bytes after a lone carriage return are dropped", "5 3\rxyz\n1\n", {"5 3", "1", "<eof>"}},
        Case{"a lone carriage return at the end still ends a line", "5 3\r", {"5 3", "<eof>"}},
        Case{"85 characters: the last five are lost", digits85 + "\n9\n",
             {std::string(80, '7'), "9", "<eof>"}},
        Case{"tab and control characters are kept", "\t\x01x\n", {"\t\x01x", "<eof>"}},
        Case{"1Ah at the end of a line ends the input", "5 3 0 2\x1a\n4 5 0 0\n",
             {"<end>", "4 5 0 0", "<eof>"}},
        Case{"1Ah alone on a line", "\x1a\n", {"<end>", "<eof>"}},
        Case{"1Ah inside a line is a character", "5\x1a" "3\n", {"5\x1a" "3", "<eof>"}},
        Case{"1Ah ends a 100-character line", std::string(99, '1') + "\x1a\n",
             {"<end>", "<eof>"}},
        Case{"1Ah before a carriage return", "5\x1a\r\n", {"<end>", "<eof>"}},
        Case{"trailing 1Ah and NUL at the end of the input are dropped",
             std::string("5 3 0 2\x1a\0\x1a", 10), {"5 3 0 2", "<eof>"}},
        Case{"trailing 1Ah after the last line end", "5 3 0 2\n\x1a", {"5 3 0 2", "<eof>"}},
        Case{"1Ah before a lone carriage return is kept", "5\x1a\rx", {"<end>", "<eof>"}},
        Case{"NUL bytes inside a line are kept", std::string("5\0" "3\n", 4),
             {std::string("5\0" "3", 3), "<eof>"}},
        Case{"a byte-order mark at the start is skipped", "\xEF\xBB\xBF" "5 3 0 2\n", {"5 3 0 2", "<eof>"}},
        Case{"a byte-order mark alone is no line", "\xEF\xBB\xBF", {"<eof>"}},
        Case{"a byte-order mark before an empty line", "\xEF\xBB\xBF\n", {"", "<eof>"}},
        Case{"a byte-order mark after the start is kept", "1\n\xEF\xBB\xBF" "2\n",
             {"1", "\xEF\xBB\xBF" "2", "<eof>"}},
        Case{"the start of a mark is kept", "\xEF\xBB" "5\n", {"\xEF\xBB" "5", "<eof>"}},
        Case{"the start of a mark at the end of the input", "\xEF", {"\xEF", "<eof>"}}));

TEST(RedirectedLines, RefreshesTheDisplayOnlyBeforeItWaits) {
  CountingDisplay display;
  const int fd = file_holding("1\n2\n3\n");
  auto source = make_redirected_lines(display, fd);
  TypedLine line;
  for (int i = 0; i < 3; ++i) ASSERT_EQ(source->next(line), SourceStatus::Line);
  // All six bytes are there at the first read, so one refresh serves three lines. The fourth call
  // has to read again to find the end, which makes the second refresh.
  EXPECT_EQ(display.refreshes, 1);
  EXPECT_EQ(source->next(line), SourceStatus::End);
  EXPECT_EQ(display.refreshes, 2);
  ::close(fd);
}

TEST(RedirectedLines, WaitsForLinesOnAPipeLeftNonBlocking) {
  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  ::fcntl(p[0], F_SETFL, O_NONBLOCK);
  // The delay lets the first read find the pipe empty but still open, which a non-blocking
  // descriptor reports as an error; the source must wait then, not give up. Closing the write end
  // is what later yields End.
  std::thread writer([fd = p[1]] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(write_all(fd, "5 3 0 2\n"));
    ::close(fd);
  });
  CountingDisplay display;
  auto source = make_redirected_lines(display, p[0]);
  TypedLine line;
  // From the thread's start to its join the checks are EXPECT, not ASSERT: an early return would
  // destroy a joinable thread and end the whole program.
  EXPECT_EQ(source->next(line), SourceStatus::Line);
  EXPECT_EQ(line.length(), 7u);
  EXPECT_EQ(source->next(line), SourceStatus::End);
  writer.join();
  ::close(p[0]);
}

// The mark is found however the reads cut the input.
TEST(RedirectedLines, SkipsAByteOrderMarkSplitAcrossReads) {
  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  std::thread writer([fd = p[1]] {
    // The pauses make it likely that each part arrives in a read of its own, so the source must
    // hold back a first byte EF until it knows what follows.
    for (const std::string_view part : {"\xEF", "\xBB", "\xBF" "5 3\n"}) {
      EXPECT_TRUE(write_all(fd, part));
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::close(fd);
  });
  CountingDisplay display;
  auto source = make_redirected_lines(display, p[0]);
  TypedLine line;
  EXPECT_EQ(source->next(line), SourceStatus::Line);
  char LINE[80];
  line.copy_to(LINE);
  // Cut by length() and not trimmed, so mark bytes left in the line or counted in its length would
  // show.
  EXPECT_EQ(std::string(LINE, line.length()), "5 3");
  writer.join();
  ::close(p[0]);
}

TEST(RedirectedLines, AnUnreadableInputIsAnErrorThatSaysWhy) {
  const int directory = ::open("/", O_RDONLY | O_CLOEXEC);
  // Opening a directory for reading succeeds and only the read fails, with EISDIR; -1 fails with
  // EBADF. Both reach the caller as Error, with the errno value kept in error().
  for (const auto& [fd, why] : {std::pair(-1, EBADF), std::pair(directory, EISDIR)}) {
    CountingDisplay display;
    auto source = make_redirected_lines(display, fd);
    TypedLine line;
    EXPECT_EQ(source->next(line), SourceStatus::Error) << "fd " << fd;
    EXPECT_EQ(source->error(), why) << "fd " << fd;
  }
  ::close(directory);
}

}  // namespace
}  // namespace talmo::console
