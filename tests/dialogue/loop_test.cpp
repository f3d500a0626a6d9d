// The main loop's fixed texts, the start-up screen they make, and LENTRM.
#include <gtest/gtest.h>

#include <string>

#include "dialogue/loop.h"
#include "screen/cells.h"
#include "screen/writer.h"

namespace talmo::dialogue {
namespace {

using screen::testing::padded;
using screen::testing::row_text;

// A text, the number of its characters that LENTRM may look at, and the length it should report.
struct LentrmCase {
  std::string text;
  std::int16_t n;
  std::int16_t length;
};

// Blanks inside the text survive: "1 2" keeps length 3. A text of blanks alone gives 0, and one
// whose 80th character is not blank gives 80.
TEST(Lentrm, TrimsTrailingBlanksAndNulsOnly) {
  const LentrmCase cases[] = {
      {"12" + std::string(78, ' '), 80, 2},
      {std::string(80, ' '), 80, 0},
      {std::string("12\0", 3) + std::string(77, ' '), 80, 2},
      {"1 2" + std::string(77, ' '), 80, 3},
      {"\t" + std::string(79, ' '), 80, 1},
      {std::string(79, ' ') + "x", 80, 80},
      {"12", 0, 0},
      {"12345", 3, 3},
  };
  for (const LentrmCase& c : cases) EXPECT_EQ(LENTRM(c.text.data(), c.n), c.length) << '"' << c.text << '"';
}

TEST(FixedTexts, HaveTheirLengthsAndMarkers) {
  // Lengths without the marker; the check below adds 1 for it.
  const std::size_t lengths[22] = {80, 79, 80, 31, 0, 80, 67, 0, 80, 69, 0,
                                   41, 35, 49, 50, 42, 26, 21, 36, 43, 0, 18};
  for (int n = 0; n < 22; ++n) {
    const std::string_view text = TEXTS[n];
    EXPECT_EQ(text.size(), lengths[n] + 1) << "text " << n + 1;
    EXPECT_EQ(text.back(), n == 21 ? '_' : '<') << "text " << n + 1;
    EXPECT_EQ(text.find_first_of("_<"), text.size() - 1) << "text " << n + 1;
  }
  EXPECT_EQ(TEXTS[2].front(), ' ');
  EXPECT_EQ(TEXTS[3].front(), ' ');
}

// A console with nothing to read.
class EmptyConsole final : public console::Console {
 public:
  // Reports the end of input at once and leaves the buffer untouched, so run sees no request.
  console::ReadStatus read_line(char (&)[console::LINE_LENGTH]) override {
    ++reads;
    return console::ReadStatus::End;
  }
  // Keeps the closing text for the test, and its 0 becomes the result of run.
  int stop(std::string_view text) override {
    closing = text;
    return 0;
  }
  int abandon() override { return 1; }
  int reads = 0;
  std::string closing;
};

TEST(StartUp, ShowsTheBannerIntroductionHelpAndPromptOnACleanScreen) {
  screen::Pc pc;
  // run is given only the console, so the screen has to be attached before the call for its output
  // to land in pc.
  screen::attach(pc);
  pc.set_cursor(0, 17, 40);
  EmptyConsole console;
  EXPECT_EQ(run(console), 0);
  EXPECT_EQ(console.reads, 1);
  EXPECT_EQ(console.closing, "Stop - Program terminated.\r\n");

  // Texts of 80 characters fill their row and leave no empty row behind:
  // text n stands on row n - 1.
  for (int n = 0; n < 22; ++n) {
    // The marker is cut off before comparing, since it steers the writer and is not shown. Rows
    // are compared at full width, so stray characters after a text would fail.
    const std::string_view text = TEXTS[n];
    EXPECT_EQ(row_text(pc, 0xB800, n), padded(std::string(text.substr(0, text.size() - 1))))
        << "text " << n + 1;
  }
  // The row below the prompt stays empty: the last text ends in the other marker and starts no new
  // line.
  EXPECT_EQ(row_text(pc, 0xB800, 22), padded(""));
  std::uint8_t row = 0, col = 0;
  // read_cursor fills row and col; the 18 characters of text 22 leave the cursor at column 18 of
  // row 21.
  pc.read_cursor(0, row, col);
  EXPECT_EQ(row, 21);
  EXPECT_EQ(col, 18);
}

}  // namespace
}  // namespace talmo::dialogue
