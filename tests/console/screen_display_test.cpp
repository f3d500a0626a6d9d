// The terminal as the PC's display: what a terminal shows after each
// refresh, how little is written for a change, and what happens when the
// terminal is small, resized, or gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include "cp437.h"
#include "display.h"
#include "console/pty.h"
#include "support/screen.h"

namespace talmo::console {
namespace {


// A terminal that understands what the display may send: cursor moves,
// clearing the screen, the bell, UTF-8 text, and CR LF; a line feed on the
// bottom row scrolls, the top row into the scrollback. It notes anything
// else, and any character written past the right edge.
class Screen {
 public:
  Screen(int rows, int cols) : rows_(rows), cols_(cols), cells_(static_cast<std::size_t>(rows * cols), " ") {}

  void feed(const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size();) i = take(bytes, i);
  }

  std::string row(int r) const {
    std::string text;
    for (int c = 0; c < cols_; ++c) text += cells_[static_cast<std::size_t>(r * cols_ + c)];
    return text;
  }

  int row_ = 0;
  int col_ = 0;
  int bells = 0;
  std::vector<std::string> faults;
  std::vector<std::string> scrollback;

 private:
  void line_feed() {
    if (row_ < rows_ - 1) {
      ++row_;
      return;
    }
    scrollback.push_back(row(0));
    cells_.erase(cells_.begin(), cells_.begin() + cols_);
    cells_.insert(cells_.end(), static_cast<std::size_t>(cols_), " ");
  }

  std::size_t take(const std::string& bytes, std::size_t i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b == 0x1B) return control(bytes, i);
    if (b == '\a') return ++bells, i + 1;
    if (b == '\r') return col_ = 0, i + 1;
    if (b == '\n') return line_feed(), i + 1;
    if (b < 0x20 || b == 0x7F) return faults.push_back("control byte " + std::to_string(b)), i + 1;
    const std::size_t size = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    if (col_ >= cols_) faults.push_back("written past the right edge on row " + std::to_string(row_));
    else cells_[static_cast<std::size_t>(row_ * cols_ + col_)] = bytes.substr(i, size);
    ++col_;
    return i + size;
  }

  std::size_t control(const std::string& bytes, std::size_t i) {
    const std::size_t final = bytes.find_first_of("HJ", i);
    const std::string params = bytes.substr(i + 2, final - i - 2);
    if (bytes.compare(i, 2, "\x1b[") != 0 || final == std::string::npos) {
      faults.push_back("unknown escape");
      return bytes.size();
    }
    if (bytes[final] == 'J') {
      if (params == "2") cells_.assign(cells_.size(), " ");
      else faults.push_back("unknown erase " + params);
      return final + 1;
    }
    const std::size_t semi = params.find(';');
    row_ = params.empty() ? 0 : std::stoi(params) - 1;
    col_ = semi == std::string::npos ? 0 : std::stoi(params.substr(semi + 1)) - 1;
    if (row_ < 0 || row_ >= rows_ || col_ < 0 || col_ >= cols_) faults.push_back("cursor moved off the screen");
    return final + 1;
  }

  int rows_;
  int cols_;
  std::vector<std::string> cells_;
};

using support::put_text;

// The row as cp437 shows it, over the columns [from, to).
std::string shown(const screen::Pc& pc, int row, int from = 0, int to = screen::COLS) {
  std::string text;
  for (int col = from; col < to; ++col)
    text += cp437_utf8(static_cast<unsigned char>(pc.displayed_cells()[row * screen::COLS + col] & 0xFF));
  return text;
}

// A text as a terminal row of 80 columns shows it.
std::string shown_text(const std::string& text) { return text + std::string(80 - text.size(), ' '); }

class TerminalDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty.ok());
    pc.set_observer(display.get());
  }
  void TearDown() override { pc.set_observer(nullptr); }

  // Refreshes and hands what was written to the screen; returns it.
  std::string refresh(Screen& screen) {
    EXPECT_TRUE(display->refresh(std::nullopt));
    const std::string bytes = pty.output();
    screen.feed(bytes);
    return bytes;
  }

  testing::Pty pty;
  screen::Pc pc;
  std::unique_ptr<Display> display = make_screen_display(pc, pty.terminal, Charset::Utf8);
};

