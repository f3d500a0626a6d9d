/*
 * Pins down the modelled PC that the screen tests rely on: video modes and pages, cursors, the
 * status and mode control ports, memory access and the event record. Tests set up a fresh machine,
 * act on it, then read memory and cursors back. Where a change must stay local, the whole video
 * memory is copied before and compared afterwards. An observer shows at what moment the model
 * reports a scroll or a bell.
 */
#include "screen/pc.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "support/screen.h"

namespace talmo::screen {
namespace {

using support::all_memory;
using support::fill_rows;
using support::padded;
using support::row_text;

// Keeps what the model reports as text, so that a test can check it after the call. It holds a
// reference to the machine and reads it during the callback, so the machine must outlive it.
class Watcher : public Observer {
 public:
  explicit Watcher(const Pc& pc) : pc_(pc) {}
  // The low byte of a cell is the character and the high byte its attribute, which is dropped
  // here. The text is copied at once, since the scroll is still to come and row 0 will be
  // overwritten.
  void row_scrolled_off(const std::uint16_t* cells) override {
    std::string row;
    for (int col = 0; col < COLS; ++col) row += static_cast<char>(cells[col] & 0xFF);
    rows.push_back(row);
    // Told before the scroll: row 1 still stands where it was.
    row1_at_the_time.push_back(row_text(pc_, segment, 1));
  }
  void bell() override { ++bells; }

  // Must be set to the displayed page's segment before a scroll, or row 1 is read from the wrong
  // memory.
  std::uint16_t segment = 0;
  std::vector<std::string> rows;
  std::vector<std::string> row1_at_the_time;
  int bells = 0;

