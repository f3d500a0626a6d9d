#include "console/console.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string_view>
#include <unistd.h>

#include "display.h"
#include "io/messages.h"
#include "line_source.h"
#include "terminal_info.h"

namespace talmo::console {
namespace {

class StdConsole final : public Console {
 public:
  StdConsole(screen::Pc& pc, std::unique_ptr<Display> display, int in_fd, bool typed)
      : pc_(pc), display_(std::move(display)) {
    pc_.set_observer(display_.get());
    source_ = typed ? make_keyboard(pc_, *display_, in_fd) : make_redirected_lines(*display_, in_fd);
  }

  ~StdConsole() override { release(); }

  ReadStatus read_line(char (&LINE)[LINE_LENGTH]) override {
    line_.clear();
    const SourceStatus status = source_->next(line_);
    if (display_->failed()) return ReadStatus::OutputFailed;
    if (status == SourceStatus::Interrupted) {
      interrupted_ = true;
      return ReadStatus::Interrupted;
    }
    if (status == SourceStatus::Error) {
      read_error_ = source_->error();
      read_failed_ = true;
      return ReadStatus::Error;
    }
    if (status == SourceStatus::End || line_.marks_end()) return ReadStatus::End;
    line_.copy_to(LINE);
    return ReadStatus::Line;
  }

  // After a read error the closing message stands as after the end of the
  // input, but the run has failed.
  int stop(std::string_view closing) override {
    const bool shown = display_->close(closing);
    release();
    if (!shown) return output_failure(display_->error());
    if (read_failed_) return failure("cannot read the input", read_error_);
    return 0;
  }

  // After Ctrl-C, the screen stays as it is and the terminal's own output
  // goes on on a fresh row.
  int abandon() override {
    if (interrupted_) display_->close("\r\n");
    release();
    return interrupted_ ? 128 + SIGINT : output_failure(display_->error());
  }

 private:
  void release() {
    source_->release();
    display_->release();
    pc_.set_observer(nullptr);
  }

  // What was to be shown could not be: say why, unless the reader simply
  // went away.
  static int output_failure(int why) { return why == EPIPE ? 1 : failure("cannot write the output", why); }

  static int failure(std::string_view what, int why) {
    io::Messages(STDERR_FILENO).say(io::with_reason(what, why));
    return 1;
  }

  screen::Pc& pc_;
  std::unique_ptr<Display> display_;
  std::unique_ptr<LineSource> source_;
  TypedLine line_;
  bool read_failed_ = false;
  int read_error_ = 0;
  bool interrupted_ = false;
};

}  // namespace

std::unique_ptr<Console> open_console(screen::Pc& pc) {
  // A reader that goes away shows as a failed write, not as a signal.
  std::signal(SIGPIPE, SIG_IGN);
  const bool typed = ::isatty(STDIN_FILENO);
  const Charset charset = locale_charset();
  auto display = ::isatty(STDOUT_FILENO) && can_draw_screen(std::getenv("TERM"))
                     ? make_screen_display(pc, STDOUT_FILENO, charset)
                     : make_line_display(pc, STDOUT_FILENO, typed ? STDIN_FILENO : -1, charset);
  return std::make_unique<StdConsole>(pc, std::move(display), STDIN_FILENO, typed);
}

}  // namespace talmo::console
