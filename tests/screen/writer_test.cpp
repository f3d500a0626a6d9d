#include "screen/writer.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "cells.h"

namespace talmo::screen {
namespace {

using Op = Pc::Op;
using testing::all_memory;
using testing::fill_rows;
using testing::padded;
using testing::row_text;

struct Adapter {
  std::uint16_t status;
  std::uint16_t control;
  std::uint8_t on;
  std::uint8_t off;
};
constexpr Adapter COLOUR{0x3DA, 0x3D8, 0x2D, 0x25};
constexpr Adapter MONO{0x3BA, 0x3B8, 0x09, 0x01};

// Where the writer's stores must land and which adapter it must talk to.
struct Target {
  std::uint16_t segment;
  Adapter adapter;
};
constexpr Target PAGE0{0xB800, COLOUR};

// Walks the record of one or more calls and checks the guard around video
// memory: each mask is followed by status reads up to the first with bit 3
// set and then the display-off value; each display-on value is followed at
// once by the unmask; every store lands inside the page while the display is
// dark and interrupts masked; every scroll runs with the display on and
// interrupts unmasked; and it all ends shown and unmasked.
::testing::AssertionResult guarded(const std::vector<Pc::Event>& events, Target target) {
  const Adapter& a = target.adapter;
  bool masked = false;
  bool lit = true;
  bool waiting = false;  // masked, the display not yet off
  bool retrace = false;
  for (std::size_t i = 0; i < events.size(); ++i) {
    const Pc::Event& e = events[i];
    auto fail = [&](const char* why) {
      return ::testing::AssertionFailure() << "event " << i << " (op " << int(e.op) << ", " << std::hex << e.a
                                           << ", " << e.b << "): " << why;
    };
    switch (e.op) {
      case Op::Mask:
        if (masked || !lit) return fail("mask while masked or dark");
        masked = waiting = true;
        retrace = false;
        break;
      case Op::In:
        if (!waiting || retrace || e.a != a.status) return fail("status read outside the wait");
        retrace = (e.b & 0x08) != 0;
        break;
      case Op::Out:
        if (e.a != a.control) return fail("write to another port");
        if (e.b == a.off) {
          if (!waiting || !retrace) return fail("display off without the wait");
          waiting = false;
          lit = false;
        } else if (e.b == a.on) {
          if (!masked || lit || waiting) return fail("display on without a display off");
          if (i + 1 == events.size() || events[i + 1].op != Op::Unmask) return fail("no unmask right after");
          lit = true;
        } else {
          return fail("another mode-control value");
        }
        break;
      case Op::Unmask:
        if (!masked || !lit) return fail("unmask while dark");
        masked = false;
        break;
      case Op::Store:
        if (!masked || lit || waiting) return fail("store outside the guard");
        if (e.a != target.segment || e.b % 2 != 0 || e.b >= ROWS * COLS * 2) return fail("store outside the page");
        break;
      case Op::Scroll:
        if (masked || !lit) return fail("scroll while masked or dark");
        break;
      case Op::SetCursor:
      case Op::Bell:
        break;
    }
  }
  if (masked || !lit) return ::testing::AssertionFailure() << "ends masked or dark";
  return ::testing::AssertionSuccess();
}

class WriterTest : public ::testing::Test {
 protected:
  void SetUp() override { attach(pc); }

  // Records what the calls in f do, from an empty record.
  template <class F>
  void run(F f) {
    pc.clear_events();
    pc.record(true);
    f();
    pc.record(false);
  }
  std::pair<int, int> cursor(std::uint8_t page) const {
    std::uint8_t row = 0;
    std::uint8_t col = 0;
    pc.read_cursor(page, row, col);
    return {row, col};
  }
  int count(Op op) const {
    int n = 0;
    for (const Pc::Event& e : pc.events()) n += e.op == op;
    return n;
  }
  int display_offs(const Adapter& a) const {
    int n = 0;
    for (const Pc::Event& e : pc.events()) n += e.op == Op::Out && e.b == a.off;
    return n;
  }

  Pc pc;
};

const std::string EIGHTY = [] {
  std::string s;
  for (int i = 0; i < COLS; ++i) s += static_cast<char>('0' + i % 10);
  return s;
}();

// One text from a cursor on a blank mode 3 page 0.
struct TextCase {
  const char* name;
  std::uint8_t row;
  std::uint8_t col;
  std::string text;
  std::vector<std::pair<int, std::string>> rows;  // afterwards; the other rows are blank
  std::pair<int, int> cursor;
  int scrolls;
  int display_offs;
};

class MarkedText : public WriterTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(MarkedText, ShowsTheTextAndLeavesTheCursorBehindIt) {
  const TextCase& c = GetParam();
  pc.set_cursor(0, c.row, c.col);
  const std::vector<std::uint16_t> before = all_memory(pc);