TEST_F(TerminalDisplay, ShowsThePageAndTheCursor) {
  put_text(pc, 0, 0, std::string(33, '*') + "  TALMO/V1.2  " + std::string(33, '*'));
  put_text(pc, 21, 0, "enter NP,NI,ND,NS ");
  put_text(pc, 24, 70, std::string("\x01\x1a\x7f\xb3\xe1 \0\xff", 8) + "AB");
  pc.set_cursor(0, 21, 18);
  Screen screen(25, 80);
  refresh(screen);
  for (int row = 0; row < screen::ROWS; ++row) EXPECT_EQ(screen.row(row), shown(pc, row)) << "row " << row;
  EXPECT_TRUE(screen.row(24).ends_with("☺→⌂│ß  \u00A0AB")) << screen.row(24);
  EXPECT_EQ(std::pair(screen.row_, screen.col_), std::pair(21, 18));
  EXPECT_EQ(screen.faults, std::vector<std::string>{});
}

TEST_F(TerminalDisplay, WritesOnlyWhatChanged) {
  Screen screen(25, 80);
  put_text(pc, 3, 0, "first text");
  refresh(screen);
  EXPECT_EQ(refresh(screen), "") << "nothing changed";

  put_text(pc, 10, 40, "\x82");
  pc.set_cursor(0, 10, 41);
  const std::string bytes = refresh(screen);
  EXPECT_EQ(bytes, "\x1b[11;41Hé") << "one cursor move and the glyph";
  EXPECT_EQ(screen.row(10), shown(pc, 10));
  EXPECT_EQ(std::pair(screen.row_, screen.col_), std::pair(10, 41));

  // A scrolled screen: every row is drawn anew, each once.
  pc.scroll_up();
  refresh(screen);
  for (int row = 0; row < screen::ROWS; ++row) EXPECT_EQ(screen.row(row), shown(pc, row)) << "row " << row;
  EXPECT_EQ(screen.faults, std::vector<std::string>{});
}

// Every code of the character set shows as its glyph; no byte that would
// act as a control reaches the terminal.
TEST_F(TerminalDisplay, SendsNoControlBytes) {
  for (int code = 0; code < 256; ++code) put_text(pc, code / 64, code % 64, std::string(1, static_cast<char>(code)));
  Screen screen(25, 80);
  const std::string bytes = refresh(screen);
  for (int row = 0; row < 4; ++row) EXPECT_EQ(screen.row(row), shown(pc, row)) << "row " << row;
  EXPECT_EQ(screen.faults, std::vector<std::string>{});
  EXPECT_EQ(bytes.find('\a'), std::string::npos);
}

TEST_F(TerminalDisplay, RingsTheTerminalsBell) {
  Screen screen(25, 80);
  refresh(screen);
  pc.teletype_bell(0);
  EXPECT_EQ(refresh(screen), "\a");
  EXPECT_EQ(screen.bells, 1);
}

// The part of the screen that holds the cursor, and nothing past the
// terminal's edges; a resize draws the whole of it anew.
TEST_F(TerminalDisplay, ASmallTerminalShowsTheCursorsPart) {
  for (int row = 0; row < screen::ROWS; ++row) put_text(pc, row, 0, std::string(80, static_cast<char>('A' + row)));
  pc.set_cursor(0, 21, 70);
  pty.resize(15, 60);
  ::raise(SIGWINCH);
  Screen small(15, 60);
  refresh(small);
  EXPECT_EQ(small.faults, std::vector<std::string>{});
  for (int row = 0; row < 15; ++row) EXPECT_EQ(small.row(row), shown(pc, row + 7, 11, 71)) << "row " << row;
  EXPECT_EQ(std::pair(small.row_, small.col_), std::pair(14, 59));

  pty.resize(25, 80);
  ::raise(SIGWINCH);
  Screen full(25, 80);
  const std::string bytes = refresh(full);
  EXPECT_EQ(bytes.rfind("\x1b[H\x1b[2J", 0), 0u) << "the terminal is cleared first";
  for (int row = 0; row < screen::ROWS; ++row) EXPECT_EQ(full.row(row), shown(pc, row)) << "row " << row;
  EXPECT_EQ(full.faults, std::vector<std::string>{});
}

