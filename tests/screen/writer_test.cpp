/*
 * Drives the text writer on the modelled PC and judges it by the cells, the cursors and the
 * recorded events it leaves behind. Mode, page and cursor are set first, with recording off; tests
 * that look at events then wrap the writer's calls in run(), so the counts and the guard check see
 * nothing but the writer's own work. Tables cover line ends, wrapping, scrolling and own markers,
 * then the modes and pages the writer serves and those it must leave alone.
 */
#include "screen/writer.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "support/guard.h"
#include "support/screen.h"

namespace talmo::screen {
namespace {

using Op = Pc::Op;
using support::Adapter;
using support::all_memory;
using support::COLOUR;
using support::CursorSet;
using support::fill_rows;
using support::memory_index;
using support::MONO;
using support::padded;
using support::row_text;
using support::Target;

// The usual target: colour text page 0. Its page number is left to the default.
constexpr Target PAGE0{0xB800, COLOUR};
constexpr CursorSet DARK = CursorSet::Dark;
constexpr CursorSet LIT = CursorSet::Lit;

// The guard kept around video memory, the cursor set in the listed places.
::testing::AssertionResult guarded(const std::vector<Pc::Event>& events, const Target& target,
                                   const std::vector<CursorSet>& cursor_sets) {
  // An empty string means the guard was kept; otherwise the text says what broke it and becomes
  // the failure message.
  const std::string why = support::guard_violation(events, target, &cursor_sets);
  if (why.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << why;
}

// Gives each test a new machine and writer. The counting helpers look at the latest run() alone,
// because it empties the record first.
class WriterTest : public ::testing::Test {
 protected:
  // Records what the calls in f do, from an empty record.
  template <class F>
  void run(F f) {
    pc.clear_events();
    pc.record(true);
    f();
    pc.record(false);
  }
  std::pair<int, int> cursor(std::uint8_t page) const { return support::cursor(pc, page); }
  // The comparison yields 0 or 1, so adding it counts the matches.
  int count(Op op) const {
    int n = 0;
    for (const Pc::Event& e : pc.events()) n += e.op == op;
    return n;
  }
  // An "off" is recognised by the value written, not by the port, so the caller must pass the
  // adapter that the tested mode uses.
  int display_offs(const Adapter& a) const {
    int n = 0;
    for (const Pc::Event& e : pc.events()) n += e.op == Op::Out && e.b == a.off;
    return n;
  }

  // Must stand before the writer, which is built from it: members are initialised in the order
  // they are declared.
  Pc pc;
  Writer writer{pc};
};

// Exactly one full row. The digits repeat every ten columns, so text shifted by a column or two
// shows up in the comparison.
const std::string EIGHTY = [] {
  std::string s;
  for (int i = 0; i < COLS; ++i) s += static_cast<char>('0' + i % 10);
  return s;
}();

// One text from a cursor on a blank mode 3 page 0.
struct TextCase {
  const char* name;
  // Row and column may lie beyond the screen; some cases use that to check how the writer brings
  // them back.
  std::uint8_t row;
  std::uint8_t col;
  std::string text;
  std::vector<std::pair<int, std::string>> rows;  // afterwards; the other rows are blank
  std::pair<int, int> cursor;
  int scrolls;
  int display_offs;
  // Passed to the guard check as a list of one, since a text call is expected to set the cursor
  // once.
  CursorSet cursor_set;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TextCase. A failure then shows the case's name instead of the struct's contents.
void PrintTo(const TextCase& c, std::ostream* out) { *out << c.name; }

class MarkedText : public WriterTest, public ::testing::WithParamInterface<TextCase> {};

// Compares all 25 rows, not just those written, so stray characters are caught too. The events are
// then counted and checked for order.
TEST_P(MarkedText, ShowsTheTextAndLeavesTheCursorBehindIt) {
  const TextCase& c = GetParam();
  pc.set_cursor(0, c.row, c.col);
  const std::vector<std::uint16_t> before = all_memory(pc);

  run([&] { writer.TXTOUT(c.text); });

  for (int row = 0; row < ROWS; ++row) {
    // A row not listed in the case is expected blank.
    std::string expected = padded("");
    for (const auto& [r, text] : c.rows) {
      if (r == row) expected = padded(text);
    }
    EXPECT_EQ(row_text(pc, row), expected) << "row " << row;
    for (int col = 0; col < COLS; ++col) {
      // The high byte is the attribute: written, scrolled and untouched cells alike must keep 07h.
      ASSERT_EQ(pc.load(PAGE0.segment, static_cast<std::uint16_t>((row * COLS + col) * 2)) >> 8, 0x07);
    }
  }
  const std::vector<std::uint16_t> after = all_memory(pc);
  // Starts right behind cell 1999, so the 48 unused words between page 0 and page 1 are covered as
  // well.
  for (std::size_t i = memory_index(PAGE0.segment, ROWS * COLS); i < after.size(); ++i) {
    ASSERT_EQ(after[i], before[i]) << "word " << i << " beyond page 0";
  }
  EXPECT_EQ(cursor(0), c.cursor);
  EXPECT_EQ(count(Op::Scroll), c.scrolls);
  EXPECT_EQ(display_offs(COLOUR), c.display_offs);
  EXPECT_TRUE(guarded(pc.events(), PAGE0, {c.cursor_set}));
}

// A text ends at '_' (stay) or '<' (line end). If it starts with '_' and two more bytes, those
// become the stay and line end markers in that order. A filled row already moves the cursor to the
// next one, so a line end right after it adds nothing: 80 characters and '<' on row 24 scroll
// once, while 81 and '<' scroll twice. LIT stands where the closing line end itself scrolls. The
// case with a NUL gives its length, 10, as the string would otherwise stop there.
INSTANTIATE_TEST_SUITE_P(
    Texts, MarkedText,
    ::testing::Values(
        TextCase{"line_end_alone_on_row_10", 10, 30, "<", {}, {11, 0}, 0, 1, DARK},
        TextCase{"line_end_alone_on_row_24", 24, 30, "<", {}, {24, 0}, 1, 1, LIT},
        TextCase{"prompt_from_column_0", 21, 0, "enter NP,NI,ND,NS _", {{21, "enter NP,NI,ND,NS "}}, {21, 18}, 0, 1, DARK},
        TextCase{"stops_at_the_first_marker", 1, 0, "ab_cd<", {{1, "ab"}}, {1, 2}, 0, 1, DARK},
        TextCase{"wraps_at_column_79", 3, 70, "abcdefghijklmno_", {{3, std::string(70, ' ') + "abcdefghij"}, {4, "klmno"}},
                 {4, 5}, 0, 1, DARK},
        TextCase{"full_row_line_end_on_row_5", 5, 0, EIGHTY + "<", {{5, EIGHTY}}, {6, 0}, 0, 1, DARK},
        TextCase{"full_row_stay_on_row_5", 5, 0, EIGHTY + "_", {{5, EIGHTY}}, {6, 0}, 0, 1, DARK},
        TextCase{"full_row_line_end_on_row_24", 24, 0, EIGHTY + "<", {{23, EIGHTY}}, {24, 0}, 1, 2, DARK},
        TextCase{"full_row_stay_on_row_24", 24, 0, EIGHTY + "_", {{23, EIGHTY}}, {24, 0}, 1, 2, DARK},
        TextCase{"81_characters_line_end_on_row_24", 24, 0, EIGHTY + "X<", {{22, EIGHTY}, {23, "X"}}, {24, 0}, 2, 2, LIT},
        TextCase{"own_markers_stay", 2, 4, "_|#a_b<c|d#", {{2, "    a_b<c"}}, {2, 9}, 0, 1, DARK},
        TextCase{"own_markers_line_end", 2, 4, "_|#a_b<c#d|", {{2, "    a_b<c"}}, {3, 0}, 0, 1, DARK},
        TextCase{"one_byte_for_both_markers_stays", 2, 4, "_##ab#c", {{2, "    ab"}}, {2, 6}, 0, 1, DARK},
        TextCase{"nul_cr_lf_and_high_bytes_are_cells", 6, 0, std::string("a\0b\rc\nd\xDB\xFF_", 10),
                 {{6, std::string("a\0b\rc\nd\xDB\xFF", 9)}}, {6, 9}, 0, 1, DARK},
        TextCase{"no_marker_ends_as_a_stay", 7, 3, "abc", {{7, "   abc"}}, {7, 6}, 0, 1, DARK},
        TextCase{"no_marker_after_a_full_bottom_row", 24, 0, EIGHTY, {{23, EIGHTY}}, {24, 0}, 1, 2, DARK},
        TextCase{"empty_text", 7, 3, "", {}, {7, 3}, 0, 1, DARK},
        TextCase{"lone_underscore", 7, 3, "_", {}, {7, 3}, 0, 1, DARK},
        TextCase{"underscore_and_one_byte", 7, 3, "_|", {}, {7, 3}, 0, 1, DARK},
        TextCase{"own_markers_and_nothing_else", 7, 3, "_|#", {}, {7, 3}, 0, 1, DARK},
        TextCase{"row_below_the_screen_is_row_24", 30, 5, "ab_", {{24, "     ab"}}, {24, 7}, 0, 1, DARK},
        // The scroll comes first, so the text stands on row 10, not row 9.
        TextCase{"column_past_the_edge_scrolls_first", 10, 80, "ab_", {{10, "ab"}}, {10, 2}, 1, 1, DARK},
        TextCase{"row_and_column_past_the_edges", 255, 255, "ab<", {{23, "ab"}}, {24, 0}, 2, 1, LIT}),
    [](const auto& info) { return std::string(info.param.name); });

// A line end moves the cursor but does not clear: five characters over twenty leave the other
// fifteen in place.
TEST_F(WriterTest, TextOverALongerRowKeepsTheRestOfTheRow) {
  pc.set_cursor(0, 7, 0);
  writer.TXTOUT("ABCDEFGHIJKLMNOPQRST<");
  pc.set_cursor(0, 7, 0);
  writer.TXTOUT("abcde<");
  EXPECT_EQ(row_text(pc, 7), padded("abcdeFGHIJKLMNOPQRST"));
  EXPECT_EQ(cursor(0), std::make_pair(8, 0));
}

// The first call makes '|' its stay marker, so "a_<" is plain text and the cursor stays on row 3.
// In the second call '|' and '#' are plain again and '<' ends the line, so 'c' is never written.
TEST_F(WriterTest, OwnMarkersHoldForOneCallOnly) {
  pc.set_cursor(0, 3, 0);
  writer.TXTOUT("_|#a_<|");
  writer.TXTOUT("b|#<c_");
  EXPECT_EQ(row_text(pc, 3), padded("a_<b|#"));
  EXPECT_EQ(row_text(pc, 4), padded(""));
  EXPECT_EQ(cursor(0), std::make_pair(4, 0));
}

struct PageCase {
  const char* name;
  std::uint8_t mode;
  std::uint8_t page;
  Target target;  // its page the one whose cursor moves
};

void PrintTo(const PageCase& c, std::ostream* out) { *out << c.name; }

class ServedPage : public WriterTest, public ::testing::WithParamInterface<PageCase> {};

// Checks the whole video memory and all eight cursors, so writing to the right page but moving
// another page's cursor fails. The screen is cleared afterwards on the same page.
TEST_P(ServedPage, WritesThePagesMemoryAndMovesItsCursorOnly) {
  const PageCase& c = GetParam();
  pc.set_video_mode(c.mode, c.page);
  for (std::uint8_t page = 0; page < 8; ++page) pc.set_cursor(page, 1, 1);
  // Must follow the loop, which puts every cursor at 1, 1, this page's included.
  pc.set_cursor(c.page, 4, 10);
  const std::vector<std::uint16_t> before = all_memory(pc);

  run([&] { writer.TXTOUT("abc_"); });

  const std::vector<std::uint16_t> after = all_memory(pc);
  const std::size_t first = memory_index(c.target.segment, 4 * COLS + 10);
  for (std::size_t i = 0; i < after.size(); ++i) {
    const bool written = i >= first && i < first + 3;
    // 'a' is 61h, so with attribute 07h the three words are 0761h, 0762h and 0763h. Everything
    // else must equal the copy taken before.
    ASSERT_EQ(after[i], written ? 0x0761 + (i - first) : before[i]) << "word " << i;
  }
  for (std::uint8_t page = 0; page < 8; ++page) {
    EXPECT_EQ(cursor(page), page == c.page ? std::make_pair(4, 13) : std::make_pair(1, 1)) << int{page};
  }
  // The writer's state shows what the call found: the segment it wrote to, and the mode and page
  // as the machine gave them.
  EXPECT_EQ(writer.vstate().VSEG, c.target.segment);
  EXPECT_EQ(writer.vstate().VMODE, c.mode);
  EXPECT_EQ(writer.vstate().VPAGE, c.page);
  EXPECT_TRUE(guarded(pc.events(), c.target, {DARK}));

  run([&] { writer.CLRSCR(); });
  for (int row = 0; row < ROWS; ++row) EXPECT_EQ(row_text(pc, c.target.segment, row), padded(""));
  EXPECT_EQ(cursor(c.page), std::make_pair(0, 0));
  // One store for each of the 2000 cells, all within a single dark period.
  EXPECT_EQ(count(Op::Store), ROWS * COLS);
  EXPECT_EQ(display_offs(c.target.adapter), 1);
  EXPECT_TRUE(guarded(pc.events(), c.target, {LIT}));
}

// In modes 2 and 3 the page decides the segment: B800h + 100h * page. In mode 7 page 5 still
// writes at B000h, but it is the cursor of page 5 that moves.
INSTANTIATE_TEST_SUITE_P(Pages, ServedPage,
                         ::testing::Values(PageCase{"mode3_page0", 3, 0, {0xB800, COLOUR, 0}},
                                           PageCase{"mode3_page2", 3, 2, {0xBA00, COLOUR, 2}},
                                           PageCase{"mode2_page3", 2, 3, {0xBB00, COLOUR, 3}},
                                           PageCase{"mode7_page0", 7, 0, {0xB000, MONO, 0}},
                                           PageCase{"mode7_page5", 7, 5, {0xB000, MONO, 5}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WriterTest, ClearScreenOnPage1FillsB900AndHomesPage1sCursor) {
  fill_rows(pc, PAGE0.segment);
  fill_rows(pc, 0xB900);
  pc.set_video_mode(3, 1);
  pc.set_cursor(0, 9, 9);
  pc.set_cursor(1, 9, 9);
  run([&] { writer.CLRSCR(); });
  for (int cell = 0; cell < ROWS * COLS; ++cell) {
    ASSERT_EQ(pc.load(0xB900, static_cast<std::uint16_t>(cell * 2)), BLANK) << cell;
  }
  // Row 24 was filled with 'A' + 24 = 'Y'; finding it whole shows that the clear did not fall on
  // page 0.
  EXPECT_EQ(row_text(pc, PAGE0.segment, 24), std::string(COLS, 'Y'));
  EXPECT_EQ(cursor(1), std::make_pair(0, 0));
  EXPECT_EQ(cursor(0), std::make_pair(9, 9));
  EXPECT_TRUE(guarded(pc.events(), {0xB900, COLOUR, 1}, {LIT}));
}

// One writer across changes of mode and page: each call probes them afresh,
// so a writer that kept what it found at its first call would write on.
TEST_F(WriterTest, ProbesTheModeAndPageAtEveryCall) {
  // Served and unserved settings are mixed, so the writer has to take up work again after a
  // refusal and change adapter both ways. Mode 83h is refused although mode 3 is served.
  const struct {
    std::uint8_t mode;
    std::uint8_t page;
    std::uint16_t segment;  // 0: not served
    Adapter adapter;
  } steps[] = {
      {3, 0, 0xB800, COLOUR}, {7, 0, 0xB000, MONO}, {4, 0, 0, COLOUR},    {3, 2, 0xBA00, COLOUR},
      {0x83, 0, 0, COLOUR},   {7, 5, 0xB000, MONO}, {3, 4, 0, COLOUR},    {2, 1, 0xB900, COLOUR},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(testing::Message() << "mode " << int{step.mode} << " page " << int{step.page});
    pc.set_video_mode(step.mode, step.page);
    pc.set_cursor(step.page, 6, 0);
    run([&] { writer.TXTOUT("ab_"); });
    if (step.segment == 0) {
      // Not even a masked interrupt or a status read is allowed, so the refusal must come before
      // the guard starts.
      EXPECT_TRUE(pc.events().empty());
      EXPECT_EQ(cursor(step.page), std::make_pair(6, 0));
      continue;
    }
    EXPECT_EQ(count(Op::Store), 2);
    // Earlier steps leave their text in memory, so this alone would prove little where a segment
    // comes back; the count of two stores shows that this call wrote.
    EXPECT_EQ(row_text(pc, step.segment, 6).substr(0, 2), "ab");
    EXPECT_EQ(cursor(step.page), std::make_pair(6, 2));
    EXPECT_TRUE(guarded(pc.events(), {step.segment, step.adapter, step.page}, {DARK}));
  }
}

struct ModePage {
  std::uint8_t mode;
  std::uint8_t page;
};

class UnservedMode : public WriterTest, public ::testing::WithParamInterface<ModePage> {};

// Covers a line end, a full row and a clear, which in a served mode would store, scroll and set
// the cursor.
TEST_P(UnservedMode, WritesNothingButStillSoundsTheBell) {
  const auto [mode, page] = GetParam();
  pc.set_video_mode(mode, page);
  fill_rows(pc, PAGE0.segment);
  for (std::uint8_t p = 0; p < 8; ++p) pc.set_cursor(p, 5, 7);
  const std::vector<std::uint16_t> before = all_memory(pc);

  run([&] {
    writer.TXTOUT("hello<");
    writer.TXTOUT(EIGHTY + "_");
    writer.CLRSCR();
  });
  EXPECT_TRUE(pc.events().empty());
  EXPECT_EQ(all_memory(pc), before);
  for (std::uint8_t p = 0; p < 8; ++p) EXPECT_EQ(cursor(p), std::make_pair(5, 7));
  // Mode 0 in the state marks a screen the writer does not serve, whatever mode the machine is in.
  EXPECT_EQ(writer.vstate().VMODE, 0);

  run([&] { writer.BEEP(); });
  ASSERT_EQ(pc.events().size(), 1u);
  EXPECT_EQ(pc.events()[0].op, Op::Bell);
  // The bell goes to the page the machine reports, even one such as 200 that has no text page.
  EXPECT_EQ(pc.events()[0].a, page);
  EXPECT_EQ(pc.bells(), 1);
}

// Modes with 40 columns or graphics, modes with bit 7 set, and text modes on pages the writer does
// not write to: 4, 7 and 200.
INSTANTIATE_TEST_SUITE_P(Modes, UnservedMode,
                         ::testing::Values(ModePage{0, 0}, ModePage{1, 0}, ModePage{4, 0}, ModePage{6, 0},
                                           ModePage{0x83, 0}, ModePage{0x87, 0}, ModePage{0x82, 0},
                                           ModePage{3, 4}, ModePage{2, 7}, ModePage{3, 200}),
                         [](const auto& info) {
                           // Test names must be unique and made of letters, digits and
                           // underscores. The mode is written in decimal, so 83h appears as
                           // mode131.
                           return "mode" + std::to_string(info.param.mode) + "_page" +
                                  std::to_string(info.param.page);
                         });

// With a single event in the record there is no room for a mask, a port access or a store around
// the bell.
TEST_F(WriterTest, BellInAServedModeTouchesNoPortAndNoCell) {
  pc.set_video_mode(3, 2);
  run([&] { writer.BEEP(); });
  ASSERT_EQ(pc.events().size(), 1u);
  EXPECT_EQ(pc.events()[0].op, Op::Bell);
  EXPECT_EQ(pc.events()[0].a, 2);
}

// The order matters: interrupts are masked first, the status port is read until bit 3 is set, and
// the display is switched off right after that. A delay of 3 gives three reads of 0 and a fourth
// of 08h.
TEST_F(WriterTest, DisplayGoesOffOnlyOnceTheStatusBitReadsOne) {
  pc.delay_retrace(3);
  run([&] { writer.TXTOUT("ab_"); });
  // Fatal, because the loop below indexes the first six events.
  ASSERT_GE(pc.events().size(), 6u);
  std::vector<std::tuple<Op, int, int>> head;
  for (std::size_t i = 0; i < 6; ++i) head.emplace_back(pc.events()[i].op, pc.events()[i].a, pc.events()[i].b);
  EXPECT_EQ(head, (std::vector<std::tuple<Op, int, int>>{{Op::Mask, 0, 0},
                                                          {Op::In, 0x3DA, 0},
                                                          {Op::In, 0x3DA, 0},
                                                          {Op::In, 0x3DA, 0},
                                                          {Op::In, 0x3DA, 0x08},
                                                          {Op::Out, 0x3D8, 0x25}}));
  EXPECT_TRUE(guarded(pc.events(), PAGE0, {DARK}));
}

// The text has no marker, so it ends as a stay. Of its 5000 characters one fills cell 24, 79 and
// scrolls; the other 4999 are 62 * 80 + 39, which makes 63 scrolls and leaves the cursor at column
// 39.
TEST_F(WriterTest, LongTextFromTheLastCellScrollsEveryRowAndStaysInThePage) {
  pc.set_cursor(0, 24, 79);
  const std::string text(5000, 'x');
  run([&] { writer.TXTOUT(text); });
  // The first cell fills the bottom row; then 62 full rows and 39 cells.
  EXPECT_EQ(count(Op::Scroll), 63);
  EXPECT_EQ(cursor(0), std::make_pair(24, 39));
  EXPECT_EQ(row_text(pc, 24), padded(std::string(39, 'x')));
  EXPECT_TRUE(guarded(pc.events(), PAGE0, {DARK}));
}

}  // namespace
}  // namespace talmo::screen
