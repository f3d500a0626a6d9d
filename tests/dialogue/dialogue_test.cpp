// The dialogue's fixed texts, the start-up screen they make, and LENTRM.
#include "dialogue/dialogue.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "screen/pc.h"
#include "screen/writer.h"
#include "support/screen.h"

namespace talmo::dialogue {
namespace {

// One call of LENTRM: the text, the count n passed beside it, and the length expected back. n need
// not be the text's own size.
struct LentrmCase {
  std::string text;
  std::int16_t n;
  std::int16_t length;
};

// Only the first n characters count: "12345" with n = 3 gives 3, and n = 0 gives 0 for a text that
// is not blank. A NUL among the trailing blanks is dropped with them, but a tab counts as text, so
// a tab before 79 blanks gives 1.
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
  // LENTRM gets a bare pointer and n, so a text must hold at least n characters; that is why the
  // short ones are padded to 80.
  for (const LentrmCase& c : cases) EXPECT_EQ(LENTRM(c.text.data(), c.n), c.length) << '"' << c.text << '"';
}

TEST(FixedTexts, HaveTheirLengthsAndMarkers) {
  // The lengths leave out the closing marker, so an empty line counts 0 and a full row 80.
  const std::size_t lengths[22] = {80, 79, 80, 31, 0, 80, 67, 0, 80, 69, 0,
                                   41, 35, 49, 50, 42, 26, 21, 36, 43, 0, 18};
  for (int n = 0; n < 22; ++n) {
    const std::string_view text = TEXTS[n];
    EXPECT_EQ(text.size(), lengths[n] + 1) << "text " << n + 1;
    EXPECT_EQ(text.back(), n == 21 ? '_' : '<') << "text " << n + 1;
    // The first marker found has to be the last character, so neither marker may occur inside a
    // text.
    EXPECT_EQ(text.find_first_of("_<"), text.size() - 1) << "text " << n + 1;
  }
  EXPECT_EQ(TEXTS[2].front(), ' ');
  EXPECT_EQ(TEXTS[3].front(), ' ');
}

// A console with nothing to read.
class EmptyConsole final : public console::Console {
 public:
  // End on the first call makes run finish after a single prompt; the count proves that it did not
  // ask again.
  console::ReadStatus read_line(char (&)[console::LINE_LENGTH]) override {
    ++reads;
    return console::ReadStatus::End;
  }
  // Returns 0 where abandon returns 1, so the status that run passes back tells which way it
  // ended.
  int stop(std::string_view text) override {
    closing = text;
    return 0;
  }
  int abandon() override { return 1; }
  int reads = 0;
  std::string closing;
};

// The first screen, row by row, without trailing blanks; the cursor stands
// after the prompt's blank.
const char* const FIRST_SCREEN = R"(*********************************  TALMO/V1.2  *********************************
TALMO: least-squares weights to smooth, interpolate, differentiate or integrate
 Its weights come from the Lagrange basis and the discrete Gram polynomials, and
 work for two to twenty points.

This program determines coefficients which can be used to smoothen, interpolate,
extrapolate, or differentiate using a set of equally-spaced points.

One  important use of these coefficients is data reduction - you can use them to
integrate or differntiate, extrapolate, and smoothen all in one step.

NP number of equally-spaced points (2-20)
NI point where you want to evaluate
   (interpolations will be inside the range 1-NP)
   (extrapolations will be outside the range 1-NP)
ND order of differentiation or integration
   (ND=-1 for integration)
   (ND=0 for neither)
   (ND=1,2,3... for differentiation)
NS degree of smoothening desired (0,1,2...)

enter NP,NI,ND,NS



)";

TEST(StartUp, ShowsTheBannerIntroductionHelpAndPromptOnACleanScreen) {
  screen::Pc pc;
  screen::Writer screen(pc);
  // Starts the cursor away from the corner, so the rows match only if run itself goes to the top.
  pc.set_cursor(0, 17, 40);
  EmptyConsole console;
  EXPECT_EQ(run(console, screen), 0);
  EXPECT_EQ(console.reads, 1);
  EXPECT_EQ(console.closing, "Stop - Program terminated.\r\n");

  // Texts of 80 characters fill their row and leave no empty row behind.
  std::istringstream expected(FIRST_SCREEN);
  std::string row;
  for (int r = 0; r < screen::ROWS; ++r) {
    std::getline(expected, row);
    EXPECT_EQ(support::trimmed(support::row_text(pc, r)), row) << "row " << r;
  }
  // Trimming hides the prompt's last blank; the column shows it, 17 visible characters and one
  // blank making 18.
  EXPECT_EQ(support::cursor(pc), std::make_pair(21, 18));
}

}  // namespace
}  // namespace talmo::dialogue
