// The line typed at the keyboard, edited as on the DOS command line with its
// history and with the habits of a Linux shell, and echoed into the model at
// the BIOS cursor of the displayed page as the DOS console echoes it: a
// control character as "^" and its letter, a tab as blanks to the next
// multiple of eight columns, wrapping after column 79 and scrolling after
// row 24. Fed one key at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "display.h"
#include "keys.h"
#include "screen/pc.h"

namespace talmo::console {

class LineEditor {
 public:
  static constexpr std::size_t MAX_LENGTH = 80;  // what the dialogue reads of a line
  static constexpr std::size_t HISTORY = 100;    // lines that Up can bring back

  enum class Outcome : std::uint8_t {
    Editing,    // the line goes on
    Line,       // Enter: line() is the line, and the cursor is on the next row
    End,        // Ctrl-D on an empty line: the end of the input
    Interrupt,  // Ctrl-C: "^C" shows after the line
  };

  explicit LineEditor(screen::Pc& pc) : pc_(pc) {}

  // An empty line, its echo at the BIOS cursor, in insert mode.
  void begin();
  Outcome press(const Key& key);

  // The characters typed, in code page 437.
  const std::string& line() const { return line_; }
  TypedEcho echo() const;

 private:
  Outcome on_char(char32_t code);
  void type(char32_t code);
  void erase(std::size_t from, std::size_t to);
  void kill_word();
  void older();
  void newer();
  void newest();
  void show(const std::string& text);
  void remember();
  Outcome finish(Outcome outcome);

  void redraw();
  void lay_out();
  void scroll_into_view();
  void store(int at, std::uint16_t word);
  void put_cursor(int at);
  void bell();

  screen::Pc& pc_;
  std::string line_;
  std::size_t cursor_ = 0;  // where the next character goes, 0..line_.size()
  bool insert_ = true;      // else a character typed replaces the one under the cursor

  std::deque<std::string> history_;
  std::size_t recalled_ = 0;  // the history line on show; history_.size() for the line being typed
  std::string typing_;        // the line being typed, while a history line is on show

  // The echo, in cells of the displayed page from its top left.
  int origin_ = 0;                  // the first cell of the line
  int drawn_to_ = 0;                // past the last cell that the echo has written
  std::vector<std::uint16_t> cells_;  // the echo of the line
  std::vector<int> starts_;         // where each character's cells begin; then where the echo ends
};

}  // namespace talmo::console
