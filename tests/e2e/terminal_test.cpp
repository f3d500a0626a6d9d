// The program in a terminal under tmux where a Linux user would otherwise be
// surprised: the output sent elsewhere, a terminal that cannot draw the
// screen, the terminal's scrollback, the keys of a shell's line editing, and
// characters that the PC cannot show.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "e2e/tmux.h"
#include "support/program.h"
#include "support/screen.h"
#include "support/texts.h"

namespace talmo::e2e {
namespace {

using support::BANNER;
using support::HELP;
using support::PROMPT;
using support::run_talmo;
using support::STOP;
using tmux::Start;
using tmux::Window;
using tmux::wait_until;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t end; (end = text.find('\n', from)) != std::string::npos; from = end + 1)
    lines.push_back(text.substr(from, end - from));
  if (from < text.size()) lines.push_back(text.substr(from));
  return lines;
}

// The answer to one request as the record holds it, taken from a run with
// the request from a pipe.
std::vector<std::string> answer_to(const std::string& request) {
  const std::string out = run_talmo(request + "\n").out;
  const std::size_t from = out.find(PROMPT) + PROMPT.size();
  return lines_of(out.substr(from, out.rfind(PROMPT) - from));
}

// The rows of a session that typed these requests at the prompt, up to the
// last prompt, as the record and a terminal showing lines hold them.
std::vector<std::string> session_rows(const std::vector<std::string>& requests) {
  std::vector<std::string> rows = lines_of(BANNER + HELP);
  for (const std::string& request : requests) {
    rows.insert(rows.end(), {"", tmux::PROMPT + " " + request});
    const std::vector<std::string> answer = answer_to(request);
    rows.insert(rows.end(), answer.begin(), answer.end());
  }
  rows.insert(rows.end(), {"", tmux::PROMPT});
  return rows;
}

// The window's rows, history first, without their trailing blanks and
// without the blank rows below the last.
std::vector<std::string> shown_rows(const Window& window) {
  std::vector<std::string> rows = window.history();
  for (std::string& row : rows) row = support::trimmed(row);
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}

class InTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tmux::have_tmux()) GTEST_SKIP() << "tmux is not installed";
  }
};

// What else the terminal may show of the session: the way the program is
// started and the file, if any, that gets the record.
struct Elsewhere {
  const char* what;
  Start start;
  const char* file;
};

struct Size {
  int cols;
  int rows;
};

class SessionAsLines : public InTerminal, public ::testing::WithParamInterface<std::tuple<Elsewhere, Size>> {};

// Each row shows once, at the start of its line, and the line being typed
// after the prompt; the terminal is left as it was.
TEST_P(SessionAsLines, ShowsEachRowOnceAndTheLineTyped) {
  const auto& [elsewhere, size] = GetParam();
  Window window(size.cols, size.rows, elsewhere.start);
  ASSERT_TRUE(wait_until([&] { return shown_rows(window) == session_rows({}); })) << window.shown();

  window.type("5 3 0 3");
  window.press("BSpace Left Left");
  window.type("X");
  window.press("BSpace End");
  window.type("2");
  ASSERT_TRUE(wait_until([&] { return shown_rows(window).back() == tmux::PROMPT + " 5 3 0 2"; })) << window.shown();
  EXPECT_EQ(window.cursor().first, static_cast<int>(tmux::PROMPT.size() + 8));
  window.press("Enter");
  ASSERT_TRUE(wait_until([&] { return shown_rows(window) == session_rows({"5 3 0 2"}); })) << window.shown();

  window.press("Enter");
  ASSERT_EQ(window.exit_status(), 0) << window.shown();
  std::vector<std::string> ended = session_rows({"5 3 0 2"});
  ended.push_back(tmux::STOP);
  EXPECT_EQ(shown_rows(window), ended) << window.shown();
  EXPECT_TRUE(window.settings_restored());
  if (*elsewhere.file != '\0') {
    std::string record;
    for (const std::string& row : session_rows({"5 3 0 2"})) record += row + "\n";
    EXPECT_EQ(window.file(elsewhere.file), record + STOP);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ways, SessionAsLines,
    ::testing::Combine(::testing::Values(Elsewhere{"OutputToAFile", {"", "> out.txt"}, "out.txt"},
                                         Elsewhere{"OutputThroughTee", {"", "| tee log"}, "log"},
                                         Elsewhere{"DumbTerminal", {"TERM=dumb", ""}, ""},
                                         Elsewhere{"NoTerm", {"unset TERM;", ""}, ""},
                                         Elsewhere{"UnknownTerm", {"TERM=no-such-terminal", ""}, ""}),
                       ::testing::Values(Size{80, 25}, Size{60, 15})),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).what) + "At" + std::to_string(std::get<1>(info.param).cols);
    });

class Scrollback : public InTerminal, public ::testing::WithParamInterface<Size> {};

