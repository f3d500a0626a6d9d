// The pieces a console is made of: a display that shows the model of the PC,
// and a source of lines. Each is chosen by what standard output and standard
// input are.
#pragma once

#include <memory>
#include <string_view>

#include "line.h"
#include "screen/pc.h"

namespace talmo::console {

class Display : public screen::Observer {
 public:
  // Brings what shows up to date with the model. False when the output
  // could not be written.
  virtual bool refresh() = 0;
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

enum class SourceStatus { Line, End, Error };

class LineSource {
 public:
  virtual ~LineSource() = default;
  // Waits for the next line. The display is refreshed before any wait.
  virtual SourceStatus next(TypedLine& line) = 0;
  virtual void release() {}
};

// Standard output is a terminal: the terminal is the PC's display.
std::unique_ptr<Display> make_terminal_display(screen::Pc& pc, int fd);
// Standard output is a pipe or a file: the screen as a plain-text record.
// Live, it is also written up to the cursor before each wait for input,
// which only lines from a pipe or a file allow: typed lines are edited.
std::unique_ptr<Display> make_transcript_display(screen::Pc& pc, int fd, bool live);

// Standard input is a terminal: keys read in raw mode, echoed into the model.
std::unique_ptr<LineSource> make_keyboard(screen::Pc& pc, Display& display, int fd);
// Standard input is a pipe or a file: lines as they come, nothing echoed.
std::unique_ptr<LineSource> make_stream_source(Display& display, int fd);

// Code page 437 as UTF-8; 00h shows as a blank.
std::string_view cp437_utf8(unsigned char code);

}  // namespace talmo::console
