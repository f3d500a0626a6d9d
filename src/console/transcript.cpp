// The screen as a plain-text record, for standard output that is not a
// terminal: every row that scrolls off the top is written as one line as it
// goes, and at the end the rows down to the cursor.
#include <cerrno>
#include <string>

#include "console/fdio.h"
#include "console/parts.h"

namespace talmo::console {
namespace {

// Output leaves in blocks of about this size, or before input is awaited.
constexpr std::size_t BLOCK = 64 * 1024;

class Transcript final : public Display {
 public:
  Transcript(screen::Pc& pc, int fd) : pc_(pc), fd_(fd) { out_.reserve(2 * BLOCK); }

  void row_scrolled_off(const std::uint16_t* cells) override {
    append_row(cells, screen::COLS, true);
    out_ += '\n';
    if (out_.size() >= BLOCK) flush();
  }

  void bell() override {}

  bool refresh() override { return flush(); }

  bool close(std::string_view closing) override {
    append_screen();
    out_ += closing;
    return flush();
  }

  bool failed() const override { return failed_; }
  int error() const override { return error_; }

 private:
  // The rows above the cursor, then the cursor's row up to the cursor.
  void append_screen() {
    const std::uint16_t* cells = pc_.displayed_cells();
    if (cells == nullptr) return;
    std::uint8_t mode = 0, page = 0, row = 0, col = 0;
    pc_.read_video_mode(mode, page);
    pc_.read_cursor(page, row, col);
    const int last_row = row < screen::ROWS ? row : screen::ROWS - 1;
    for (int r = 0; r < last_row; ++r) {
      append_row(cells + r * screen::COLS, screen::COLS, true);
      out_ += '\n';
    }
    append_row(cells + last_row * screen::COLS, col < screen::COLS ? col : screen::COLS, false);
  }

  void append_row(const std::uint16_t* cells, int count, bool trim) {
    if (trim) {
      while (count > 0 && shows_blank(cells[count - 1])) --count;
    }
    for (int c = 0; c < count; ++c) out_ += cp437_utf8(static_cast<unsigned char>(cells[c] & 0xFF));
  }

  static bool shows_blank(std::uint16_t cell) {
    const unsigned char code = cell & 0xFF;
    return code == ' ' || code == 0;
  }

  bool flush() {
    if (failed_) return false;
    if (!write_all(fd_, out_)) {
      failed_ = true;
      error_ = errno;
    }
    out_.clear();
    return !failed_;
  }

  screen::Pc& pc_;
  int fd_;
  std::string out_;
  bool failed_ = false;
  int error_ = 0;
};

}  // namespace

std::unique_ptr<Display> make_transcript_display(screen::Pc& pc, int fd) {
  return std::make_unique<Transcript>(pc, fd);
}

}  // namespace talmo::console
