// The session as lines on a terminal: the record, and the line being typed
// drawn after it with characters, blanks and backspaces only.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "console/pty.h"
#include "display.h"
#include "keys.h"
#include "line_editor.h"
#include "screen/writer.h"
#include "support/files.h"
#include "support/screen.h"

namespace talmo::console {
namespace {

// A terminal that knows no escape sequences: characters, backspace, CR, LF
// and the bell. It notes any other control byte and any character written
// into its last column, where it would wrap.
class LineTerminal {
 public:
  explicit LineTerminal(int cols) : cols_(cols), rows_(1) {}

  void feed(const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
      const auto b = static_cast<unsigned char>(bytes[i]);
      if (b == '\b') col_ = std::max(0, col_ - 1);
      else if (b == '\r') col_ = 0;
      else if (b == '\n') rows_.emplace_back(), col_ = 0;
      else if (b == '\a') ++bells;
      else if (b < 0x20 || b == 0x7F) faults.push_back("control byte " + std::to_string(b));
      if (b < 0x20 || b == 0x7F) {
        ++i;
        continue;
      }
      const std::size_t size = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
      put(bytes.substr(i, size));
      i += size;
    }
  }

  // The rows, each without its trailing blanks.
  std::vector<std::string> rows() const {
    std::vector<std::string> out;
    for (const auto& row : rows_) {
      std::string text;
      for (const auto& cell : row) text += cell;
      out.push_back(support::trimmed(text));
    }
    return out;
  }
  int col() const { return col_; }

  int bells = 0;
  std::vector<std::string> faults;

 private:
  void put(const std::string& glyph) {
    if (col_ >= cols_ - 1) faults.push_back("wrote into the last column");
    auto& row = rows_.back();
    if (row.size() <= static_cast<std::size_t>(col_)) row.resize(static_cast<std::size_t>(col_) + 1, " ");
    row[static_cast<std::size_t>(col_++)] = glyph;
  }

  int cols_;
  int col_ = 0;
  std::vector<std::vector<std::string>> rows_;
};

// The keyboard's part, played by the line editor itself.
class Typing : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty.ok());
    screen.CLRSCR();
  }
  void TearDown() override { pc.set_observer(nullptr); }

  void open(int out, Charset charset = Charset::Utf8) {
    display = make_line_display(pc, out, pty.terminal, charset);
    pc.set_observer(display.get());
  }

  // Shows the prompt and waits for a line, as the dialogue and the keyboard do.
  void prompt() {
    screen.TXTOUT("<");
    screen.TXTOUT("enter  _");
    editor.begin();
    ASSERT_TRUE(display->refresh(editor.echo()));
  }
  // Each key, then the refresh before the next wait.
  LineEditor::Outcome type(const std::vector<Key>& keys) {
    LineEditor::Outcome outcome = LineEditor::Outcome::Editing;
    for (const Key& key : keys) {
      outcome = editor.press(key);
      if (outcome != LineEditor::Outcome::Editing) break;
      EXPECT_TRUE(display->refresh(editor.echo()));
    }
    return outcome;
  }
  std::vector<Key> text(std::string_view chars) {
    std::vector<Key> keys;
    for (const char c : chars) keys.push_back({Key::Char, static_cast<unsigned char>(c)});
    return keys;
  }

  testing::Pty pty;
  screen::Pc pc;
  screen::Writer screen{pc};
  LineEditor editor{pc};
  std::unique_ptr<Display> display;
};

