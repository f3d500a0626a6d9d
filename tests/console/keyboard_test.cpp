// Keys typed on a terminal: what the echo leaves in the model at the BIOS
// cursor, and the lines handed on to the dialogue.
#include <gtest/gtest.h>
#include <termios.h>

#include <string>
#include <vector>

#include "display.h"
#include "line_source.h"
#include "console/pty.h"
#include "support/screen.h"
#include "support/texts.h"

namespace talmo::console {
namespace {

using support::row_text;
using support::trimmed;

// The prompt is 18 cells wide, so 62 typed characters fill its 80-column row. Rows are compared
// without trailing blanks, which is why cases that echo nothing expect trimmed(PROMPT).
const std::string PROMPT{support::shown(dialogue::TEXTS[21])};

// What the screen held when the keyboard was about to wait for a key.
struct Shot {
  std::vector<std::string> rows;
  int row = 0;
  int col = 0;
  bool raw = false;  // the terminal's own echo and line editing were off
};

// Plays the user: at each wait for a key it takes a shot of the screen and
// types the next batch of keys; when none is left it fails, which ends the
// reading.
class Typist final : public Display {
 public:
  Typist(screen::Pc& pc, testing::Pty& pty, std::vector<std::string> batches)
      : pc_(pc), pty_(pty), batches_(std::move(batches)) {}

  // The shot comes before the check for more batches, so the wait that fails is recorded too: one
  // batch that does not end the reading gives two shots. Returning false is how a script ends, and
  // the keyboard turns it into SourceStatus::Error.
  bool refresh(const std::optional<TypedEcho>&) override {
    shots.push_back(shot());
    if (next_ == batches_.size()) return false;
    pty_.type(batches_[next_++]);
    return true;
  }
  bool close(std::string_view) override { return true; }
  bool failed() const override { return false; }
  void row_scrolled_off(const std::uint16_t*) override {}
  void bell() override { ++bells; }

  Shot shot() const {
    Shot s;
    for (int row = 0; row < screen::ROWS; ++row) s.rows.push_back(trimmed(row_text(pc_, row)));
    std::tie(s.row, s.col) = support::cursor(pc_);
    termios settings{};
    ::tcgetattr(pty_.terminal, &settings);
    // Raw counts only when all three flags are off: ICANON for line editing, ECHO for the
    // terminal's own echo, and ISIG, which would turn Ctrl-C into a signal instead of a byte.
    s.raw = (settings.c_lflag & (ICANON | ECHO | ISIG)) == 0;
    return s;
  }

  std::vector<Shot> shots;
  int bells = 0;