// Rows that scroll off the screen go into the terminal's scrollback, each
// once and in order; the window shows the screen below them, and in a
// taller window the rows scrolled off last above it.
TEST_P(Scrollback, KeepsEarlierAnswers) {
  const Size size = GetParam();
  Window window(size.cols, size.rows);
  ASSERT_TRUE(wait_until([&] { return window.shows_start(); })) << window.shown();
  const std::vector<std::string> requests = {"5 3 0 2", "20 10 0 1", "3 1 -1 0"};
  for (const std::string& request : requests) {
    window.type(request);
    window.press("Enter");
  }
  const std::vector<std::string> session = session_rows(requests);
  ASSERT_TRUE(wait_until([&] { return shown_rows(window) == session; })) << window.shown();
  const std::vector<std::string> shown(session.end() - size.rows, session.end());
  EXPECT_EQ(window.rows(), shown);
}

INSTANTIATE_TEST_SUITE_P(Sizes, Scrollback, ::testing::Values(Size{80, 25}, Size{90, 32}),
                         [](const auto& info) {
                           return std::to_string(info.param.cols) + "x" + std::to_string(info.param.rows);
                         });

// The keys of a shell's line editing, as tmux sends them: each case is
// typed at the prompt, shown, then cleared with Esc.
TEST_F(InTerminal, EditsTheLineWithTheKeysOfAShell) {
  struct Case {
    std::vector<std::string> steps;  // text to type, or "[keys]" to press
    std::string line;
  };
  const Case cases[] = {
      {{"5 3 0 2", "[Left Left]", "X"}, "5 3 0X 2"},
      {{"3 0", "[Home]", "5 ", "[End]", " 2"}, "5 3 0 2"},
      {{"3 0", "[C-a]", "5 ", "[C-e]", " 2"}, "5 3 0 2"},
      {{"5 3 0 02", "[Left Left DC]"}, "5 3 0 2"},
      {{"5 3 0 9", "[Left IC]", "2"}, "5 3 0 2"},
      {{"99 5 3 0 2", "[Home Right Right Right C-u]"}, "5 3 0 2"},
      {{"5 3 0 2 77", "[Left Left Left C-k]"}, "5 3 0 2"},
      {{"5 3 0 77", "[C-w]", "2"}, "5 3 0 2"},
      {{"12", "[M-x M-Left F1]", "3"}, "123"},
      {{"5 3 −1 2"}, "5 3 -1 2"},
      {{"5 €3"}, "5 3"},
  };
  Window window(80, 25);
  ASSERT_TRUE(wait_until([&] { return window.shows_start(); })) << window.shown();
  for (const Case& c : cases) {
    for (const std::string& step : c.steps) {
      if (step.starts_with('['))
        window.press(step.substr(1, step.size() - 2));
      else
        window.type(step);
    }
    EXPECT_TRUE(wait_until([&] { return window.row(21) == tmux::PROMPT + " " + c.line; }))
        << c.line << "\n" << window.shown();
    window.press("Escape");
    ASSERT_TRUE(wait_until([&] { return window.shows_prompt_at(21); })) << window.shown();
  }
}

TEST_F(InTerminal, UpAndDownKeepTheLineBeingTyped) {
  Window window(80, 25);
  ASSERT_TRUE(wait_until([&] { return window.shows_start(); })) << window.shown();
  window.type("5 3 0 2");
  window.press("Enter");
  const int row = window.prompt_below(21);
  ASSERT_GE(row, 0) << window.shown();
  window.type("4 2");
  window.press("Up");
  ASSERT_TRUE(wait_until([&] { return window.shows_prompt_at(row, "5 3 0 2"); })) << window.shown();
  window.press("Down");
  ASSERT_TRUE(wait_until([&] { return window.shows_prompt_at(row, "4 2"); })) << window.shown();
}

TEST_F(InTerminal, ALineTakesEightyCharacters) {
  Window window(80, 25);
  ASSERT_TRUE(wait_until([&] { return window.shows_start(); })) << window.shown();
  window.type(std::string(85, '7'));
  ASSERT_TRUE(wait_until([&] { return window.cursor() == std::pair(18, 22); })) << window.shown();
  EXPECT_EQ(window.row(21), tmux::PROMPT + " " + std::string(62, '7'));
  EXPECT_EQ(window.row(22), std::string(18, '7'));
}

// Where the locale's character set is not UTF-8, the screen shows ASCII.
TEST_F(InTerminal, WithoutUtf8TheGlyphsAreAscii) {
  Window window(80, 25, {"LC_ALL=C", ""});
  ASSERT_TRUE(wait_until([&] { return window.shows_start(); })) << window.shown();
  window.type("é½ü");
  ASSERT_TRUE(wait_until([&] { return window.shows_prompt_at(21, "e?u"); })) << window.shown();
}

// Standard input closed: the session ends as at the end of the input, then
// says why it failed.
TEST_F(InTerminal, ClosedInputEndsTheSessionAndFails) {
  Window window(80, 25, {"", "<&-"});
  ASSERT_EQ(window.exit_status(), 1) << window.shown();
  EXPECT_EQ(window.row(21), tmux::PROMPT + " " + tmux::STOP);
  EXPECT_EQ(window.row(22), "talmo: cannot read the input: Bad file descriptor");
  EXPECT_TRUE(window.settings_restored());
}

}  // namespace
}  // namespace talmo::e2e
