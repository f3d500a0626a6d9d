#include "screen/writer.h"

#include <cstddef>

namespace talmo::screen {

namespace {

constexpr std::uint8_t BOTTOM = ROWS - 1;
constexpr std::uint8_t RIGHT = COLS - 1;
constexpr std::uint16_t CELLS = ROWS * COLS;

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

}  // namespace

void Writer::VPROBE() {
  std::uint8_t mode = 0;
  std::uint8_t page = 0;
  pc_.read_video_mode(mode, page);
  state_ = VSTATE{};
  if (mode != 2 && mode != 3 && mode != 7) return;
  state_.VMODE = mode;
  state_.VPAGE = page;
  if (mode == 7) {
    state_.VSEG = 0xB000;
    state_.STPORT = 0x3BA;
    state_.MCPORT = 0x3B8;
    state_.MCON = 0x09;
    state_.MCOFF = 0x01;
  } else {
    state_.STPORT = 0x3DA;
    state_.MCPORT = 0x3D8;
    state_.MCON = 0x2D;
    state_.MCOFF = 0x25;
    if (page > 3) {
      state_.VMODE = 0;
      return;
    }
    state_.VSEG = static_cast<std::uint16_t>(0xB800 + 0x100 * page);
  }
  std::uint8_t row = 0;
  std::uint8_t col = 0;
  pc_.read_cursor(page, row, col);
  // A row below the screen counts as the bottom row, so that every store
  // stays inside the page.
  state_.CROW = row > BOTTOM ? BOTTOM : row;
  state_.CCOL = col;
}

void Writer::SCROFF() {
  pc_.mask_interrupts();
  while ((pc_.in(state_.STPORT) & RETRACE) == 0) {
  }
  pc_.out(state_.MCPORT, state_.MCOFF);
}

void Writer::SCRON() {
  pc_.out(state_.MCPORT, state_.MCON);
  pc_.unmask_interrupts();
}

void Writer::SETCUR() { pc_.set_cursor(state_.VPAGE, state_.CROW, state_.CCOL); }

void Writer::SCRLUP() { pc_.scroll_up(); }

// On the bottom row the scroll makes the new row, with the display on, and
// the cursor is set after it; on any other row the cursor is set while the
// display is still dark.
void Writer::line_end() {
  if (state_.CROW == BOTTOM) {
    SCRON();
    SCRLUP();
    state_.CCOL = 0;
    SETCUR();
    return;
  }
  ++state_.CROW;
  state_.CCOL = 0;
  SETCUR();
  SCRON();
}

void Writer::stay() {
  SETCUR();
  SCRON();
}

void Writer::TXTOUT(std::string_view text) {
  VPROBE();
  if (state_.VMODE == 0) return;
  // A cursor past the right edge: the screen scrolls up one line and the text
  // begins at column 0 of the cursor's row.
  if (state_.CCOL > RIGHT) {
    SCRLUP();
    state_.CCOL = 0;
  }
  Text marked(text);
  std::uint16_t cell = static_cast<std::uint16_t>(state_.CROW * COLS + state_.CCOL);
  SCROFF();
  for (;;) {
    if (marked.at_stay()) return stay();
    if (marked.at_line_end()) return line_end();
    pc_.store(state_.VSEG, static_cast<std::uint16_t>(cell * 2), ATTRIBUTE | marked.take());
    ++cell;
    if (state_.CCOL < RIGHT) {
      ++state_.CCOL;
      continue;
    }
    // A line end right after a full row moves down one row only.
    if (state_.CROW < BOTTOM) {
      if (marked.at_line_end()) return line_end();
      ++state_.CROW;
      state_.CCOL = 0;
      continue;
    }
    SCRON();
    SCRLUP();
    SCROFF();
    state_.CCOL = 0;
    cell = BOTTOM * COLS;
    // The scroll has already made the new row: a line end now just stays.
    if (marked.at_line_end()) return stay();
  }
}

void Writer::CLRSCR() {
  VPROBE();
  if (state_.VMODE == 0) return;
  SCROFF();
  for (std::uint16_t cell = 0; cell < CELLS; ++cell) {
    pc_.store(state_.VSEG, static_cast<std::uint16_t>(cell * 2), BLANK);
  }
  SCRON();
  // The cursor goes home once the display is back on.
  state_.CROW = 0;
  state_.CCOL = 0;
  SETCUR();
}

void Writer::BEEP() {
  std::uint8_t mode = 0;
  std::uint8_t page = 0;
  pc_.read_video_mode(mode, page);
  pc_.teletype_bell(page);
}

}  // namespace talmo::screen
