// The screen as a plain-text record, for standard output that is not a
// terminal that can draw the screen: every row that scrolls off the top is
// written as one line, its trailing blanks dropped, and at the end the rows
// down to the cursor, then the cursor's row up to the cursor.
//
// Nothing ever changes a cell before the cursor again, but for the line
// being typed at the keyboard, so the record is also written before each
// wait for input: up to the cursor, or up to where the typed line's echo
// begins. A program at the other end of the pipes sees each prompt and
// answer as it comes, and the record stays the same.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cp437.h"
#include "display.h"
#include "output.h"
#include "screen/pc.h"

namespace talmo::console {

class Transcript final : public Display {
 public:
  Transcript(screen::Pc& pc, int fd, Charset charset);

  void row_scrolled_off(const std::uint16_t* cells) override;
  void bell() override {}
  bool refresh(const std::optional<TypedEcho>& typing) override;
  bool close(std::string_view closing) override;
  bool failed() const override { return out_.failed(); }
  int error() const override { return out_.error(); }

  // The blanks at the end of what is written that are held back until
  // something follows them on their row.
  std::size_t held_blanks() const { return blanks_; }
  // How far the row written last reaches, the held blanks not counted.
  int column() const { return col_ - static_cast<int>(blanks_); }

 private:
  void write_to(int row, int col);
  void finish_row(const std::uint16_t* row);
  void write_cells(const std::uint16_t* row, int end);

  screen::Pc& pc_;
  Charset charset_;
  // Everything before (row_, col_) of the screen is written, but for the
  // blanks_ blanks just before it.
  int row_ = 0, col_ = 0;
  std::size_t blanks_ = 0;
  Output out_;
};

}  // namespace talmo::console