  run([&] { TXTOUT(c.text); });

  for (int row = 0; row < ROWS; ++row) {
    std::string expected = padded("");
    for (const auto& [r, text] : c.rows) {
      if (r == row) expected = padded(text);
    }
    EXPECT_EQ(row_text(pc, 0xB800, row), expected) << "row " << row;
    for (int col = 0; col < COLS; ++col) {
      ASSERT_EQ(pc.load(0xB800, static_cast<std::uint16_t>((row * COLS + col) * 2)) >> 8, 0x07);
    }
  }
  const std::vector<std::uint16_t> after = all_memory(pc);
  for (std::size_t i = (0xB800 - 0xB000) * 8 + ROWS * COLS; i < after.size(); ++i) {
    ASSERT_EQ(after[i], before[i]) << "word " << i << " beyond page 0";
  }
  EXPECT_EQ(cursor(0), c.cursor);
  EXPECT_EQ(count(Op::Scroll), c.scrolls);
  EXPECT_EQ(display_offs(COLOUR), c.display_offs);
  EXPECT_TRUE(guarded(pc.events(), PAGE0));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, MarkedText,
    ::testing::Values(
        TextCase{"line_end_alone_on_row_10", 10, 30, "<", {}, {11, 0}, 0, 1},
        TextCase{"line_end_alone_on_row_24", 24, 30, "<", {}, {24, 0}, 1, 1},
        TextCase{"prompt_from_column_0", 21, 0, "enter NP,NI,ND,NS _", {{21, "enter NP,NI,ND,NS "}}, {21, 18}, 0, 1},
        TextCase{"stops_at_the_first_marker", 1, 0, "ab_cd<", {{1, "ab"}}, {1, 2}, 0, 1},
        TextCase{"wraps_at_column_79", 3, 70, "abcdefghijklmno_", {{3, std::string(70, ' ') + "abcdefghij"}, {4, "klmno"}},
                 {4, 5}, 0, 1},
        TextCase{"full_row_line_end_on_row_5", 5, 0, EIGHTY + "<", {{5, EIGHTY}}, {6, 0}, 0, 1},
        TextCase{"full_row_stay_on_row_5", 5, 0, EIGHTY + "_", {{5, EIGHTY}}, {6, 0}, 0, 1},
        TextCase{"full_row_line_end_on_row_24", 24, 0, EIGHTY + "<", {{23, EIGHTY}}, {24, 0}, 1, 2},
        TextCase{"full_row_stay_on_row_24", 24, 0, EIGHTY + "_", {{23, EIGHTY}}, {24, 0}, 1, 2},
        TextCase{"81_characters_line_end_on_row_24", 24, 0, EIGHTY + "X<", {{22, EIGHTY}, {23, "X"}}, {24, 0}, 2, 2},
        TextCase{"own_markers_stay", 2, 4, "_|#a_b<c|d#", {{2, "    a_b<c"}}, {2, 9}, 0, 1},
        TextCase{"own_markers_line_end", 2, 4, "_|#a_b<c#d|", {{2, "    a_b<c"}}, {3, 0}, 0, 1},
        TextCase{"one_byte_for_both_markers_stays", 2, 4, "_##ab#c", {{2, "    ab"}}, {2, 6}, 0, 1},
        TextCase{"nul_cr_lf_and_high_bytes_are_cells", 6, 0, std::string("a\0b\rc\nd\xDB\xFF_", 10),
                 {{6, std::string("a\0b\rc\nd\xDB\xFF", 9)}}, {6, 9}, 0, 1},
        TextCase{"no_marker_ends_as_a_stay", 7, 3, "abc", {{7, "   abc"}}, {7, 6}, 0, 1},
        TextCase{"no_marker_after_a_full_bottom_row", 24, 0, EIGHTY, {{23, EIGHTY}}, {24, 0}, 1, 2},
        TextCase{"empty_text", 7, 3, "", {}, {7, 3}, 0, 1},
        TextCase{"lone_underscore", 7, 3, "_", {}, {7, 3}, 0, 1},
        TextCase{"underscore_and_one_byte", 7, 3, "_|", {}, {7, 3}, 0, 1},
        TextCase{"own_markers_and_nothing_else", 7, 3, "_|#", {}, {7, 3}, 0, 1},
        TextCase{"row_below_the_screen_is_row_24", 30, 5, "ab_", {{24, "     ab"}}, {24, 7}, 0, 1},
        // The scroll comes first, so the text stands on row 10, not row 9.
        TextCase{"column_past_the_edge_scrolls_first", 10, 80, "ab_", {{10, "ab"}}, {10, 2}, 1, 1},
        TextCase{"row_and_column_past_the_edges", 255, 255, "ab<", {{23, "ab"}}, {24, 0}, 2, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WriterTest, TextOverALongerRowKeepsTheRestOfTheRow) {
  pc.set_cursor(0, 7, 0);
  TXTOUT("ABCDEFGHIJKLMNOPQRST<");
  pc.set_cursor(0, 7, 0);
  TXTOUT("abcde<");
  EXPECT_EQ(row_text(pc, 0xB800, 7), padded("abcdeFGHIJKLMNOPQRST"));
  EXPECT_EQ(cursor(0), std::make_pair(8, 0));
}

TEST_F(WriterTest, OwnMarkersHoldForOneCallOnly) {
  pc.set_cursor(0, 3, 0);
  TXTOUT("_|#a_<|");
  TXTOUT("b|#<c_");
  EXPECT_EQ(row_text(pc, 0xB800, 3), padded("a_<b|#"));
  EXPECT_EQ(row_text(pc, 0xB800, 4), padded(""));
  EXPECT_EQ(cursor(0), std::make_pair(4, 0));
}

struct PageCase {
  const char* name;
  std::uint8_t mode;
  std::uint8_t page;
  Target target;
};

class ServedPage : public WriterTest, public ::testing::WithParamInterface<PageCase> {};

TEST_P(ServedPage, WritesThePagesMemoryAndMovesItsCursorOnly) {
  const PageCase& c = GetParam();
  pc.set_video_mode(c.mode, c.page);
  for (std::uint8_t page = 0; page < 8; ++page) pc.set_cursor(page, 1, 1);
  pc.set_cursor(c.page, 4, 10);
  const std::vector<std::uint16_t> before = all_memory(pc);

  run([] { TXTOUT("abc_"); });

  const std::vector<std::uint16_t> after = all_memory(pc);
  const std::size_t first = (c.target.segment - 0xB000) * 8 + 4 * COLS + 10;
  for (std::size_t i = 0; i < after.size(); ++i) {
    const bool written = i >= first && i < first + 3;
    ASSERT_EQ(after[i], written ? 0x0761 + (i - first) : before[i]) << "word " << i;
  }
  for (std::uint8_t page = 0; page < 8; ++page) {
    EXPECT_EQ(cursor(page), page == c.page ? std::make_pair(4, 13) : std::make_pair(1, 1)) << int{page};
  }
  EXPECT_EQ(vstate().VSEG, c.target.segment);
  EXPECT_EQ(vstate().VMODE, c.mode);
  EXPECT_EQ(vstate().VPAGE, c.page);
  EXPECT_TRUE(guarded(pc.events(), c.target));

  run([] { CLRSCR(); });
  for (int row = 0; row < ROWS; ++row) EXPECT_EQ(row_text(pc, c.target.segment, row), padded(""));
  EXPECT_EQ(cursor(c.page), std::make_pair(0, 0));
  EXPECT_EQ(count(Op::Store), ROWS * COLS);
  EXPECT_EQ(display_offs(c.target.adapter), 1);
  EXPECT_TRUE(guarded(pc.events(), c.target));
}

INSTANTIATE_TEST_SUITE_P(Pages, ServedPage,
                         ::testing::Values(PageCase{"mode3_page0", 3, 0, {0xB800, COLOUR}},
                                           PageCase{"mode3_page2", 3, 2, {0xBA00, COLOUR}},
                                           PageCase{"mode2_page3", 2, 3, {0xBB00, COLOUR}},
                                           PageCase{"mode7_page0", 7, 0, {0xB000, MONO}},
                                           PageCase{"mode7_page5", 7, 5, {0xB000, MONO}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WriterTest, ClearScreenOnPage1FillsB900AndHomesPage1sCursor) {
  fill_rows(pc, 0xB800);
  fill_rows(pc, 0xB900);
  pc.set_video_mode(3, 1);
  pc.set_cursor(0, 9, 9);
  pc.set_cursor(1, 9, 9);
  run([] { CLRSCR(); });
  for (int cell = 0; cell < ROWS * COLS; ++cell) {
    ASSERT_EQ(pc.load(0xB900, static_cast<std::uint16_t>(cell * 2)), BLANK) << cell;
  }
  EXPECT_EQ(row_text(pc, 0xB800, 24), std::string(COLS, 'Y'));
  EXPECT_EQ(cursor(1), std::make_pair(0, 0));
  EXPECT_EQ(cursor(0), std::make_pair(9, 9));
  EXPECT_TRUE(guarded(pc.events(), {0xB900, COLOUR}));
}

struct ModePage {
  std::uint8_t mode;
  std::uint8_t page;
};

class UnservedMode : public WriterTest, public ::testing::WithParamInterface<ModePage> {};

TEST_P(UnservedMode, WritesNothingButStillSoundsTheBell) {
  const auto [mode, page] = GetParam();
  pc.set_video_mode(mode, page);
  fill_rows(pc, 0xB800);
  for (std::uint8_t p = 0; p < 8; ++p) pc.set_cursor(p, 5, 7);
  const std::vector<std::uint16_t> before = all_memory(pc);

  run([] {
    TXTOUT("hello<");
    TXTOUT(EIGHTY + "_");
    CLRSCR();
  });
  EXPECT_TRUE(pc.events().empty());
  EXPECT_EQ(all_memory(pc), before);
  for (std::uint8_t p = 0; p < 8; ++p) EXPECT_EQ(cursor(p), std::make_pair(5, 7));
  EXPECT_EQ(vstate().VMODE, 0);

  run([] { BEEP(); });
  ASSERT_EQ(pc.events().size(), 1u);
  EXPECT_EQ(pc.events()[0].op, Op::Bell);
  EXPECT_EQ(pc.events()[0].a, page);
  EXPECT_EQ(pc.bells(), 1);
}

INSTANTIATE_TEST_SUITE_P(Modes, UnservedMode,
                         ::testing::Values(ModePage{0, 0}, ModePage{1, 0}, ModePage{4, 0}, ModePage{6, 0},
                                           ModePage{0x83, 0}, ModePage{0x87, 0}, ModePage{0x82, 0},
                                           ModePage{3, 4}, ModePage{2, 7}, ModePage{3, 200}),
                         [](const auto& info) {
                           return "mode" + std::to_string(info.param.mode) + "_page" +
                                  std::to_string(info.param.page);
                         });

TEST_F(WriterTest, BellInAServedModeTouchesNoPortAndNoCell) {
  pc.set_video_mode(3, 2);
  run([] { BEEP(); });
  ASSERT_EQ(pc.events().size(), 1u);
  EXPECT_EQ(pc.events()[0].op, Op::Bell);
  EXPECT_EQ(pc.events()[0].a, 2);
}

TEST_F(WriterTest, DisplayGoesOffOnlyOnceTheStatusBitReadsOne) {
  pc.delay_retrace(3);
  run([] { TXTOUT("ab_"); });
  ASSERT_GE(pc.events().size(), 6u);
  std::vector<std::tuple<Op, int, int>> head;
  for (std::size_t i = 0; i < 6; ++i) head.emplace_back(pc.events()[i].op, pc.events()[i].a, pc.events()[i].b);
  EXPECT_EQ(head, (std::vector<std::tuple<Op, int, int>>{{Op::Mask, 0, 0},
                                                          {Op::In, 0x3DA, 0},
                                                          {Op::In, 0x3DA, 0},
                                                          {Op::In, 0x3DA, 0},
                                                          {Op::In, 0x3DA, 0x08},
                                                          {Op::Out, 0x3D8, 0x25}}));
  EXPECT_TRUE(guarded(pc.events(), PAGE0));
}

TEST_F(WriterTest, LongTextFromTheLastCellScrollsEveryRowAndStaysInThePage) {
  pc.set_cursor(0, 24, 79);
  const std::string text(5000, 'x');
  run([&] { TXTOUT(text); });
  // The first cell fills the bottom row; then 62 full rows and 39 cells.
  EXPECT_EQ(count(Op::Scroll), 63);
  EXPECT_EQ(cursor(0), std::make_pair(24, 39));
  EXPECT_EQ(row_text(pc, 0xB800, 24), padded(std::string(39, 'x')));
  EXPECT_TRUE(guarded(pc.events(), PAGE0));
}

}  // namespace
}  // namespace talmo::screen