// Each row that scrolls off the top of the model, as it last stood, goes
// into the terminal's scrollback; the screen stays the model's.
TEST_F(TerminalDisplay, RowsScrolledOffGoIntoTheScrollback) {
  for (int row = 0; row < screen::ROWS; ++row) put_text(pc, row, 0, "row " + std::to_string(row));
  Screen screen(25, 80);
  refresh(screen);
  put_text(pc, 0, 0, "row 0 as it left");
  for (int n = 0; n < 3; ++n) {
    pc.scroll_up();
    put_text(pc, 24, 0, "new " + std::to_string(n));
  }
  refresh(screen);
  EXPECT_EQ(screen.scrollback, (std::vector<std::string>{shown_text("row 0 as it left"), shown_text("row 1"),
                                                         shown_text("row 2")}));
  for (int row = 0; row < screen::ROWS; ++row) EXPECT_EQ(screen.row(row), shown(pc, row)) << "row " << row;
  EXPECT_EQ(screen.faults, std::vector<std::string>{});
}

// A terminal taller than the screen keeps the rows scrolled off in view
// above it, and scrolls once they fill the rows it has to spare.
TEST_F(TerminalDisplay, ATallTerminalKeepsTheRowsAboveTheScreen) {
  pty.resize(28, 80);
  ::raise(SIGWINCH);
  for (int row = 0; row < screen::ROWS; ++row) put_text(pc, row, 0, "row " + std::to_string(row));
  Screen screen(28, 80);
  refresh(screen);
  for (int n = 0; n < 5; ++n) pc.scroll_up();
  refresh(screen);
  EXPECT_EQ(screen.scrollback, (std::vector<std::string>{shown_text("row 0"), shown_text("row 1")}));
  for (int row = 0; row < 3; ++row) EXPECT_EQ(screen.row(row), shown_text("row " + std::to_string(row + 2)));
  for (int row = 0; row < screen::ROWS; ++row) EXPECT_EQ(screen.row(row + 3), shown(pc, row)) << "row " << row;
  EXPECT_EQ(screen.faults, std::vector<std::string>{});
}

// A terminal that shows only a part of the screen keeps nothing back.
TEST_F(TerminalDisplay, ASmallTerminalHasNoScrollback) {
  pty.resize(15, 60);
  ::raise(SIGWINCH);
  Screen screen(15, 60);
  refresh(screen);
  put_text(pc, 0, 0, "leaves");
  pc.scroll_up();
  refresh(screen);
  EXPECT_EQ(screen.scrollback, std::vector<std::string>{});
  EXPECT_EQ(screen.faults, std::vector<std::string>{});
}

// Where the locale's character set is not UTF-8, the glyphs are ASCII.
TEST(TerminalDisplayInAscii, ShowsTheNearestAscii) {
  testing::Pty pty;
  ASSERT_TRUE(pty.ok());
  screen::Pc pc;
  auto display = make_screen_display(pc, pty.terminal, Charset::Ascii);
  put_text(pc, 0, 0, "\x82t\x82 \xc9\xcd\xbb \x01\xab\xfe");
  ASSERT_TRUE(display->refresh(std::nullopt));
  Screen screen(25, 80);
  const std::string bytes = pty.output();
  screen.feed(bytes);
  EXPECT_EQ(screen.row(0), shown_text("ete +=+ ??#"));
  EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
}

TEST_F(TerminalDisplay, ClosesWithTheMessageAtTheCursor) {
  put_text(pc, 21, 0, "enter NP,NI,ND,NS ");
  pc.set_cursor(0, 22, 0);
  Screen screen(25, 80);
  EXPECT_TRUE(display->close("Stop - Program terminated.\r\n"));
  screen.feed(pty.output());
  EXPECT_EQ(screen.row(21), shown(pc, 21));
  EXPECT_EQ(screen.row(22).rfind("Stop - Program terminated.  ", 0), 0u);
  EXPECT_EQ(std::pair(screen.row_, screen.col_), std::pair(23, 0));
}

TEST_F(TerminalDisplay, AGoneTerminalFailsTheDisplay) {
  Screen screen(25, 80);
  refresh(screen);
  pty.hang_up();
  put_text(pc, 0, 0, "more");
  EXPECT_FALSE(display->refresh(std::nullopt));
  EXPECT_TRUE(display->failed());
  EXPECT_EQ(display->error(), EIO);
  EXPECT_FALSE(display->close("Stop - Program terminated.\r\n"));
}

}  // namespace
}  // namespace talmo::console
