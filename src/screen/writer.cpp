#include "screen/writer.h"

#include <cstddef>

namespace talmo::screen {

namespace {

constexpr std::uint8_t BOTTOM = ROWS - 1;
constexpr std::uint8_t RIGHT = COLS - 1;
constexpr std::uint16_t CELLS = ROWS * COLS;

Pc* machine = nullptr;
VSTATE state{};

Pc& own_model() {
  static Pc pc;
  return pc;
}

Pc& pc() { return machine != nullptr ? *machine : own_model(); }

void VPROBE() {
  std::uint8_t mode = 0;
  std::uint8_t page = 0;
  pc().read_video_mode(mode, page);
  state = VSTATE{};
  if (mode != 2 && mode != 3 && mode != 7) return;
  state.VMODE = mode;
  state.VPAGE = page;
  if (mode == 7) {
    state.VSEG = 0xB000;
    state.STPORT = 0x3BA;
    state.MCPORT = 0x3B8;
    state.MCON = 0x09;
    state.MCOFF = 0x01;
  } else {
    state.STPORT = 0x3DA;
    state.MCPORT = 0x3D8;
    state.MCON = 0x2D;
    state.MCOFF = 0x25;
    if (page > 3) {
      state.VMODE = 0;
      return;
    }
    state.VSEG = static_cast<std::uint16_t>(0xB800 + 0x100 * page);
  }
  std::uint8_t row = 0;
  std::uint8_t col = 0;
  pc().read_cursor(page, row, col);
  // A row below the screen counts as the bottom row, so that every store
  // stays inside the page.
  state.CROW = row > BOTTOM ? BOTTOM : row;
  state.CCOL = col;
}

void SCROFF() {
  pc().mask_interrupts();
  while ((pc().in(state.STPORT) & RETRACE) == 0) {
  }
  pc().out(state.MCPORT, state.MCOFF);
}

void SCRON() {
  pc().out(state.MCPORT, state.MCON);
  pc().unmask_interrupts();
}

void SETCUR() { pc().set_cursor(state.VPAGE, state.CROW, state.CCOL); }

void SCRLUP() { pc().scroll_up(); }

// The text's bytes, with its two markers; its end reads as a stay marker.
class Text {
 public:
  explicit Text(std::string_view text) : text_(text) {
    // Only a text long enough to hold both names names its own markers; a
    // shorter one that begins with "_" ends at once, at the default stay marker.
    if (text.size() >= 3 && byte(0) == '_') {
      stay_ = byte(1);
      line_end_ = byte(2);
      next_ = 3;
    }
  }
  bool at_stay() const { return next_ == text_.size() || byte(next_) == stay_; }
  bool at_line_end() const { return next_ < text_.size() && byte(next_) == line_end_; }
  std::uint8_t take() { return byte(next_++); }

 private:
  std::uint8_t byte(std::size_t i) const { return static_cast<std::uint8_t>(text_[i]); }

  std::string_view text_;
  std::size_t next_ = 0;
  std::uint8_t stay_ = '_';
  std::uint8_t line_end_ = '<';
};

void line_end() {
  if (state.CROW == BOTTOM) {
    SCRON();
    SCRLUP();
    state.CCOL = 0;
    SETCUR();
    return;
  }
  ++state.CROW;
  state.CCOL = 0;
  SETCUR();
  SCRON();
}

void stay() {
  SETCUR();
  SCRON();
}

}  // namespace

void attach(Pc& pc) { machine = &pc; }

const VSTATE& vstate() { return state; }

void TXTOUT(std::string_view text) {
  VPROBE();
  if (state.VMODE == 0) return;
  // A cursor past the right edge: the screen scrolls up one line and the text
  // begins at column 0 of the cursor's row.
  if (state.CCOL > RIGHT) {
    SCRLUP();
    state.CCOL = 0;
  }
  Text marked(text);
  std::uint16_t cell = static_cast<std::uint16_t>(state.CROW * COLS + state.CCOL);
  SCROFF();
  for (;;) {
    if (marked.at_stay()) return stay();
    if (marked.at_line_end()) return line_end();
    pc().store(state.VSEG, static_cast<std::uint16_t>(cell * 2), ATTRIBUTE | marked.take());
    ++cell;
    if (state.CCOL < RIGHT) {
      ++state.CCOL;
      continue;
    }
    // A line end right after a full row moves down one row only.
    if (state.CROW < BOTTOM) {
      if (marked.at_line_end()) return line_end();
      ++state.CROW;
      state.CCOL = 0;
      continue;
    }
    SCRON();
    SCRLUP();
    SCROFF();
    state.CCOL = 0;
    cell = BOTTOM * COLS;
    // The scroll has already made the new row: a line end now just stays.
    if (marked.at_line_end()) return stay();
  }
}

void CLRSCR() {
  VPROBE();
  if (state.VMODE == 0) return;
  SCROFF();
  for (std::uint16_t cell = 0; cell < CELLS; ++cell) {
    pc().store(state.VSEG, static_cast<std::uint16_t>(cell * 2), BLANK);
  }
  SCRON();
  state.CROW = 0;
  state.CCOL = 0;
  SETCUR();
}

void BEEP() {
  std::uint8_t mode = 0;
  std::uint8_t page = 0;
  pc().read_video_mode(mode, page);
  pc().teletype_bell(page);
}

}  // namespace talmo::screen
