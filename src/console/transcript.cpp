// The screen as a plain-text record, for standard output that is not a
// terminal: every row that scrolls off the top is written as one line, its
// trailing blanks dropped, and at the end the rows down to the cursor, then
// the cursor's row up to the cursor.
//
// When the lines come from a pipe or a file nothing ever changes a cell
// before the cursor again, so the record can also be written up to the
// cursor before each wait for input: a program at the other end of the pipes
// sees each prompt and answer as it comes, and the record stays the same.
#include <cerrno>
#include <string>

#include "console/fdio.h"
#include "cp437.h"
#include "display.h"

namespace talmo::console {
namespace {

// Output leaves in blocks of about this size, or before input is awaited.
constexpr std::size_t BLOCK = 64 * 1024;

class Transcript final : public Display {
 public:
  Transcript(screen::Pc& pc, int fd, bool live) : pc_(pc), fd_(fd), live_(live) {
    out_.reserve(2 * BLOCK);
  }

  void row_scrolled_off(const std::uint16_t* cells) override {
    if (row_ > 0) {
      --row_;  // written already
    } else {
      finish_row(cells);
      col_ = 0;
    }
    if (out_.size() >= BLOCK) flush();
  }

  void bell() override {}

  bool refresh(const std::optional<TypedEcho>&) override {
    if (live_) write_to_cursor();
    return flush();
  }

  bool close(std::string_view closing) override {
    write_to_cursor();
    out_.append(blanks_, ' ');  // the cursor's row keeps its blanks
    blanks_ = 0;
    out_ += closing;
    return flush();
  }

  bool failed() const override { return failed_; }
  int error() const override { return error_; }

 private:
  // Writes every cell before the cursor that is not written yet.
  void write_to_cursor() {
    const std::uint16_t* cells = pc_.displayed_cells();
    if (cells == nullptr) return;
    std::uint8_t mode = 0, page = 0, row = 0, col = 0;
    pc_.read_video_mode(mode, page);
    pc_.read_cursor(page, row, col);
    const int last_row = row < screen::ROWS ? row : screen::ROWS - 1;
    const int last_col = col < screen::COLS ? col : screen::COLS;
    for (; row_ < last_row; ++row_, col_ = 0) finish_row(cells + row_ * screen::COLS);
    if (row_ == last_row && col_ < last_col) {
      write_cells(cells + row_ * screen::COLS, last_col);
      col_ = last_col;
    }
  }

  // The rest of the row from the next cell to write, without its trailing blanks.
  void finish_row(const std::uint16_t* row) {
    write_cells(row, screen::COLS);
    blanks_ = 0;
    out_ += '\n';
  }

  // The row's cells from the next one to write up to column end. Blanks are
  // held back until something follows them on the row.
  void write_cells(const std::uint16_t* row, int end) {
    for (int c = col_; c < end; ++c) {
      const unsigned char code = row[c] & 0xFF;
      if (code == ' ' || code == 0) {
        ++blanks_;
        continue;
      }
      out_.append(blanks_, ' ');
      blanks_ = 0;
      out_ += cp437_utf8(code);
    }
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
  bool live_;
  // Everything before (row_, col_) of the screen is written, but for the
  // blanks_ blanks just before it.
  int row_ = 0, col_ = 0;
  std::size_t blanks_ = 0;
  std::string out_;
  bool failed_ = false;
  int error_ = 0;
};

}  // namespace

std::unique_ptr<Display> make_transcript_display(screen::Pc& pc, int fd, bool live) {
  return std::make_unique<Transcript>(pc, fd, live);
}

}  // namespace talmo::console
