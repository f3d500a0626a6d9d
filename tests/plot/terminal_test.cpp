/*
 * Checks the pictures drawn as text, in Braille and in plain ASCII, against stored files and
 * against rules that hold at several sizes. The pictures are built through make_picture with a
 * fixed title, then drawn by terminal_text for a given width, height, cell kind and colour choice;
 * the tests look at the whole text or at its lines. When an environment variable is set, the
 * stored files are rewritten before they are compared.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "plot/plot.h"
#include "plot/weights.h"
#include "text_chart.h"

namespace talmo::plot {
namespace {

using testing::Ask;

Picture picture_of(const char* title, const Ask& ask, const std::vector<Comparison>& compared = {},
                   std::optional<exact::Interval> interval = {}) {
  exact::Request request = testing::request_of(ask);
  // make_picture takes the interval from the request, so it must be set before the call.
  request.interval = interval;
  exact::Tables tables;
  const Made made = make_picture(request, compared, tables);
  EXPECT_TRUE(made.picture) << made.error;
  // The expectation above records the error without stopping, so the absent picture must not be
  // dereferenced.
  if (!made.picture) return Picture{};
  Picture picture = *made.picture;
  picture.title = title;
  return picture;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // A final newline adds no empty line, so the count is the number of rows taken on the screen.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string expected_path(const std::string& name) {
  return std::string(TALMO_SOURCE_DIR) + "/tests/plot/expected/" + name;
}

// The stored picture; with TALMO_UPDATE_EXPECTED set, the picture drawn now is stored instead.
void expect_stored(const std::string& name, const std::string& drawn) {
  // The stream is a temporary and closes with this statement, so the read below sees the new file;
  // with the variable set the comparison then passes unless the write failed.
  if (std::getenv("TALMO_UPDATE_EXPECTED") != nullptr) std::ofstream(expected_path(name), std::ios::binary) << drawn;
  std::ifstream in(expected_path(name), std::ios::binary);
  ASSERT_TRUE(in) << expected_path(name);
  const std::string stored{std::istreambuf_iterator<char>(in), {}};
  EXPECT_EQ(drawn, stored) << name << " as drawn now:\n" << drawn;
}

// A first derivative alone, and three smoothing windows of one degree.
TEST(TerminalText, AsStoredAtEightyByTwentyFour) {
  const Picture derivative = picture_of("NP 7, NI 4, ND 1, NS 4 (degree 2)", {7, "4", 1, 2});
  const Picture smoothers = picture_of("NP 11, NI 6, ND 0, NS 8 (degree 2)", {11, "6", 0, 2}, {{21, 2}, {31, 2}});
  expect_stored("derivative.braille.txt", terminal_text(derivative, {80, 24, true, false}));
  expect_stored("derivative.ascii.txt", terminal_text(derivative, {80, 24, false, false}));
  expect_stored("smoothers.braille.txt", terminal_text(smoothers, {80, 24, true, false}));
  expect_stored("smoothers.ascii.txt", terminal_text(smoothers, {80, 24, false, false}));
}

TEST(TerminalText, FitsTheTerminalLeavingALineForThePrompt) {
  const Picture pictures[] = {
      picture_of("NP 5, NI 3, ND 0, NS 2 (degree 2)", {5, "3", 0, 2}),
      picture_of("NP 1001, NI 501, ND 0, NS 990 (degree 10)", {1001, "501", 0, 10}),
      picture_of("NP 11, NI 6, ND 0, NS 8 (degree 2)", {11, "6", 0, 2}, {{21, 2}, {31, 2}, {51, 2}}),
      picture_of("NP 9, mean from 1 to 9, NS 5 (degree 3), spacing 0.001", {9, "1", 0, 3, "0.001"}, {{17, 3}},
                 exact::Interval{1, 9, true}),
      picture_of("NP 20, NI 30, ND 0, NS 0 (degree 19)", {20, "30", 0, 19}),  // far outside: a response in the thousands
  };
  struct Size {
    int columns, rows;
  } const sizes[] = {{60, 20}, {72, 22}, {80, 24}, {132, 43}, {250, 70}};
  for (const Picture& picture : pictures) {
    for (const Size size : sizes) {
      for (const bool braille : {true, false}) {
        const std::vector<std::string> lines =
            lines_of(terminal_text(picture, {size.columns, size.rows, braille, false}));
        const std::string where = std::to_string(size.columns) + " x " + std::to_string(size.rows) +
                                  (braille ? " braille, " : " ASCII, ") + "NP " +
                                  std::to_string(picture.windows.front().request.np);
        // At 24 rows the text takes 21 to 23 lines: one is kept for the prompt, and at most two
        // more may stay unused.
        EXPECT_LE(static_cast<int>(lines.size()), size.rows - 1) << where;
        EXPECT_GE(static_cast<int>(lines.size()), size.rows - 3) << where << ": the rows are used";
        // Width is counted in columns, not bytes: a Braille character takes three bytes in UTF-8
        // but one column.
        for (const std::string& line : lines) EXPECT_LE(text_width(line), size.columns) << where << ": " << line;
        if (!braille) {
          for (const std::string& line : lines) {
            // Control characters fail here too, and so do the bytes of a UTF-8 sequence, whether
            // char is signed (below the blank) or not (above ~).
            for (const char c : line) ASSERT_TRUE(c >= ' ' && c <= '~') << where << ": not ASCII in " << line;
          }
        }
      }
    }
  }
}

TEST(TerminalText, BelowTheLeastSizeDrawsAtTheLeastSize) {
  const Picture picture = picture_of("NP 5, NI 3, ND 0, NS 2 (degree 2)", {5, "3", 0, 2});
  // A terminal of 10 by 5 gets the 60 by 20 picture, though it will not fit.
  EXPECT_EQ(terminal_text(picture, {10, 5, true, false}), terminal_text(picture, {60, 20, true, false}));
}

TEST(TerminalText, ColoursOnlyAddEscapes) {
  const Picture picture = picture_of("NP 11, NI 6, ND 0, NS 8 (degree 2)", {11, "6", 0, 2}, {{21, 2}});
  for (const bool braille : {true, false}) {
    const std::string coloured = terminal_text(picture, {80, 24, braille, true});
    EXPECT_NE(coloured.find("\x1b[34m"), std::string::npos) << "the first window in blue";
    EXPECT_NE(coloured.find("\x1b[31m"), std::string::npos) << "the second in red";
    std::string plain;
    for (std::size_t i = 0; i < coloured.size(); ++i) {
      if (coloured.compare(i, 2, "\x1b[") == 0) {
        // Jumps to the m that ends the escape, and the loop's own step passes it: from \x1b[31m*
        // only the * is kept. This needs each escape to end in m.
        i = coloured.find('m', i);
      } else {
        plain += coloured[i];
      }
    }
    EXPECT_EQ(plain, terminal_text(picture, {80, 24, braille, false}));
  }
}

}  // namespace
}  // namespace talmo::plot