// Output to a file: the terminal gets the record too, and the line typed
// after it; once the line is done the record holds it, once.
TEST_F(Typing, ToAFileTheTerminalShowsTheRecordAndTheLineAfterIt) {
  const int file = ::memfd_create("out", 0);
  open(file);
  LineTerminal terminal(80);
  screen.TXTOUT("first<");
  prompt();
  terminal.feed(pty.output());
  EXPECT_EQ(terminal.rows(), (std::vector<std::string>{"first", "", "enter"}));
  EXPECT_EQ(terminal.col(), 7) << "the cursor waits where the screen has it";

  type(text("5 3 1 9"));
  type({{Key::Left}, {Key::Left}, {Key::Char, 0x7F}});
  type(text("0"));
  terminal.feed(pty.output());
  EXPECT_EQ(terminal.rows().back(), "enter  5 3 0 9");
  EXPECT_EQ(terminal.col(), 12);

  type({{Key::End}, {Key::Char, 0x7F}});
  ASSERT_EQ(type(text("2\r")), LineEditor::Outcome::Line);
  screen.TXTOUT("answer<");
  prompt();
  terminal.feed(pty.output());
  const std::vector<std::string> record = {"first", "", "enter  5 3 0 2", "answer", "", "enter"};
  EXPECT_EQ(terminal.rows(), record);
  EXPECT_EQ(terminal.faults, std::vector<std::string>{});
  ASSERT_TRUE(display->close("Stop\r\n"));
  EXPECT_EQ(support::file_contents(file), "first\n\nenter  5 3 0 2\nanswer\n\nenter  Stop\r\n");
  ::close(file);
}

// Output to a pipe whose reader shows it on the terminal (as tee does): the
// terminal gets only the line typed, which gives way to the record when done.
TEST_F(Typing, ToAPipeTheTerminalGetsOnlyTheLineTyped) {
  int pipe[2];
  ASSERT_EQ(::pipe(pipe), 0);
  open(pipe[1]);
  LineTerminal terminal(80);
  const auto tee = [&] {
    char bytes[4096];
    const ssize_t n = ::read(pipe[0], bytes, sizeof bytes);
    terminal.feed(std::string(bytes, static_cast<std::size_t>(std::max<ssize_t>(n, 0))));
  };
  prompt();
  EXPECT_EQ(pty.output(), "") << "nothing before the reader has shown the prompt";
  tee();
  type(text("5 3"));
  terminal.feed(pty.output());
  EXPECT_EQ(terminal.rows(), (std::vector<std::string>{"", "enter  5 3"}));
  ASSERT_EQ(type(text("\r")), LineEditor::Outcome::Line);
  screen.TXTOUT("answer<");
  prompt();
  terminal.feed(pty.output());  // the echo goes, before the record comes
  tee();
  EXPECT_EQ(terminal.rows(), (std::vector<std::string>{"", "enter  5 3", "answer", "", "enter"}));
  EXPECT_EQ(terminal.faults, std::vector<std::string>{});
  ::close(pipe[0]);
  ::close(pipe[1]);
}

// A line longer than the rest of the row shows as the part that holds the
// cursor, and never reaches the terminal's last column.
TEST_F(Typing, ALongLineShowsThePartThatHoldsTheCursor) {
  pty.resize(25, 30);
  const int file = ::memfd_create("out", 0);
  open(file);
  LineTerminal terminal(30);
  prompt();
  type(text("1234567890abcdefghijklmnopqrstuvwxyz"));
  terminal.feed(pty.output());
  EXPECT_EQ(terminal.rows().back(), "enterdefghijklmnopqrstuvwxyz");
  EXPECT_EQ(terminal.col(), 28) << "the cursor on the last column but one";
  type({{Key::Home}});
  terminal.feed(pty.output());
  EXPECT_EQ(terminal.rows().back(), "enter  1234567890abcdefghijkl");
  EXPECT_EQ(terminal.col(), 7);
  EXPECT_EQ(terminal.faults, std::vector<std::string>{});
  ::close(file);
}

// A terminal as standard output that cannot draw the screen: the record
// goes to it in its character set, and so does the echo; so does the bell.
TEST_F(Typing, ADumbTerminalGetsTheRecordInItsCharacterSet) {
  open(pty.terminal, Charset::Ascii);
  LineTerminal terminal(80);
  prompt();
  type({{Key::Char, U'é'}, {Key::Char, U'€'}});
  screen.TXTOUT("\xdb<");
  terminal.feed(pty.output());
  EXPECT_EQ(terminal.rows(), (std::vector<std::string>{"", "enter  e"}));
  EXPECT_EQ(terminal.bells, 1);
  ASSERT_TRUE(display->close(""));
  terminal.feed(pty.output());
  EXPECT_EQ(terminal.rows(), (std::vector<std::string>{"", "enter  e#", ""}));
  EXPECT_EQ(terminal.faults, std::vector<std::string>{});
}

}  // namespace
}  // namespace talmo::console
