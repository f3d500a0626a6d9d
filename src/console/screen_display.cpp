// The terminal as the PC's display. It keeps a copy of what the terminal
// shows and, on each refresh, writes only the cells that differ from the
// model's displayed page, then puts the terminal's cursor at the BIOS
// cursor, all in one write. The terminal stays in its normal screen, so the
// last screen is still there after the program ends.
//
// When the terminal has room for the whole screen, a row that scrolls off
// the top of the model is first brought up to date on the terminal, then
// the terminal scrolls too: the row goes into the terminal's scrollback, and
// a terminal taller than the screen keeps it in view above the screen. A
// smaller terminal shows the part of the screen that holds the cursor.
#include <sys/ioctl.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "cp437.h"
#include "display.h"
#include "output.h"
#include "tty.h"

namespace talmo::console {
namespace {

using screen::COLS;
using screen::ROWS;

// Unchanged cells between two changes that are cheaper to write again than
// to jump over with a cursor move.
constexpr int GAP = 4;
// Output leaves in blocks of about this size, or at each refresh.
constexpr std::size_t BLOCK = 64 * 1024;

struct Size {
  int rows;
  int cols;
};

Size window_of(int fd) {
  winsize ws{};
  if (::ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return {ROWS, COLS};
  return {ws.ws_row, ws.ws_col};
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

class ScreenDisplay final : public Display {
 public:
  ScreenDisplay(screen::Pc& pc, int fd, Charset charset) : pc_(pc), fd_(fd), charset_(charset), out_(fd) {
    tty::install();
    tty::show_on(fd);
  }
  ~ScreenDisplay() override { release(); }

  bool refresh(const std::optional<TypedEcho>& typing) override;
  bool close(std::string_view closing) override;
  bool failed() const override { return out_.failed(); }
  int error() const override { return out_.error(); }
  void release() override { tty::show_on(-1); }

  void row_scrolled_off(const std::uint16_t* cells) override;
  void bell() override { ++bells_; }

 private:
  struct Cursor {
    int row;
    int col;
  };
  Cursor bios_cursor() const;
  bool whole_screen() const { return room_.rows == ROWS && room_.cols == COLS; }
  void take_size();
  void follow(Cursor cursor);
  void clear_terminal();
  void draw_changes(const std::uint16_t* cells);
  void draw_row(int row, const std::uint16_t* cells);
  void move_to(int row, int col);
  bool send();

  screen::Pc& pc_;
  const int fd_;
  const Charset charset_;
  Output out_;
  std::array<unsigned char, ROWS * COLS> shown_{};
  Size window_{ROWS, COLS};
  Size room_{ROWS, COLS};  // the part of the 80 x 25 screen that the window has room for
  int top_ = 0;            // the screen's row and column at the top left of that part
  int left_ = 0;
  int below_ = 0;          // the window's rows above the screen, which hold rows scrolled off
  bool stale_ = true;      // the terminal must be cleared and drawn anew
  int redraws_seen_ = 0;
  int bells_ = 0;
  // Where the terminal's cursor stands, in screen cells; -1 when unknown.
  int at_row_ = -1;
  int at_col_ = -1;
};

bool ScreenDisplay::refresh(const std::optional<TypedEcho>&) {
  if (out_.failed()) return false;
  if (tty::redraws() != redraws_seen_) {
    redraws_seen_ = tty::redraws();
    stale_ = true;
  }
  if (stale_) take_size();
  if (const std::uint16_t* cells = pc_.displayed_cells()) {
    const Cursor cursor = bios_cursor();
    follow(cursor);
    if (stale_) clear_terminal();
    draw_changes(cells);
    move_to(cursor.row, cursor.col);
  } else if (stale_) {
    clear_terminal();
  }
  out_.add(static_cast<std::size_t>(bells_), '\a');
  bells_ = 0;
  return send();
}

bool ScreenDisplay::close(std::string_view closing) {
  if (!refresh(std::nullopt)) return false;
  out_.add(closing);
  at_row_ = at_col_ = -1;
  return send();
}

void ScreenDisplay::row_scrolled_off(const std::uint16_t* cells) {
  if (out_.failed()) return;
  if (stale_) {
    take_size();
    clear_terminal();
  }
  if (!whole_screen()) return;
  draw_row(0, cells);
  if (below_ + ROWS < window_.rows) {
    ++below_;
  } else {
    move_to(ROWS - 1, 0);
    out_.add("\n");
  }
  std::copy(shown_.begin() + COLS, shown_.end(), shown_.begin());
  std::fill(shown_.end() - COLS, shown_.end(), ' ');
  at_row_ = at_col_ = -1;
  if (out_.size() >= BLOCK) send();
}

ScreenDisplay::Cursor ScreenDisplay::bios_cursor() const {
  std::uint8_t mode = 0, page = 0, row = 0, col = 0;
  pc_.read_video_mode(mode, page);
  pc_.read_cursor(page, row, col);
  return {std::min<int>(row, ROWS - 1), std::min<int>(col, COLS - 1)};
}

void ScreenDisplay::take_size() {
  window_ = window_of(fd_);
  room_ = {std::min(window_.rows, ROWS), std::min(window_.cols, COLS)};
}

void ScreenDisplay::follow(Cursor cursor) {
  const int top = keep_in_view(top_, room_.rows, ROWS, cursor.row);
  const int left = keep_in_view(left_, room_.cols, COLS, cursor.col);
  if (top != top_ || left != left_) stale_ = true;
  top_ = top;
  left_ = left;
}

void ScreenDisplay::clear_terminal() {
  out_.add("\x1b[H\x1b[2J");
  shown_.fill(' ');
  below_ = 0;
  at_row_ = top_;
  at_col_ = left_;
  stale_ = false;
}

void ScreenDisplay::draw_changes(const std::uint16_t* cells) {
  for (int row = top_; row < top_ + room_.rows; ++row) draw_row(row, cells + row * COLS);
}

// Writes each run of changed cells of one row, runs that lie close together
// as one.
void ScreenDisplay::draw_row(int row, const std::uint16_t* cells) {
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
      out_.add(cp437_glyph(shown[col], charset_));
    }
    // After the terminal's last column the cursor waits to wrap.
    at_col_ = col;
    if (col == end) at_row_ = -1;
  }
}

void ScreenDisplay::move_to(int row, int col) {
  if (row == at_row_ && col == at_col_) return;
  out_.add("\x1b[" + std::to_string(below_ + row - top_ + 1) + ';' + std::to_string(col - left_ + 1) + 'H');
  at_row_ = row;
  at_col_ = col;
}

// A terminal that takes nothing more gets no line end from a signal either.
bool ScreenDisplay::send() {
  if (out_.send()) return true;
  tty::show_on(-1);
  return false;
}

}  // namespace

std::unique_ptr<Display> make_screen_display(screen::Pc& pc, int fd, Charset charset) {
  return std::make_unique<ScreenDisplay>(pc, fd, charset);
}

}  // namespace talmo::console
