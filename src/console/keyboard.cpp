// The keyboard on a terminal, standing in for the DOS console's line input:
// keys are read in raw mode, each typed character is echoed into the model
// at the BIOS cursor, and the line is edited there until Enter ends it.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cp437.h"
#include "display.h"
#include "line_source.h"
#include "tty.h"

namespace talmo::console {
namespace {

using screen::COLS;
using screen::ROWS;

constexpr std::size_t MAX_TYPED = 127;  // what the DOS console takes on a line
constexpr std::size_t MAX_RECALLED = 100;
constexpr int SEQUENCE_WAIT_MS = 50;  // how long the rest of a key's bytes may take
constexpr std::size_t MAX_SEQUENCE = 16;
constexpr unsigned char ESC = 0x1B;

// The console's output into the model, at the cursor of the displayed page,
// as the BIOS teletype places it: wrapping after column 79, scrolling after
// row 24.
class Echo {
 public:
  explicit Echo(screen::Pc& pc) : pc_(pc) {}

  void put(unsigned char code) {
    At at = cursor();
    store(at, screen::ATTRIBUTE | code);
    if (at.col < COLS - 1) {
      ++at.col;
    } else {
      at.col = 0;
      next_row(at);
    }
    pc_.set_cursor(at.page, at.row, at.col);
  }

  // Takes back the cell before the cursor, across a wrap to the row above.
  void back() {
    At at = cursor();
    if (at.col > 0) {
      --at.col;
    } else if (at.row > 0) {
      --at.row;
      at.col = COLS - 1;
    } else {
      return;
    }
    store(at, screen::BLANK);
    pc_.set_cursor(at.page, at.row, at.col);
  }

  void new_line() {
    At at = cursor();
    at.col = 0;
    next_row(at);
    pc_.set_cursor(at.page, at.row, at.col);
  }

  int column() const { return cursor().col; }

  // The console's own bell: the BIOS teletype of the bell character.
  void bell() {
    std::uint8_t mode = 0, page = 0;
    pc_.read_video_mode(mode, page);
    pc_.teletype_bell(page);
  }

 private:
  struct At {
    std::uint8_t mode;
    std::uint8_t page;
    std::uint8_t row;
    std::uint8_t col;
  };

  At cursor() const {
    At at{};
    pc_.read_video_mode(at.mode, at.page);
    pc_.read_cursor(at.page, at.row, at.col);
    return at;
  }

  // Only a displayed text page has cells to store into.
  void store(const At& at, std::uint16_t word) {
    const std::uint16_t segment = pc_.displayed_segment();
    if (segment == 0) return;
    pc_.store(segment, static_cast<std::uint16_t>((at.row * COLS + at.col) * 2), word);
  }

  void next_row(At& at) {
    if (at.row < ROWS - 1)
      ++at.row;
    else
      pc_.scroll_up();
  }

  screen::Pc& pc_;
};

struct Key {
  enum Kind { Typed, Enter, Backspace, Escape, Up, Down, Recall, EndOfInput, Interrupt, Ignored };
  Kind kind = Ignored;
  unsigned char code = 0;  // the character of a Typed key
};

// The sequences, after Esc, of the keys that edit the line.
constexpr std::pair<std::string_view, Key::Kind> SEQUENCES[] = {
    {"[A", Key::Up},     {"OA", Key::Up},       {"[B", Key::Down},
    {"OB", Key::Down},   {"OR", Key::Recall},   {"[13~", Key::Recall},
    {"[[C", Key::Recall},
};

enum class Got { Key, End, Error };

// Keys from the terminal's bytes: escape sequences for the keys that edit,
// UTF-8 turned into code page 437. The display is brought up to date before
// every wait for a key.
class KeyReader {
 public:
  KeyReader(Display& display, int fd) : display_(display), fd_(fd) {}

  Got next(Key& key) {
    unsigned char b = 0;
    if (const Got got = byte(b); got != Got::Key) return got;
    const bool after_cr = last_was_cr_;
    last_was_cr_ = b == '\r';
    key = {};
    if (b == '\n' && after_cr) return Got::Key;  // CR LF is one Enter
    switch (b) {
      case 0x03: key.kind = Key::Interrupt; break;
      case 0x04: key.kind = Key::EndOfInput; break;
      case 0x08:
      case 0x7F: key.kind = Key::Backspace; break;
      case '\r':
      case '\n': key.kind = Key::Enter; break;
      case 0x00: break;
      case ESC: return escape(key);
      default:
        if (b < 0x80) {
          key = {Key::Typed, b};
          return Got::Key;
        }
        return utf8(b, key);
    }
    return Got::Key;
  }

