// What shows the model of the PC: the terminal drawing the screen, or the
// screen as a plain-text record. Chosen by what standard output is.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "cp437.h"
#include "screen/pc.h"

namespace talmo::console {

// The echo of a line being typed at the keyboard, in cells of the displayed
// page counted from its top left (row × 80 + column): it begins at `from`,
// ends before `to`, and the cursor stands at `cursor`. The cells before
// `from` stay as they are until the line is done.
struct TypedEcho {
  int from;
  int to;
  int cursor;
};

class Display : public screen::Observer {
 public:
  // Brings what shows up to date with the model, while a line is being
  // typed or not. False when the output could not be written.
  virtual bool refresh(const std::optional<TypedEcho>& typing) = 0;
  // The last refresh, then the closing message at the cursor. False when
  // the output could not be written.
  virtual bool close(std::string_view closing) = 0;
  // True once a write has failed; nothing more is written after that.
  virtual bool failed() const = 0;
  // Why the write failed (an errno value), or 0 when it is not known.
  virtual int error() const { return 0; }
  // Gives the terminal back (idempotent; also called on every way out).
  virtual void release() {}
};

// A terminal that can place its cursor anywhere draws the screen, with its
// glyphs in the terminal's character set.
std::unique_ptr<Display> make_screen_display(screen::Pc& pc, int fd, Charset charset);
// Anything else: the screen as a plain-text record on `out` (in UTF-8, or in
// the terminal's character set when `out` is a terminal). When the keyboard
// (a descriptor, or -1) is a terminal, it shows the line being typed after
// the record, and the record too when nothing else shows it there.
std::unique_ptr<Display> make_line_display(screen::Pc& pc, int out, int keyboard, Charset charset);

}  // namespace talmo::console
