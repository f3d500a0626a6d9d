// The terminal as the PC's display. It keeps a copy of what the terminal
// shows and, on each refresh, writes only the cells that differ from the
// model's displayed page, then puts the terminal's cursor at the BIOS
// cursor, all in one write. The terminal stays in its normal screen, so the
// last screen is still there after the program ends.
#include <sys/ioctl.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <string>

#include "console/fdio.h"
#include "cp437.h"
#include "display.h"
#include "tty.h"

namespace talmo::console {
namespace {

using screen::COLS;
using screen::ROWS;

// Unchanged cells between two changes that are cheaper to write again than
// to jump over with a cursor move.
constexpr int GAP = 4;

struct Size {
  int rows;
  int cols;
};

// The part of the 80 x 25 screen that the terminal has room for.
Size room_on(int fd) {
  winsize ws{};
  if (::ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return {ROWS, COLS};
  return {std::min<int>(ws.ws_row, ROWS), std::min<int>(ws.ws_col, COLS)};
}

// The first of `size` lines (or columns) out of `total` that keeps `cursor`
// in view, moved as little as it takes from `first`.
int keep_in_view(int first, int size, int total, int cursor) {
  first = std::clamp(first, cursor - size + 1, cursor);
  return std::clamp(first, 0, total - size);
}

// 00h and the blank look the same; every other code has its own glyph.
unsigned char shown_as(std::uint16_t cell) {
  const auto code = static_cast<unsigned char>(cell & 0xFF);
  return code == 0 ? ' ' : code;
}

class TerminalDisplay final : public Display {
 public:
  TerminalDisplay(screen::Pc& pc, int fd) : pc_(pc), fd_(fd) {
    tty::install();
    tty::show_on(fd);
  }
  ~TerminalDisplay() override { release(); }

  bool refresh(const std::optional<TypedEcho>& typing) override;
  bool close(std::string_view closing) override;
  bool failed() const override { return failed_; }
  int error() const override { return error_; }
  void release() override { tty::show_on(-1); }

  void row_scrolled_off(const std::uint16_t*) override {}
  void bell() override { ++bells_; }

 private:
  struct Cursor {
    int row;
    int col;
  };
  Cursor bios_cursor() const;
  void follow(Cursor cursor);
  void clear_terminal();
  void draw_changes(const std::uint16_t* cells);
  void draw_row(int row, const std::uint16_t* cells);
  void move_to(int row, int col);
  bool send();

  screen::Pc& pc_;
  const int fd_;
  std::string out_;  // what the next write sends
  std::array<unsigned char, ROWS * COLS> shown_{};
  Size room_{ROWS, COLS};
  int top_ = 0;  // the screen's row and column at the terminal's top left
  int left_ = 0;
  bool stale_ = true;  // the terminal must be cleared and drawn anew
  int redraws_seen_ = 0;
  int bells_ = 0;
  bool failed_ = false;
  int error_ = 0;
  // Where the terminal's cursor stands, in screen cells; -1 when unknown.
  int at_row_ = -1;
  int at_col_ = -1;
};

bool TerminalDisplay::refresh(const std::optional<TypedEcho>&) {
  if (failed_) return false;
  if (tty::redraws() != redraws_seen_) {
    redraws_seen_ = tty::redraws();
    stale_ = true;
  }
  if (stale_) room_ = room_on(fd_);
  if (const std::uint16_t* cells = pc_.displayed_cells()) {
    const Cursor cursor = bios_cursor();
    follow(cursor);
    if (stale_) clear_terminal();
    draw_changes(cells);
    move_to(cursor.row, cursor.col);
  } else if (stale_) {
    clear_terminal();
  }
  out_.append(static_cast<std::size_t>(bells_), '\a');
  bells_ = 0;
  return send();
}

bool TerminalDisplay::close(std::string_view closing) {
  if (!refresh(std::nullopt)) return false;
  out_ = closing;
  at_row_ = at_col_ = -1;
  return send();
}

TerminalDisplay::Cursor TerminalDisplay::bios_cursor() const {
  std::uint8_t mode = 0, page = 0, row = 0, col = 0;
  pc_.read_video_mode(mode, page);
  pc_.read_cursor(page, row, col);
  return {std::min<int>(row, ROWS - 1), std::min<int>(col, COLS - 1)};
}

// A terminal smaller than the screen shows the part that holds the cursor.
void TerminalDisplay::follow(Cursor cursor) {
  const int top = keep_in_view(top_, room_.rows, ROWS, cursor.row);
  const int left = keep_in_view(left_, room_.cols, COLS, cursor.col);
  if (top != top_ || left != left_) stale_ = true;
  top_ = top;
  left_ = left;
}

void TerminalDisplay::clear_terminal() {
  out_ += "\x1b[H\x1b[2J";
  shown_.fill(' ');
  at_row_ = top_;
  at_col_ = left_;
  stale_ = false;
}

void TerminalDisplay::draw_changes(const std::uint16_t* cells) {
  for (int row = top_; row < top_ + room_.rows; ++row) draw_row(row, cells + row * COLS);
}

// Writes each run of changed cells of one row, runs that lie close together
// as one.
void TerminalDisplay::draw_row(int row, const std::uint16_t* cells) {
  unsigned char* shown = shown_.data() + row * COLS;
  const int end = left_ + room_.cols;
  const auto changed = [&](int col) { return shown[col] != shown_as(cells[col]); };
  int col = left_;
  while (col < end) {
    if (!changed(col)) {
      ++col;
      continue;
    }
    int last = col;
    for (int next = col + 1; next < end && next - last <= GAP; ++next)
      if (changed(next)) last = next;
    move_to(row, col);
    for (; col <= last; ++col) {
      shown[col] = shown_as(cells[col]);
      out_ += cp437_utf8(shown[col]);
    }
    // After the terminal's last column the cursor waits to wrap.
    at_col_ = col;
    if (col == end) at_row_ = -1;
  }
}

void TerminalDisplay::move_to(int row, int col) {
  if (row == at_row_ && col == at_col_) return;
  out_ += "\x1b[" + std::to_string(row - top_ + 1) + ';' + std::to_string(col - left_ + 1) + 'H';
  at_row_ = row;
  at_col_ = col;
}

bool TerminalDisplay::send() {
  if (!write_all(fd_, out_)) {
    failed_ = true;
    error_ = errno;
    tty::show_on(-1);
    return false;
  }
  out_.clear();
  return true;
}

}  // namespace

std::unique_ptr<Display> make_terminal_display(screen::Pc& pc, int fd) {
  return std::make_unique<TerminalDisplay>(pc, fd);
}

}  // namespace talmo::console
