// The session as lines of text on a terminal, for a terminal that cannot
// draw the screen, and for typing at a terminal while the output goes to a
// file or a pipe. Standard output gets the record of the screen. The
// terminal shows that record too: as standard output itself, through the
// pipe's reader (tee, say), or else written to it here. After the record it
// shows the line being typed, drawn with nothing but characters, blanks and
// backspaces, within the row: a line longer than the rest of the row shows
// as the part that holds the cursor. Once the line is done the echo gives
// way to the record, which holds the line as typed.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "io/fd.h"
#include "display.h"
#include "output.h"
#include "transcript.h"
#include "tty.h"

namespace talmo::console {
namespace {

int columns_of(int fd) {
  winsize ws{};
  if (::ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0) return screen::COLS;
  return ws.ws_col;
}

// The line being typed on a terminal, drawn from where the terminal's
// cursor stood when it began, moved about only by backspaces.
class LineEcho {
 public:
  LineEcho(int fd, Charset charset) : out_(fd), charset_(charset) {}

  // Shows the codes with the cursor before the one at `cursor`, in at most
  // `width` columns; a part that would begin within the `lead` blanks
  // before the line begins with them.
  void draw(const std::vector<unsigned char>& codes, std::size_t lead, std::size_t cursor, std::size_t width) {
    const std::size_t cells = codes.size() + 1;  // and one for the cursor at the end
    first_ = std::clamp(first_, cursor + 1 > width ? cursor + 1 - width : 0, cursor);
    first_ = std::min(first_, cells > width ? cells - width : 0);
    if (first_ <= lead && cursor < width) first_ = 0;
    const auto from = codes.begin() + static_cast<std::ptrdiff_t>(std::min(first_, codes.size()));
    const std::vector<unsigned char> shown(from, from + static_cast<std::ptrdiff_t>(std::min(
                                                             width, static_cast<std::size_t>(codes.end() - from))));
    const auto differ = std::mismatch(shown_.begin(), shown_.end(), shown.begin(), shown.end());
    go_to(static_cast<std::size_t>(differ.second - shown.begin()), shown);
    write(shown, at_, shown.size());
    if (shown_.size() > shown.size()) {
      out_.add(shown_.size() - shown.size(), ' ');
      at_ = shown_.size();
    }
    shown_ = shown;
    go_to(cursor - first_, shown_);
  }

  // Blanks what is drawn; the terminal's cursor goes back to where the echo began.
  void erase() {
    if (shown_.empty()) return;
    go_to(0, shown_);
    out_.add(shown_.size(), ' ');
    out_.add(shown_.size(), '\b');
    shown_.clear();
    first_ = 0;
  }

  void bell() { out_.add("\a"); }

  bool send() { return out_.send(); }
  bool failed() const { return out_.failed(); }
  int error() const { return out_.error(); }

 private:
  // Backwards by backspaces, forwards by writing again what stands there.
  void go_to(std::size_t at, const std::vector<unsigned char>& codes) {
    if (at < at_) out_.add(at_ - at, '\b');
    else write(codes, at_, at);
    at_ = at;
  }

  void write(const std::vector<unsigned char>& codes, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) out_.add(cp437_glyph(codes[i], charset_));
    at_ = std::max(at_, to);
  }

  Output out_;
  const Charset charset_;
  std::vector<unsigned char> shown_;  // the codes on the terminal
  std::size_t first_ = 0;             // the first code of the line that shows
  std::size_t at_ = 0;                // the terminal's cursor, in columns from where the echo began
};

class LineDisplay final : public Display {
 public:
  // The record reaches the terminal through another program, or else
  // straight from here, by the mirror when there is one.
  LineDisplay(screen::Pc& pc, std::unique_ptr<Transcript> record, std::unique_ptr<Transcript> mirror, int terminal,
              Charset charset, bool through_reader)
      : pc_(pc),
        record_(std::move(record)),
        mirror_(std::move(mirror)),
        terminal_(terminal),
        echo_(terminal, charset),
        through_reader_(through_reader) {
    tty::install();
    tty::show_on(terminal_);
  }
  ~LineDisplay() override {
    release();
    ::close(terminal_);
  }

