/*
 * Keeps video memory as an array of 16-bit cells and answers the writer's BIOS calls, memory
 * stores and port accesses from it. Calls that change the machine, and port reads, first pass
 * through note(), so their order can be replayed even when the call then has no effect. Stores go
 * wherever segment and offset point, while scrolling and the display look only at the page that
 * mode_ and page_ select through displayed_segment().
 */
#include "screen/pc.h"

#include <algorithm>
#include <utility>

namespace talmo::screen {

namespace {

constexpr std::uint16_t COLOUR_STATUS = 0x3DA;
constexpr std::uint16_t MONO_STATUS = 0x3BA;
constexpr std::uint16_t COLOUR_MODE_CONTROL = 0x3D8;
constexpr std::uint16_t MONO_MODE_CONTROL = 0x3B8;
constexpr std::uint8_t VIDEO_ENABLE = 0x08;   // mode-control bit 3, on both adapters
constexpr std::uint8_t OPEN_BUS = 0xFF;       // what a port nobody answers reads
constexpr std::uint16_t COLOUR_SEGMENT = 0xB800;
constexpr std::uint16_t MONO_SEGMENT = 0xB000;
// 100h paragraphs are 4096 bytes, so a page of 2000 cells (4000 bytes) leaves 96 bytes unused
// before the next.
constexpr std::uint16_t PAGE_STEP = 0x100;    // one colour page in paragraphs

}  // namespace

Pc::Pc() { memory_.fill(BLANK); }

void Pc::read_video_mode(std::uint8_t& mode, std::uint8_t& page) const {
  mode = mode_;
  page = page_;
}

void Pc::read_cursor(std::uint8_t page, std::uint8_t& row, std::uint8_t& col) const {
  // The BIOS keeps eight cursors; any other page reads as the top left corner.
  row = page < PAGES ? cursor_row_[page] : 0;
  col = page < PAGES ? cursor_col_[page] : 0;
}

void Pc::set_cursor(std::uint8_t page, std::uint8_t row, std::uint8_t col) {
  note(Op::SetCursor, page, static_cast<std::uint16_t>(row << 8 | col));
  if (page >= PAGES) return;
  cursor_row_[page] = row;
  cursor_col_[page] = col;
}

void Pc::scroll_up() {
  note(Op::Scroll, page_, 0);
  std::uint16_t* cells = displayed_page();
  if (cells == nullptr) return;
  // The observer gets a pointer into live memory, so it must be told before the copy below
  // overwrites row 0.
  if (observer_ != nullptr) observer_->row_scrolled_off(cells);
  std::copy(cells + COLS, cells + ROWS * COLS, cells);
  std::fill(cells + (ROWS - 1) * COLS, cells + ROWS * COLS, BLANK);
}

void Pc::teletype_bell(std::uint8_t page) {
  note(Op::Bell, page, 0);
  ++bells_;
  if (observer_ != nullptr) observer_->bell();
}

void Pc::store(std::uint16_t segment, std::uint16_t offset, std::uint16_t word) {
  note(Op::Store, segment, offset);
  const std::uint32_t address = (std::uint32_t{segment} << 4) + offset;
  // Both bytes of the word must lie inside the memory; a word that straddles its end is dropped
  // whole.
  if (address < MEMORY_BASE || address + 1 >= MEMORY_BASE + MEMORY_BYTES) return;
  const std::uint32_t index = address - MEMORY_BASE;
  if (index % 2 == 0) {
    memory_[index / 2] = word;
    return;
  }
  // At an odd address the word spans two cells: its low byte becomes the high half of the first,
  // its high byte the low half of the next. Storing 0741h at offset 1 puts 41h in cell 0's
  // attribute and 07h in cell 1's character.
  store_byte(index, static_cast<std::uint8_t>(word));
  store_byte(index + 1, static_cast<std::uint8_t>(word >> 8));
}

std::uint16_t Pc::load(std::uint16_t segment, std::uint16_t offset) const {
  const std::uint32_t address = (std::uint32_t{segment} << 4) + offset;
  if (address < MEMORY_BASE || address + 1 >= MEMORY_BASE + MEMORY_BYTES) {
    return static_cast<std::uint16_t>(OPEN_BUS << 8 | OPEN_BUS);
  }
  const std::uint32_t index = address - MEMORY_BASE;
  if (index % 2 == 0) return memory_[index / 2];
  return static_cast<std::uint16_t>(memory_[index / 2] >> 8 | memory_[index / 2 + 1] << 8);
}

void Pc::store_byte(std::uint32_t index, std::uint8_t byte) {
  std::uint16_t& word = memory_[index / 2];
  word = index % 2 == 0 ? static_cast<std::uint16_t>((word & 0xFF00) | byte)
                        : static_cast<std::uint16_t>((word & 0x00FF) | byte << 8);
}

std::uint8_t Pc::in(std::uint16_t port) {
  std::uint8_t value = OPEN_BUS;
  if (port == COLOUR_STATUS || port == MONO_STATUS) {
    // Bit 3 reads 1 at once, or after the reads that tests ask to wait for.
    value = retrace_delay_ > 0 ? 0 : RETRACE;
    // Reads of either status port use up the same delay: after delay_retrace(2), two reads give 0
    // and the third gives RETRACE.
    if (retrace_delay_ > 0) --retrace_delay_;
  }
  note(Op::In, port, value);
  return value;
}

void Pc::out(std::uint16_t port, std::uint8_t value) {
  note(Op::Out, port, value);
  if (port == COLOUR_MODE_CONTROL || port == MONO_MODE_CONTROL) {
    // Either port drives the one flag, whatever the mode: 2Dh has bit 3 set and lights the
    // display, 25h lacks it and darkens it.
    display_on_ = (value & VIDEO_ENABLE) != 0;
  }
}

void Pc::mask_interrupts() {
  note(Op::Mask, 0, 0);
  masked_ = true;
}

void Pc::unmask_interrupts() {
  note(Op::Unmask, 0, 0);
  masked_ = false;
}

void Pc::set_video_mode(std::uint8_t mode, std::uint8_t page) {
  mode_ = mode;
  page_ = page;
}

const std::uint16_t* Pc::displayed_cells() const {
  const std::uint32_t segment = displayed_segment();
  return segment == 0 ? nullptr : &memory_[((segment << 4) - MEMORY_BASE) / 2];
}

std::uint16_t* Pc::displayed_page() { return const_cast<std::uint16_t*>(std::as_const(*this).displayed_cells()); }

std::uint16_t Pc::displayed_segment() const {
  // The top bit of the mode only tells that the BIOS kept the memory when it
  // set the mode; the screen shows the same text page either way.
  const std::uint8_t mode = mode_ & 0x7F;
  if (mode == 7) return MONO_SEGMENT;
  // Page 2 gives B800h + 200h = BA00h; mode 7 above ignores the page number.
  if ((mode == 2 || mode == 3) && page_ < PAGES) return static_cast<std::uint16_t>(COLOUR_SEGMENT + PAGE_STEP * page_);
  return 0;
}

void Pc::record(bool on) { recording_ = on; }

}  // namespace talmo::screen
