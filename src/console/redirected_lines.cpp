// Lines from a pipe or a file, as they come, in bounded memory however long
// a line is. Nothing is echoed. A UTF-8 byte-order mark at the very start
// of the input is not part of the first line.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "display.h"
#include "line_source.h"

namespace talmo::console {
namespace {

constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

class RedirectedLines final : public LineSource {
 public:
  RedirectedLines(Display& display, int fd) : display_(display), fd_(fd) {}

  SourceStatus next(TypedLine& line) override {
    line.clear();
    dropping_ = false;
    run_ = 0;
    for (;;) {
      if (pos_ == end_ && !fill()) return finish(line);
      while (pos_ < end_) {
        if (take_after_mark(line, buffer_[pos_++])) return SourceStatus::Line;
      }
    }
  }

  int error() const override { return error_; }

 private:
  // One byte of the input, looking first for the byte-order mark; true at
  // a line end.
  bool take_after_mark(TypedLine& line, char c) {
    if (mark_seen_ == BYTE_ORDER_MARK.size()) return take(line, c);
    if (c == BYTE_ORDER_MARK[mark_seen_]) {
      ++mark_seen_;
      return false;
    }
    give_back_mark(line);
    return take(line, c);
  }

  // The input began with only a part of the mark: those bytes are characters.
  void give_back_mark(TypedLine& line) {
    if (mark_seen_ == BYTE_ORDER_MARK.size()) return;
    const std::size_t seen = mark_seen_;
    mark_seen_ = BYTE_ORDER_MARK.size();
    for (std::size_t i = 0; i < seen; ++i) take(line, BYTE_ORDER_MARK[i]);
  }

  // One byte of the line; true at its line end. The characters are those
  // before the first carriage return; the rest of the line is dropped.
  bool take(TypedLine& line, char c) {
    if (c == '\n') return true;
    if (dropping_) return false;
    if (c == '\r') {
      dropping_ = true;
      run_ = 0;
      return false;
    }
    // A run of 1Ah and NUL bytes may turn out to be the end of the input,
    // which is dropped: remember where the run began.
    if (c == 0x1A || c == '\0') {
      if (run_ == 0) run_start_ = line.length();
      ++run_;
    } else {
      run_ = 0;
      last_plain_ = static_cast<unsigned char>(c);
    }
    line.put(c);
    return false;
  }

  // The input has ended: a last line without its line end still counts.
  SourceStatus finish(TypedLine& line) {
    if (error_ != 0) return SourceStatus::Error;
    give_back_mark(line);
    if (run_ > 0) line.cut(run_start_, last_plain_);
    return line.length() > 0 || dropping_ ? SourceStatus::Line : SourceStatus::End;
  }

  // Reads the next block; false at the end of the input or on an error.
  bool fill() {
    if (ended_) return false;
    display_.refresh(std::nullopt);
    for (;;) {
      const ssize_t n = ::read(fd_, buffer_, sizeof buffer_);
      if (n > 0) {
        pos_ = 0;
        end_ = static_cast<std::size_t>(n);
        return true;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        // Someone left the descriptor non-blocking: wait until a line comes.
        pollfd ready{fd_, POLLIN, 0};
        if (::poll(&ready, 1, -1) >= 0 || errno == EINTR) continue;
      }
      ended_ = true;
      if (n < 0) error_ = errno;
      return false;
    }
  }

  Display& display_;
  int fd_;
  char buffer_[64 * 1024]{};
  std::size_t pos_ = 0, end_ = 0;
  bool ended_ = false;
  int error_ = 0;
  std::size_t mark_seen_ = 0;  // bytes of the byte-order mark matched; its size once past it
  bool dropping_ = false;
  std::size_t run_ = 0, run_start_ = 0;
  unsigned char last_plain_ = 0;
};

}  // namespace

std::unique_ptr<LineSource> make_redirected_lines(Display& display, int fd) {
  return std::make_unique<RedirectedLines>(display, fd);
}

}  // namespace talmo::console