 private:
  enum class Wait { Came, Quiet, End, Error };

  // The next byte, waiting as long as it takes.
  Got byte(unsigned char& b) {
    while (pos_ == len_) {
      const Wait wait = fill(-1);
      if (wait == Wait::End) return Got::End;
      if (wait == Wait::Error) return Got::Error;
    }
    b = buf_[pos_++];
    return Got::Key;
  }

  // The next byte of a key already begun, if it comes soon.
  bool soon(unsigned char& b) {
    if (pos_ == len_ && fill(SEQUENCE_WAIT_MS) != Wait::Came) return false;
    b = buf_[pos_++];
    return true;
  }

  // Reads what has come, after a refresh when it waits for a key. A redraw
  // asked for by a signal wakes the wait up.
  Wait fill(int timeout_ms) {
    const bool for_key = timeout_ms < 0;
    for (;;) {
      if (for_key && !display_.refresh()) return Wait::Error;
      pollfd fds[2] = {{fd_, POLLIN, 0}, {tty::wake_fd(), POLLIN, 0}};
      const int ready = ::poll(fds, fds[1].fd >= 0 ? 2 : 1, timeout_ms);
      if (ready == 0) return Wait::Quiet;
      if (ready < 0) {
        if (errno == EINTR) continue;
        error_ = errno;
        return Wait::Error;
      }
      if (fds[1].revents != 0) tty::drain_wake();
      if (fds[0].revents == 0) continue;
      const ssize_t n = ::read(fd_, buf_, sizeof buf_);
      if (n > 0) {
        pos_ = 0;
        len_ = static_cast<std::size_t>(n);
        return Wait::Came;
      }
      if (n == 0) return Wait::End;
      if (errno != EINTR && errno != EAGAIN) {
        error_ = errno;
        return Wait::Error;
      }
    }
  }

  // After Esc: the cursor keys and F3 in their xterm and Linux console
  // forms; Esc alone clears the line; other sequences are dropped.
  Got escape(Key& key) {
    unsigned char b = 0;
    key.kind = Key::Escape;
    if (!soon(b)) return Got::Key;
    if (b != '[' && b != 'O') {
      --pos_;  // Esc was a key of its own; the byte after it is the next key
      return Got::Key;
    }
    const std::string sequence = b == 'O' ? single_shift() : control_sequence();
    key.kind = Key::Ignored;
    for (const auto& [bytes, kind] : SEQUENCES)
      if (sequence == bytes) key.kind = kind;
    return Got::Key;
  }

  // "O" and the one byte after it.
  std::string single_shift() {
    unsigned char b = 0;
    return soon(b) ? std::string{'O', static_cast<char>(b)} : std::string();
  }

  // "[" and the bytes after it up to the sequence's final byte.
  std::string control_sequence() {
    std::string sequence = "[";
    unsigned char b = 0;
    while (sequence.size() < MAX_SEQUENCE && soon(b)) {
      sequence += static_cast<char>(b);
      const bool linux_function_key = sequence == "[[";
      if (b >= 0x40 && b <= 0x7E && !linux_function_key) break;
    }
    return sequence;
  }

  // A character of several bytes; it is typed when code page 437 has it.
  Got utf8(unsigned char lead, Key& key) {
    const std::size_t size = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    std::string bytes(1, static_cast<char>(lead));
    unsigned char b = 0;
    while (bytes.size() < size && soon(b)) {
      if ((b & 0xC0) != 0x80) {
        --pos_;  // not part of it: a key of its own
        return Got::Key;
      }
      bytes += static_cast<char>(b);
    }
    if (bytes.size() < 2 || bytes.size() < size) return Got::Key;
    for (unsigned code = 0x80; code <= 0xFF; ++code) {
      if (cp437_utf8(static_cast<unsigned char>(code)) == bytes) {
        key = {Key::Typed, static_cast<unsigned char>(code)};
        break;
      }
    }
    return Got::Key;
  }