  // Whatever the record writes next goes where the echo stands.
  void row_scrolled_off(const std::uint16_t* cells) override {
    erase_echo();
    each_record([&](Transcript& record) { record.row_scrolled_off(cells); });
  }
  void bell() override { echo_.bell(); }

  // While one line is typed the record writes nothing more.
  bool refresh(const std::optional<TypedEcho>& typing) override {
    if (!typing || typing->from != echo_from_) erase_echo();
    each_record([&](Transcript& record) { record.refresh(typing); });
    if (typing) draw(*typing);
    return echo_.send() && !failed();
  }

  bool close(std::string_view closing) override {
    erase_echo();
    each_record([&](Transcript& record) { record.close(closing); });
    return !failed();
  }

  bool failed() const override { return record_->failed() || (mirror_ && mirror_->failed()) || echo_.failed(); }
  int error() const override {
    if (record_->failed()) return record_->error();
    return mirror_ && mirror_->failed() ? mirror_->error() : echo_.error();
  }
  void release() override { tty::show_on(-1); }

 private:
  template <typename Action>
  void each_record(const Action& action) {
    action(*record_);
    if (mirror_) action(*mirror_);
  }

  // The record that the terminal shows: the echo goes on from where it ends.
  const Transcript& shown() const { return mirror_ ? *mirror_ : *record_; }

  void erase_echo() {
    echo_.erase();
    echo_.send();
    echo_from_ = -1;
  }

  // The held blanks of the record, then the typed line's cells.
  void draw(const TypedEcho& typing) {
    const std::uint16_t* cells = pc_.displayed_cells();
    if (cells == nullptr) return;
    std::vector<unsigned char> codes(shown().held_blanks(), ' ');
    for (int at = typing.from; at < typing.to; ++at) {
      const auto code = static_cast<unsigned char>(cells[at] & 0xFF);
      codes.push_back(code == 0 ? ' ' : code);
    }
    const std::size_t cursor = shown().held_blanks() + static_cast<std::size_t>(typing.cursor - typing.from);
    // Before anything is typed, what comes through the reader may not be
    // out yet: nothing is drawn after it.
    if (through_reader_ && typing.to == typing.from) {
      echo_.erase();
      return;
    }
    const int columns = columns_of(terminal_);
    const int room = columns - 1 - shown().column() % columns;
    echo_.draw(codes, shown().held_blanks(), cursor, static_cast<std::size_t>(std::max(room, 1)));
    echo_from_ = typing.from;
  }

  screen::Pc& pc_;
  std::unique_ptr<Transcript> record_;
  std::unique_ptr<Transcript> mirror_;  // the record on the terminal, when nothing else shows it there
  const int terminal_;
  LineEcho echo_;
  const bool through_reader_;
  int echo_from_ = -1;  // where the line drawn by the echo begins in the model; -1 for none
};

// The keyboard's terminal, to write to, at a number above the standard ones.
int open_terminal(int keyboard) {
  const char* name = ::ttyname(keyboard);
  if (name == nullptr) return -1;
  const int fd = ::open(name, O_WRONLY | O_NOCTTY | O_CLOEXEC);
  return io::keep_above_standard(fd);
}

// A pipe's reader may show what it reads; a file shows nothing.
bool is_pipe(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
}

}  // namespace

std::unique_ptr<Display> make_line_display(screen::Pc& pc, int out, int keyboard, Charset charset) {
  const bool out_is_terminal = ::isatty(out) != 0;
  auto record = std::make_unique<Transcript>(pc, out, out_is_terminal ? charset : Charset::Utf8);
  const int terminal = keyboard < 0 ? -1 : open_terminal(keyboard);
  if (terminal < 0) return record;
  const bool through_reader = !out_is_terminal && is_pipe(out);
  auto mirror = out_is_terminal || through_reader ? nullptr : std::make_unique<Transcript>(pc, terminal, charset);
  return std::make_unique<LineDisplay>(pc, std::move(record), std::move(mirror), terminal, charset, through_reader);
}

}  // namespace talmo::console
