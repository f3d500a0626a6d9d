// The input of talmo filter, in blocks of whole lines.
#pragma once

#include <cstddef>
#include <string>

namespace talmo::filter {

// Bytes read at a time, and about the size of a block; and the most lines a
// block, so that its samples and outputs stay small however short its lines.
constexpr std::size_t BLOCK = 64 * 1024;
constexpr std::size_t MOST_LINES = 4096;

// The input, in blocks of whole lines; with a tee, every byte read is also
// written there.
class Input {
 public:
  // A wake descriptor that becomes readable ends the reading as if the
  // input had ended there (-1: none).
  Input(int fd, int tee, int wake) : fd_(fd), tee_(tee), wake_(wake) {}

  // The next block, about BLOCK bytes of whole lines (one long line may make
  // it longer; the input's last line may lack its line feed); false at the end.
  bool next(std::string& block);

  // The last read gave less than it asked for, and no more input came
  // within the pause.
  bool slow() const { return slow_; }

  // Adds at least one more whole line to block, unless the input has ended.
  void more(std::string& block);

  bool at_end() const { return ended_ && carry_.empty(); }
  // The reading stopped before a line longer than io::LONGEST_LINE, the one
  // after the last line of the blocks given; so a block stays far below 4 GiB.
  bool too_long() const { return too_long_; }
  int error() const { return error_; }
  // The errno of a failed write to the tee; 0 when there was none.
  int tee_error() const { return tee_error_; }

 private:
  void cut(std::string& block, std::size_t from);
  bool read_into(std::string& s, std::size_t size);

  bool wait();

  int fd_;
  int tee_;
  int wake_;
  std::string carry_;
  bool ended_ = false;
  bool slow_ = false;
  bool too_long_ = false;
  int error_ = 0;
  int tee_error_ = 0;
};

}  // namespace talmo::filter
