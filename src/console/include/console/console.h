// The Linux stand-ins for the DOS console: the display that shows the model
// of the PC (a terminal, or a plain-text transcript when standard output is
// not a terminal) and the line read from standard input (typed keys with
// echo and editing, or lines from a pipe or file).
#pragma once

#include <memory>
#include <string_view>

#include "screen/pc.h"

namespace talmo::console {

inline constexpr int LINE_LENGTH = 80;

// Whether a typed character stands for "-": the minus sign and the dashes,
// which text pasted from a document often has in place of the hyphen.
constexpr bool stands_for_minus(char32_t code) {
  return code == U'\u2212' || (code >= U'\u2010' && code <= U'\u2015');
}

enum class ReadStatus {
  Line,          // LINE holds the line's first 80 characters, blank padded
  End,           // end of input
  Error,         // the input could not be read
  OutputFailed,  // what was shown could not be written: stop at once
  Interrupted,   // Ctrl-C was typed: stop at once
};

class Console {
 public:
  virtual ~Console() = default;
  // Brings the display up to date, then reads one line into LINE.
  virtual ReadStatus read_line(char (&LINE)[LINE_LENGTH]) = 0;
  // Brings the display up to date, writes the closing message to standard
  // output and gives the terminal back. Returns the exit status: 0, or
  // non-zero when the output could not be written.
  virtual int stop(std::string_view closing) = 0;
  // After OutputFailed or Interrupted: ends without the closing message,
  // gives the terminal back, and returns the exit status (130 after Ctrl-C,
  // as for a program that SIGINT ends).
  virtual int abandon() = 0;
};

// The console for this process's standard input and output, showing pc.
std::unique_ptr<Console> open_console(screen::Pc& pc);

}  // namespace talmo::console