 private:
  screen::Pc& pc_;
  testing::Pty& pty_;
  std::vector<std::string> batches_;
  std::size_t next_ = 0;
};

std::string text_of(const TypedLine& line) {
  char LINE[TypedLine::HEAD];
  line.copy_to(LINE);
  // The copy goes into a fixed buffer of HEAD characters with no terminator relied on, so the
  // string is built from the length, cut to what the buffer can hold.
  return std::string(LINE, std::min(line.length(), TypedLine::HEAD));
}

struct Session {
  std::vector<std::string> lines;  // their first 80 characters
  std::vector<std::size_t> lengths;
  SourceStatus last = SourceStatus::Line;
  std::vector<Shot> shots;  // at each wait for a key
  Shot end;                 // when the reading has ended
  int bells = 0;
};

// Types the batches at the prompt, which stands on row `row`, and reads
// lines until the reading ends.
Session type_at_prompt(const std::vector<std::string>& batches, int row = 5) {
  testing::Pty pty;
  EXPECT_TRUE(pty.ok());
  screen::Pc pc;
  support::put_text(pc, row, 0, PROMPT);
  // The echo starts at the BIOS cursor, so the cursor must stand just after the prompt, in column
  // 18, before the keyboard reads its first key.
  pc.set_cursor(0, static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(PROMPT.size()));
  Typist typist(pc, pty, batches);
  // The typist plays two parts: as the model's observer it counts the bells, and as the keyboard's
  // display it is asked for a refresh before a wait, which is when it types.
  pc.set_observer(&typist);
  auto keyboard = make_keyboard(pc, typist, pty.terminal);
  Session session;
  TypedLine line;
  // A script normally ends here with Error, when the typist has no batch left and refuses the
  // refresh. Ctrl-C gives Interrupted and Ctrl-D on an empty line ends the loop as well;
  // session.last keeps which status it was.
  while ((session.last = keyboard->next(line)) == SourceStatus::Line) {
    session.lines.push_back(text_of(line));
    session.lengths.push_back(line.length());
  }
  // The terminal gets its settings back before the last shot, so session.end shows the final
  // screen but not the raw mode of the reading.
  keyboard->release();
  session.end = typist.shot();
  session.shots = typist.shots;
  session.bells = typist.bells;
  return session;
}

// The rows from the prompt's down to the one above the cursor.
std::vector<std::string> echoed_rows(const Session& session, int from = 5) {
  const Shot& end = session.end;
  // The cursor's own row is left out, because Enter has moved the cursor below the last line.
  // After "5 3 0 2\r" on row 5 the cursor is on row 6 and only row 5 is returned. The max keeps
  // the range from running backwards when the cursor is above `from`; it is then empty.
  return {end.rows.begin() + from, end.rows.begin() + std::max(from, end.row)};
}

struct Case {
  const char* what;
  std::vector<std::string> batches;
  std::vector<std::string> lines;
  std::vector<std::string> rows;  // the prompt's row and those below it
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class Editing : public ::testing::TestWithParam<Case> {};

TEST_P(Editing, EchoesAndHandsOnTheLine) {
  const Case& c = GetParam();
  const Session session = type_at_prompt(c.batches);
  EXPECT_EQ(session.lines, c.lines) << c.what;
  EXPECT_EQ(echoed_rows(session), c.rows) << c.what;
  // Each script ends with Enter or with Ctrl-D on an empty line, and both leave the cursor at the
  // start of a row.
  EXPECT_EQ(session.end.col, 0) << c.what;
}

// Batches matter where timing does. In "99 9\x1b" "5 3\r" sent at once, Esc and 5 make one ignored
// Alt key and " 3" remains, giving "99 9 3"; as two batches, the 5 is typed only at a later
// refresh, so Esc stands alone and clears the line. The tab goes from column 18 to the stop at 24,
// hence six blanks. Literals such as "\x7f" "2\r" are split because a hex escape would otherwise
// take the following digit as its own.
INSTANTIATE_TEST_SUITE_P(
    Keys, Editing,
    ::testing::Values(
        Case{"typed characters", {"5 3 0 2\r"}, {"5 3 0 2"}, {PROMPT + "5 3 0 2"}},
        Case{"backspace", {"5 3 0 3\x7f" "2\r"}, {"5 3 0 2"}, {PROMPT + "5 3 0 2"}},
        Case{"Ctrl-H is a backspace too", {"12\b3\r"}, {"13"}, {PROMPT + "13"}},
        Case{"backspace on an empty line leaves the prompt", {"\x7f\x7f" "1\r"}, {"1"}, {PROMPT + "1"}},
        Case{"Esc and a key at once are an Alt key, which does nothing", {"99 9\x1b" "5 3\r"}, {"99 9 3"},
             {PROMPT + "99 9 3"}},
        Case{"Esc alone", {"99 9\x1b", "5 3\r"}, {"5 3"}, {PROMPT + "5 3"}},
        Case{"Ctrl-Z is the end-of-file character", {"\x1a\r"}, {"\x1a"}, {PROMPT + "^Z"}},
        Case{"a control character shows as ^ and its letter", {"a\x02" "b\r"}, {"a\x02" "b"}, {PROMPT + "a^Bb"}},
        Case{"backspace takes back both cells of ^B", {"a\x02\x7f\r"}, {"a"}, {PROMPT + "a"}},
        Case{"a tab shows as blanks to the next tab stop", {"\tx\r"}, {"\tx"}, {PROMPT + "      x"}},
        Case{"UTF-8 becomes code page 437", {"é½\r"}, {"\x82\xab"}, {PROMPT + "\x82\xab"}},
        Case{"keys and characters that mean nothing here are dropped",
             {"a\x1b[Cb\x1b[1;5Ac€\x1bOPd\xff\r"}, {"abcd"}, {PROMPT + "abcd"}},
        Case{"CR LF is one Enter", {"ab\r\ncd\r"}, {"ab", "cd"}, {PROMPT + "ab", "cd"}},
        Case{"an empty line", {"\r"}, {""}, {trimmed(PROMPT)}},
        Case{"Ctrl-D inside a line is dropped", {"1\x04" "2\r"}, {"12"}, {PROMPT + "12"}},
        Case{"Ctrl-D on an empty line ends the input, on the next row", {"\x04"}, {}, {trimmed(PROMPT)}},
        Case{"Up recalls the last line", {"5 3 0 2\r", "\x1b[A\r"}, {"5 3 0 2", "5 3 0 2"},
             {PROMPT + "5 3 0 2", "5 3 0 2"}},
        Case{"Up replaces what was typed, and can be edited", {"1234\r", "9\x1b[A\x7f" "5\r"},
             {"1234", "1235"}, {PROMPT + "1234", "1235"}},
        Case{"Up twice, in the other cursor-key form", {"1\r", "2\r", "\x1bOA\x1bOA\r"}, {"1", "2", "1"},
             {PROMPT + "1", "2", "1"}},
        Case{"Down goes back to the later line", {"1\r", "2\r", "\x1b[A\x1b[A\x1b[B\r"}, {"1", "2", "2"},
             {PROMPT + "1", "2", "2"}},
        Case{"Down past the last line gives an empty line", {"1\r", "\x1b[A\x1b[B" "3\r"}, {"1", "3"},
             {PROMPT + "1", "3"}},
        Case{"Up with nothing to recall", {"\x1b[A" "7\r"}, {"7"}, {PROMPT + "7"}},
        Case{"F3 recalls the last line", {"1\r", "2\r", "9\x1bOR\r"}, {"1", "2", "2"}, {PROMPT + "1", "2", "2"}},
        Case{"F3 as a function-key sequence", {"1\r", "\x1b[13~\r"}, {"1", "1"}, {PROMPT + "1", "1"}},
        Case{"F3 as the Linux console sends it", {"1\r", "\x1b[[C\r"}, {"1", "1"}, {PROMPT + "1", "1"}}));

// Only the first 80 characters of a line count: the keyboard takes no more.
TEST(Keyboard, TakesAtMost80CharactersAndRingsForMore) {
  const Session session = type_at_prompt({std::string(130, '7') + "\r"});
  EXPECT_EQ(session.lengths, std::vector<std::size_t>{80});
  // Of the 130 characters 80 are taken, and each of the other 50 rings once. The echo fills the 62
  // cells after the prompt and puts the last 18 on the next row.
  EXPECT_EQ(session.bells, 50);
  EXPECT_EQ(echoed_rows(session),
            (std::vector<std::string>{PROMPT + std::string(62, '7'), std::string(18, '7')}));
}

// The echo wraps after column 79 and scrolls after row 24; backspace goes
// back across both.
TEST(Keyboard, BackspaceTakesBackAcrossTheWrapAndTheScroll) {
  testing::Pty pty;
  ASSERT_TRUE(pty.ok());
  screen::Pc pc;
  // From column 78 of the bottom row, "a" and "b" take the last two cells, and the wrap scrolls
  // them up to row 23 while "c" lands at the start of row 24.
  pc.set_cursor(0, 24, 78);
  Typist typist(pc, pty, {"abc", "\x7f\x7f\x7f", "\r"});
  pc.set_observer(&typist);
  auto keyboard = make_keyboard(pc, typist, pty.terminal);
  TypedLine line;
  ASSERT_EQ(keyboard->next(line), SourceStatus::Line);
  EXPECT_EQ(text_of(line), "");

  // One shot before each of the three batches; the Enter in the last one completes the line, so
  // next() returns without a fourth wait.
  ASSERT_EQ(typist.shots.size(), 3u);
  const Shot& typed = typist.shots[1];
  EXPECT_EQ(typed.rows[23], std::string(78, ' ') + "ab");
  EXPECT_EQ(typed.rows[24], "c");
  EXPECT_EQ(std::pair(typed.row, typed.col), std::pair(24, 1));
  const Shot& erased = typist.shots[2];
  EXPECT_EQ(erased.rows[23], "");
  EXPECT_EQ(erased.rows[24], "");
  // Three backspaces clear (24,0), (23,79) and (23,78) in turn. The scroll itself is not undone:
  // the line now starts on row 23, so the Enter that follows only moves down to row 24.
  EXPECT_EQ(std::pair(erased.row, erased.col), std::pair(23, 78));
  EXPECT_EQ(support::cursor(pc), std::pair(24, 0));
}

TEST(Keyboard, KeepsTheTerminalRawWhileReadingAndRestoresIt) {
  testing::Pty pty;
  ASSERT_TRUE(pty.ok());
  // The settings are read before the keyboard exists, so whatever it changes, on creation or while
  // reading, shows up in the comparison after release().
  termios before{};
  ::tcgetattr(pty.terminal, &before);
  screen::Pc pc;
  Typist typist(pc, pty, {"1\r"});
  auto keyboard = make_keyboard(pc, typist, pty.terminal);
  TypedLine line;
  EXPECT_EQ(keyboard->next(line), SourceStatus::Line);
  keyboard->release();
  termios after{};
  ::tcgetattr(pty.terminal, &after);

  ASSERT_FALSE(typist.shots.empty());
  EXPECT_TRUE(typist.shots.front().raw);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
}

TEST(Keyboard, AFailedRefreshStopsTheReadingWithAnError) {
  const Session session = type_at_prompt({"12"});
  EXPECT_EQ(session.last, SourceStatus::Error);
  EXPECT_TRUE(session.lines.empty());
  // The first refresh types "12", the second takes its shot and fails. The unfinished "12" is not
  // handed on as a line.
  EXPECT_EQ(session.shots.size(), 2u);
}

TEST(Keyboard, TheTerminalGoingAwayEndsTheInput) {
  testing::Pty pty;
  ASSERT_TRUE(pty.ok());
  screen::Pc pc;
  // The single empty batch lets one refresh succeed without typing anything, so that End comes
  // from the hang-up and not from a refresh that failed.
  Typist typist(pc, pty, {""});
  auto keyboard = make_keyboard(pc, typist, pty.terminal);
  pty.hang_up();
  TypedLine line;
  EXPECT_EQ(keyboard->next(line), SourceStatus::End);
}

TEST(Keyboard, CtrlCShowsItselfAndInterruptsTheReading) {
  const Session session = type_at_prompt({"12\x03"});
  EXPECT_EQ(session.last, SourceStatus::Interrupted);
  EXPECT_TRUE(session.lines.empty());
  EXPECT_EQ(session.end.rows[5], PROMPT + "12^C");
  // Column 22 is the 18 of the prompt, two typed characters and the two cells of ^C. Unlike Enter,
  // the interrupt leaves the cursor on the same row.
  EXPECT_EQ(std::pair(session.end.row, session.end.col), std::pair(5, 22));
}

}  // namespace
}  // namespace talmo::console
