#include "transcript.h"

#include <algorithm>

namespace talmo::console {
namespace {

using screen::COLS;
using screen::ROWS;

// Output leaves in blocks of about this size, or before input is awaited.
constexpr std::size_t BLOCK = 64 * 1024;

}  // namespace

Transcript::Transcript(screen::Pc& pc, int fd, Charset charset) : pc_(pc), charset_(charset), out_(fd) {
  out_.reserve(2 * BLOCK);
}

void Transcript::row_scrolled_off(const std::uint16_t* cells) {
  if (row_ > 0) {
    --row_;  // written already
  } else {
    finish_row(cells);
    col_ = 0;
  }
  if (out_.size() >= BLOCK) out_.send();
}

bool Transcript::refresh(const std::optional<TypedEcho>& typing) {
  std::uint8_t mode = 0, page = 0, row = 0, col = 0;
  pc_.read_video_mode(mode, page);
  pc_.read_cursor(page, row, col);
  if (typing)
    write_to(typing->from / COLS, typing->from % COLS);
  else
    write_to(row, col);
  return out_.send();
}

bool Transcript::close(std::string_view closing) {
  refresh(std::nullopt);
  out_.add(blanks_, ' ');  // the cursor's row keeps its blanks
  blanks_ = 0;
  out_.add(closing);
  return out_.send();
}

// Writes every cell before (row, col) that is not written yet.
void Transcript::write_to(int row, int col) {
  const std::uint16_t* cells = pc_.displayed_cells();
  if (cells == nullptr) return;
  const int last_row = std::min(row, ROWS - 1);
  const int last_col = std::min(col, COLS);
  for (; row_ < last_row; ++row_, col_ = 0) finish_row(cells + row_ * COLS);
  if (row_ == last_row && col_ < last_col) {
    write_cells(cells + row_ * COLS, last_col);
    col_ = last_col;
  }
}

// The rest of the row from the next cell to write, without its trailing blanks.
void Transcript::finish_row(const std::uint16_t* row) {
  write_cells(row, COLS);
  blanks_ = 0;
  out_.add("\n");
}

// The row's cells from the next one to write up to column end. Blanks are
// held back until something follows them on the row.
void Transcript::write_cells(const std::uint16_t* row, int end) {
  for (int c = col_; c < end; ++c) {
    const unsigned char code = row[c] & 0xFF;
    if (code == ' ' || code == 0) {
      ++blanks_;
      continue;
    }
    out_.add(blanks_, ' ');
    blanks_ = 0;
    out_.add(cp437_glyph(code, charset_));
  }
}


}  // namespace talmo::console