  Display& display_;
  const int fd_;
  unsigned char buf_[256]{};
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  bool last_was_cr_ = false;
  int error_ = 0;

 public:
  int error() const { return error_; }
};

class Keyboard final : public LineSource {
 public:
  Keyboard(screen::Pc& pc, Display& display, int fd) : echo_(pc), display_(display), keys_(display, fd) {
    tty::install();
    tty::enter_raw(fd);
  }
  ~Keyboard() override { release(); }

  SourceStatus next(TypedLine& line) override;
  void release() override { tty::leave_raw(); }
  int error() const override { return keys_.error(); }

 private:
  void type(unsigned char code);
  void rub_out();
  void replace_with(const std::string& text);
  void recall(std::size_t index);
  void remember();
  [[noreturn]] void interrupt();

  Echo echo_;
  Display& display_;
  KeyReader keys_;
  std::string typed_;
  std::vector<unsigned char> widths_;  // the cells each typed character took
  std::deque<std::string> history_;
  std::size_t recalled_ = 0;  // the history line on show; its size for none
};

SourceStatus Keyboard::next(TypedLine& line) {
  line.clear();
  typed_.clear();
  widths_.clear();
  recalled_ = history_.size();
  for (;;) {
    Key key;
    const Got got = keys_.next(key);
    if (got == Got::End) return SourceStatus::End;
    if (got == Got::Error) return SourceStatus::Error;
    switch (key.kind) {
      case Key::Typed: type(key.code); break;
      case Key::Backspace:
        if (!typed_.empty()) rub_out();
        break;
      case Key::Escape: replace_with({}); break;
      case Key::Up:
        if (recalled_ > 0) recall(recalled_ - 1);
        break;
      case Key::Down:
        if (recalled_ < history_.size()) recall(recalled_ + 1);
        break;
      case Key::Recall:
        if (!history_.empty()) recall(history_.size() - 1);
        break;
      case Key::EndOfInput:
        if (!typed_.empty()) break;
        echo_.new_line();
        return SourceStatus::End;
      case Key::Interrupt: interrupt();  // ends the program: no fall-through
      case Key::Enter:
        echo_.new_line();
        remember();
        for (const char c : typed_) line.put(c);
        return SourceStatus::Line;
      case Key::Ignored: break;
    }
  }
}

// Echoes as the DOS console does: a tab as blanks to the next multiple of
// eight columns, another control character as "^" and its letter.
void Keyboard::type(unsigned char code) {
  if (typed_.size() == MAX_TYPED) {
    echo_.bell();
    return;
  }
  std::string_view cells(reinterpret_cast<const char*>(&code), 1);
  std::string control;
  if (code == '\t') {
    control.assign(static_cast<std::size_t>(8 - echo_.column() % 8), ' ');
    cells = control;
  } else if (code < 0x20) {
    control = {'^', static_cast<char>(code + 0x40)};
    cells = control;
  }
  for (const char c : cells) echo_.put(static_cast<unsigned char>(c));
  typed_ += static_cast<char>(code);
  widths_.push_back(static_cast<unsigned char>(cells.size()));
}

void Keyboard::rub_out() {
  for (unsigned char cell = 0; cell < widths_.back(); ++cell) echo_.back();
  widths_.pop_back();
  typed_.pop_back();
}

void Keyboard::replace_with(const std::string& text) {
  while (!typed_.empty()) rub_out();
  for (const char c : text) type(static_cast<unsigned char>(c));
}

// Shows history line `index` for editing; the index past the last is the
// empty line.
void Keyboard::recall(std::size_t index) {
  recalled_ = index;
  replace_with(index < history_.size() ? history_[index] : std::string());
}

void Keyboard::remember() {
  if (typed_.empty() || (!history_.empty() && history_.back() == typed_)) return;
  history_.push_back(typed_);
  if (history_.size() > MAX_RECALLED) history_.pop_front();
}

// Ctrl-C: "^C" at the cursor, the terminal given back on a fresh row, and
// the program ends at once.
void Keyboard::interrupt() {
  echo_.put('^');
  echo_.put('C');
  display_.close("\r\n");
  release();
  display_.release();
  std::exit(130);
}

}  // namespace

std::unique_ptr<LineSource> make_keyboard(screen::Pc& pc, Display& display, int fd) {
  return std::make_unique<Keyboard>(pc, display, fd);
}

}  // namespace talmo::console