 private:
  const Pc& pc_;
};

TEST(PcModel, StartsInMode3Page0WithBlankPagesAndTheDisplayOn) {
  Pc pc;
  // FFh is neither expected answer, so a call that leaves its outputs alone fails.
  std::uint8_t mode = 0xFF;
  std::uint8_t page = 0xFF;
  pc.read_video_mode(mode, page);
  EXPECT_EQ(mode, 3);
  EXPECT_EQ(page, 0);
  // Cell 1999 is the last of the 25 * 80 on the page.
  EXPECT_EQ(pc.displayed_cells()[1999], BLANK);
  EXPECT_TRUE(pc.display_on());
  EXPECT_FALSE(pc.interrupts_masked());
}

struct ScrollCase {
  const char* name;
  std::uint8_t mode;
  std::uint8_t page;
  // Colour pages lie 100h paragraphs (4096 bytes) apart, so page 2 is at B800h + 200h = BA00h.
  // Mode 7 stays at B000h whatever the page.
  std::uint16_t segment;  // where the displayed page lies
};

class PcScroll : public ::testing::TestWithParam<ScrollCase> {};

TEST_P(PcScroll, MovesTheDisplayedPageUpAfterTellingTheObserverOfRow0) {
  const ScrollCase& c = GetParam();
  Pc pc;
  Watcher watcher(pc);
  watcher.segment = c.segment;
  pc.set_observer(&watcher);
  pc.set_video_mode(c.mode, c.page);
  fill_rows(pc, c.segment);
  pc.set_cursor(c.page & 7, 12, 34);
  const std::vector<std::uint16_t> before = all_memory(pc);

  pc.scroll_up();

  // The display shows the page at the mode's segment.
  ASSERT_NE(pc.displayed_cells(), nullptr);
  // displayed_cells() is indexed by cell but load() takes a byte offset, hence the factor 2 on one
  // side.
  EXPECT_EQ(pc.displayed_cells()[COLS + 1], pc.load(c.segment, (COLS + 1) * 2));
  ASSERT_EQ(watcher.rows.size(), 1u);
  EXPECT_EQ(watcher.rows[0], std::string(COLS, 'A'));
  EXPECT_EQ(watcher.row1_at_the_time[0], std::string(COLS, 'B'));
  // Row r was filled with 'A' + r, so after moving up by one it must hold 'B' + r; the last row is
  // checked apart because it is new.
  for (int row = 0; row < ROWS - 1; ++row) {
    EXPECT_EQ(row_text(pc, c.segment, row), std::string(COLS, static_cast<char>('B' + row)));
  }
  EXPECT_EQ(row_text(pc, c.segment, ROWS - 1), padded(""));
  // The text comparison looks at characters alone; this one holds the attribute of the new row as
  // well.
  EXPECT_EQ(pc.load(c.segment, (ROWS - 1) * COLS * 2), BLANK);
  std::uint8_t row = 0;
  std::uint8_t col = 0;
  pc.read_cursor(c.page & 7, row, col);
  EXPECT_EQ(row, 12);
  EXPECT_EQ(col, 34);

  // Nothing outside the displayed page moved.
  const std::vector<std::uint16_t> after = all_memory(pc);
  // A paragraph is 16 bytes, or 8 words, so the segment's distance from B000h times 8 is the index
  // of the page's first word: A00h * 8 = 20480 for BA00h.
  const std::size_t first = (static_cast<std::size_t>(c.segment) - 0xB000) * 8;
  for (std::size_t i = 0; i < after.size(); ++i) {
    if (i >= first && i < first + ROWS * COLS) continue;
    ASSERT_EQ(after[i], before[i]) << "word " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Pages, PcScroll,
    ::testing::Values(ScrollCase{"mode3_page0", 3, 0, 0xB800}, ScrollCase{"mode3_page2", 3, 2, 0xBA00},
                      ScrollCase{"mode2_page7", 2, 7, 0xBF00}, ScrollCase{"mode7_page5", 7, 5, 0xB000},
                      ScrollCase{"mode83h_page1", 0x83, 1, 0xB900}),
    [](const auto& info) { return std::string(info.param.name); });

// Mode 1 has 40 columns, mode 4 is graphics, and mode 3 is given page 8, one past the last. In
// these cases there are no displayed cells, and the observer must not be told of a row either.
TEST(PcModel, ScrollWithoutATextPageMovesNothing) {
  for (const std::uint8_t mode : {1, 4, 3}) {
    Pc pc;
    Watcher watcher(pc);
    pc.set_observer(&watcher);
    pc.set_video_mode(mode, mode == 3 ? 8 : 0);
    fill_rows(pc, 0xB800);
    const std::vector<std::uint16_t> before = all_memory(pc);
    pc.scroll_up();
    EXPECT_EQ(pc.displayed_cells(), nullptr) << int{mode};
    EXPECT_TRUE(watcher.rows.empty()) << int{mode};
    EXPECT_EQ(all_memory(pc), before) << int{mode};
  }
}

TEST(PcModel, EachPageKeepsItsOwnCursor) {
  Pc pc;
  // Row and column differ from page to page, so a cursor shared by two pages would be seen. Page 8
  // must read back as 0, 0 and not as the 20, 20 sent to it.
  for (std::uint8_t page = 0; page < 8; ++page) pc.set_cursor(page, page, static_cast<std::uint8_t>(page + 40));
  pc.set_cursor(8, 20, 20);  // the BIOS has no ninth cursor
  for (std::uint8_t page = 0; page < 9; ++page) {
    std::uint8_t row = 0xFF;
    std::uint8_t col = 0xFF;
    pc.read_cursor(page, row, col);
    EXPECT_EQ(row, page < 8 ? page : 0);
    EXPECT_EQ(col, page < 8 ? page + 40 : 0);
  }
}

// The delay counts reads, not time: three reads give 0 and the fourth gives 8. The last read goes
// through the monochrome port and finds the delay already spent.
TEST(PcModel, StatusBit3ReadsOneAfterTheAskedDelay) {
  Pc pc;
  pc.delay_retrace(3);
  std::vector<int> reads;
  for (int i = 0; i < 4; ++i) reads.push_back(pc.in(0x3DA) & 0x08);
  reads.push_back(pc.in(0x3BA) & 0x08);
  EXPECT_EQ(reads, (std::vector<int>{0, 0, 0, 8, 8}));
}

// Bit 3 (08h) turns the display on: 25h and 2Dh differ in that bit alone, as do 01h and 09h. One
// machine takes the writes in turn, so both ports are seen to switch it off and on again.
TEST(PcModel, ModeControlValuesDarkenAndShowTheDisplay) {
  struct Write {
    std::uint16_t port;
    std::uint8_t value;
    bool on;
  };
  Pc pc;
  for (const Write& w : {Write{0x3D8, 0x25, false}, Write{0x3D8, 0x2D, true}, Write{0x3B8, 0x01, false},
                         Write{0x3B8, 0x09, true}}) {
    pc.out(w.port, w.value);
    EXPECT_EQ(pc.display_on(), w.on) << std::hex << w.port << " " << int{w.value};
  }
}

TEST(PcModel, StoresOutsideTheVideoMemoryAreDroppedAndOddOnesSplit) {
  Pc pc;
  const std::vector<std::uint16_t> before = all_memory(pc);
  pc.store(0xA000, 0xFFFE, 0x1234);  // ends at AFFFFh
  // The first byte would still fall on BFFFFh, inside the memory, yet the whole word is dropped.
  pc.store(0xBFFF, 0x000F, 0x1234);  // would cross into C0000h
  pc.store(0xC000, 0x0000, 0x1234);
  pc.store(0xFFFF, 0xFFFF, 0x1234);  // beyond 1 MB
  EXPECT_EQ(all_memory(pc), before);

  pc.store(0xBFFF, 0x000E, 0x5678);  // the very last word
  EXPECT_EQ(pc.load(0xB000, 0xFFFE), 0x5678);
  // The low byte CDh lands in the upper half of word 0 and the high byte ABh in the lower half of
  // word 2. The 20h and 07h beside them are left from the blank cells.
  pc.store(0xB800, 0x0001, 0xABCD);
  EXPECT_EQ(pc.load(0xB800, 0x0000), 0xCD20);
  EXPECT_EQ(pc.load(0xB800, 0x0002), 0x07AB);
  EXPECT_EQ(pc.load(0xB800, 0x0001), 0xABCD);
}

// The bell is no character here: it fills no cell and does not advance the cursor.
TEST(PcModel, BellIsCountedAndToldWithoutTouchingTheScreen) {
  Pc pc;
  Watcher watcher(pc);
  pc.set_observer(&watcher);
  pc.set_cursor(0, 3, 4);
  const std::vector<std::uint16_t> before = all_memory(pc);
  pc.teletype_bell(0);
  pc.teletype_bell(0);
  EXPECT_EQ(pc.bells(), 2);
  EXPECT_EQ(watcher.bells, 2);
  EXPECT_EQ(all_memory(pc), before);
  std::uint8_t row = 0;
  std::uint8_t col = 0;
  pc.read_cursor(0, row, col);
  EXPECT_EQ(row, 3);
  EXPECT_EQ(col, 4);
}

TEST(PcModel, RecordsOnlyWhileAskedAndInOrder) {
  using Op = Pc::Op;
  Pc pc;
  // This call and the store after it come before recording starts, and the last unmask comes after
  // it ends; none of the three may appear in the list.
  pc.mask_interrupts();
  pc.store(0xB800, 0, 0x0741);
  EXPECT_TRUE(pc.events().empty());

  pc.record(true);
  pc.mask_interrupts();
  pc.in(0x3DA);
  pc.out(0x3D8, 0x25);
  pc.store(0xB800, 6, 0x0741);
  pc.set_cursor(2, 24, 79);
  pc.out(0x3D8, 0x2D);
  pc.unmask_interrupts();
  pc.scroll_up();
  pc.teletype_bell(1);
  pc.record(false);
  pc.unmask_interrupts();

  std::vector<std::tuple<Op, int, int>> seen;
  for (const Pc::Event& e : pc.events()) seen.emplace_back(e.op, e.a, e.b);
  // The two numbers depend on the operation: a port read holds the value read, a store holds
  // segment and offset but not the word, and a cursor set packs row and column as 24 * 256 + 79.
  EXPECT_EQ(seen, (std::vector<std::tuple<Op, int, int>>{
                      {Op::Mask, 0, 0},
                      {Op::In, 0x3DA, 0x08},
                      {Op::Out, 0x3D8, 0x25},
                      {Op::Store, 0xB800, 6},
                      {Op::SetCursor, 2, 24 << 8 | 79},
                      {Op::Out, 0x3D8, 0x2D},
                      {Op::Unmask, 0, 0},
                      {Op::Scroll, 0, 0},
                      {Op::Bell, 1, 0},
                  }));
}

}  // namespace
}  // namespace talmo::screen
