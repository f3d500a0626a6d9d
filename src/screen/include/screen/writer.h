// The text screen writer: marked texts straight into the video memory of the
// displayed page, at the BIOS cursor, with the display dark while it writes.
#pragma once

#include <cstdint>
#include <string_view>

#include "screen/pc.h"

namespace talmo::screen {

// The writer's state, probed anew at every call of TXTOUT and CLRSCR.
struct VSTATE {
  std::uint16_t VSEG;
  std::uint16_t STPORT;
  std::uint16_t MCPORT;
  std::uint8_t MCON;
  std::uint8_t MCOFF;
  std::uint8_t VMODE;  // 2, 3 or 7; 0 means output is disabled
  std::uint8_t VPAGE;
  std::uint8_t CROW;
  std::uint8_t CCOL;
};

// Writes to one machine. Nothing of one call carries into the next: each
// call starts from the video mode, the page and the cursor that the machine
// reports then.
class Writer {
 public:
  explicit Writer(Pc& pc) : pc_(pc) {}

  // Shows one marked text at the cursor. The text ends at its first stay or
  // line-end marker; one without a marker ends at its end, as if a stay
  // marker followed. Nothing past text.size() is read. A text of three bytes
  // or more that begins with "_" names its own markers in bytes 2 and 3; a
  // shorter one ends at once, at its "_". A cursor row below the screen
  // counts as row 24; a column past the right edge scrolls the screen up one
  // line and the text begins at column 0 of the cursor's row.
  void TXTOUT(std::string_view text);
  // Fills the displayed page with blanks and puts the cursor at 0,0.
  void CLRSCR();
  // Sounds the bell once, in every video mode.
  void BEEP();

  // What the last call of TXTOUT or CLRSCR probed and where it left off.
  const VSTATE& vstate() const { return state_; }

 private:
  void VPROBE();
  void SCROFF();
  void SCRON();
  void SETCUR();
  void SCRLUP();
  void line_end();
  void stay();

  Pc& pc_;
  VSTATE state_{};
};

}  // namespace talmo::screen
