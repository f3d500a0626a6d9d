#include "line_editor.h"

#include <algorithm>

#include "console/console.h"
#include "cp437.h"

namespace talmo::console {
namespace {

using screen::COLS;
using screen::ROWS;

constexpr int CELLS = ROWS * COLS;
constexpr int TAB_STOP = 8;

constexpr char CTRL_A = 0x01, CTRL_C = 0x03, CTRL_D = 0x04, CTRL_E = 0x05, CTRL_H = 0x08,
               CTRL_K = 0x0B, CTRL_U = 0x15, CTRL_W = 0x17, DEL = 0x7F;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The code that a typed character stands for: ASCII as itself, control
// characters included; the minus sign and the dashes as "-"; else the
// upper half of code page 437, whose glyphs are characters of their own
// (those of 01h..1Fh would be typed as the control characters).
std::optional<unsigned char> typed_code(char32_t code) {
  if (code < 0x80) return static_cast<unsigned char>(code);
  if (stands_for_minus(code)) return '-';
  return cp437_high_code(code);
}

}  // namespace

void LineEditor::begin() {
  line_.clear();
  cursor_ = 0;
  insert_ = true;
  recalled_ = history_.size();
  typing_.clear();
  std::uint8_t mode = 0, page = 0, row = 0, col = 0;
  pc_.read_video_mode(mode, page);
  pc_.read_cursor(page, row, col);
  origin_ = std::min<int>(row, ROWS - 1) * COLS + std::min<int>(col, COLS - 1);
  drawn_to_ = origin_;
  lay_out();
}

LineEditor::Outcome LineEditor::press(const Key& key) {
  switch (key.kind) {
    case Key::Char: return on_char(key.code);
    case Key::Escape: erase(0, line_.size()); break;
    case Key::Up: older(); break;
    case Key::Down: newer(); break;
    case Key::F3: newest(); break;
    case Key::Left: cursor_ = cursor_ > 0 ? cursor_ - 1 : 0; break;
    case Key::Right: cursor_ = std::min(cursor_ + 1, line_.size()); break;
    case Key::Home: cursor_ = 0; break;
    case Key::End: cursor_ = line_.size(); break;
    case Key::Insert: insert_ = !insert_; break;
    case Key::Delete: erase(cursor_, std::min(cursor_ + 1, line_.size())); break;
    case Key::Ignored: return Outcome::Editing;
  }
  redraw();
  return Outcome::Editing;
}

LineEditor::Outcome LineEditor::on_char(char32_t code) {
  switch (code) {
    case '\r':
    case '\n': remember(); return finish(Outcome::Line);
    case CTRL_C: return finish(Outcome::Interrupt);
    case CTRL_D:
      if (line_.empty()) return finish(Outcome::End);
      return Outcome::Editing;
    case CTRL_A: cursor_ = 0; break;
    case CTRL_E: cursor_ = line_.size(); break;
    case CTRL_H:
    case DEL: erase(cursor_ > 0 ? cursor_ - 1 : 0, cursor_); break;
    case CTRL_K: erase(cursor_, line_.size()); break;
    case CTRL_U: erase(0, cursor_); break;
    case CTRL_W: kill_word(); break;
    case 0: return Outcome::Editing;
    default: type(code);
  }
  redraw();
  return Outcome::Editing;
}

// A character that the line cannot take rings the bell and shows nothing.
void LineEditor::type(char32_t code) {
  const std::optional<unsigned char> c = typed_code(code);
  const bool replaces = !insert_ && cursor_ < line_.size();
  if (!c || (!replaces && line_.size() == MAX_LENGTH)) {
    bell();
    return;
  }
  if (replaces)
    line_[cursor_] = static_cast<char>(*c);
  else
    line_.insert(cursor_, 1, static_cast<char>(*c));
  ++cursor_;
}

void LineEditor::erase(std::size_t from, std::size_t to) {
  line_.erase(from, to - from);
  cursor_ = from;
}

// Ctrl-W: the blanks before the cursor and the word before them.
void LineEditor::kill_word() {
  std::size_t from = cursor_;
  while (from > 0 && is_blank(line_[from - 1])) --from;
  while (from > 0 && !is_blank(line_[from - 1])) --from;
  erase(from, cursor_);
}

void LineEditor::older() {
  if (recalled_ == 0) return;
  if (recalled_ == history_.size()) typing_ = line_;
  show(history_[--recalled_]);
}

// Past the newest history line comes the line being typed.
void LineEditor::newer() {
  if (recalled_ == history_.size()) return;
  ++recalled_;
  show(recalled_ == history_.size() ? typing_ : history_[recalled_]);
}

// F3: the newest history line.
void LineEditor::newest() {
  if (history_.empty()) return;
  if (recalled_ == history_.size()) typing_ = line_;
  recalled_ = history_.size() - 1;
  show(history_.back());
}

void LineEditor::show(const std::string& text) {
  line_ = text;
  cursor_ = line_.size();
}

void LineEditor::remember() {
  if (line_.empty() || (!history_.empty() && history_.back() == line_)) return;
  history_.push_back(line_);
  if (history_.size() > HISTORY) history_.pop_front();
}

// The cursor goes behind the whole line. Ctrl-C is echoed there as the
// character it is, and the line is given up; a line that is done moves the
// cursor to the start of the next row.
LineEditor::Outcome LineEditor::finish(Outcome outcome) {
  if (outcome == Outcome::Interrupt) line_ += static_cast<char>(CTRL_C);
  cursor_ = line_.size();
  redraw();
  if (outcome != Outcome::Interrupt) {
    int at = starts_.back() + origin_;
    at += COLS - at % COLS;
    if (at == CELLS) {
      pc_.scroll_up();
      at -= COLS;
    }
    put_cursor(at);
  }
  return outcome;
}

TypedEcho LineEditor::echo() const {
  return {origin_, origin_ + starts_.back(), origin_ + starts_[cursor_]};
}

// Writes the echo of the whole line anew, blanks what it no longer covers,
// and puts the cursor at the cursor's character.
void LineEditor::redraw() {
  lay_out();
  scroll_into_view();
  const int end = origin_ + static_cast<int>(cells_.size());
  for (std::size_t i = 0; i < cells_.size(); ++i) store(origin_ + static_cast<int>(i), cells_[i]);
  for (int at = end; at < drawn_to_; ++at) store(at, screen::BLANK);
  drawn_to_ = end;
  put_cursor(origin_ + starts_[cursor_]);
}

void LineEditor::lay_out() {
  cells_.clear();
  starts_.clear();
  for (const char ch : line_) {
    const auto c = static_cast<unsigned char>(ch);
    starts_.push_back(static_cast<int>(cells_.size()));
    if (c == '\t') {
      const int col = (origin_ + static_cast<int>(cells_.size())) % COLS;
      cells_.insert(cells_.end(), static_cast<std::size_t>(TAB_STOP - col % TAB_STOP), screen::BLANK);
    } else if (c < 0x20) {
      cells_.push_back(screen::ATTRIBUTE | '^');
      cells_.push_back(static_cast<std::uint16_t>(screen::ATTRIBUTE | (c + 0x40)));
    } else {
      cells_.push_back(static_cast<std::uint16_t>(screen::ATTRIBUTE | c));
    }
  }
  starts_.push_back(static_cast<int>(cells_.size()));
}

// As the teletype does, the screen scrolls up until the last cell and the
// cursor are on it.
void LineEditor::scroll_into_view() {
  const int last = origin_ + std::max(static_cast<int>(cells_.size()) - 1, starts_[cursor_]);
  for (int over = last - (CELLS - 1); over > 0; over -= COLS) {
    pc_.scroll_up();
    origin_ -= COLS;
    drawn_to_ -= COLS;
  }
}

// Only a displayed text page has cells to store into.
void LineEditor::store(int at, std::uint16_t word) {
  const std::uint16_t segment = pc_.displayed_segment();
  if (segment == 0 || at < 0) return;
  pc_.store(segment, static_cast<std::uint16_t>(at * 2), word);
}

void LineEditor::put_cursor(int at) {
  std::uint8_t mode = 0, page = 0;
  pc_.read_video_mode(mode, page);
  pc_.set_cursor(page, static_cast<std::uint8_t>(at / COLS), static_cast<std::uint8_t>(at % COLS));
}

// The console's own bell: the BIOS teletype of the bell character.
void LineEditor::bell() {
  std::uint8_t mode = 0, page = 0;
  pc_.read_video_mode(mode, page);
  pc_.teletype_bell(page);
}

}  // namespace talmo::console
