// The program in a real terminal: run under tmux in a window of its own,
// keys sent as a user would type them, the window read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

#include "e2e/tmux.h"

namespace talmo::e2e {
namespace {

using namespace tmux;
using dialogue::TEXTS;
using support::shown;

// Drives the program through a tmux window and checks the screen, the cursor, the exit status and
// the terminal's settings. The screen changes some time after a key is sent, so the tests poll
// with wait_until before they rely on what is shown, and stop at a failed wait because later keys
// build on it. The shell in the window outlives the program, which lets the last screen be read
// after the end. It notes the settings before it writes the status, so settings_restored is asked
// after exit_status has waited for that file.
class InTerminal : public ::testing::Test {
 protected:
  // A skip in SetUp keeps the test body from running, so a machine without tmux reports skipped
  // tests, not failed ones.
  void SetUp() override {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
  }
};

TEST_F(InTerminal, StartsWithTheBannerAndThePromptAndStopsOnAnEmptyLine) {
  Window window(80, 25);
  ASSERT_TRUE(wait_until([&] { return window.shows_start(); })) << window.shown();
  EXPECT_EQ(window.row(20), "");
  window.press("Enter");
  ASSERT_EQ(window.exit_status(), 0) << window.shown();
  EXPECT_EQ(window.row(21), PROMPT);
  EXPECT_EQ(window.row(22), STOP);
  // The closing message ends its line, which leaves the cursor at the start of the row below it,
  // ready for the shell.
  EXPECT_EQ(window.cursor(), std::pair(0, 23));
  EXPECT_TRUE(window.settings_restored());
}

TEST_F(InTerminal, CtrlZAndEnterEndTheInput) {
  Window window(80, 25);
  ASSERT_TRUE(wait_until([&] { return window.shows_start(); })) << window.shown();
  // The key must reach the program as a character, shown as ^Z, and not suspend it as the SIGTSTP
  // sent in a later test does.
  window.press("C-z");
  ASSERT_TRUE(wait_until([&] { return window.shows_prompt_at(21, "^Z"); })) << window.shown();
  window.press("Enter");
  ASSERT_EQ(window.exit_status(), 0) << window.shown();
  EXPECT_EQ(window.row(22), STOP);
  EXPECT_TRUE(window.settings_restored());
}

TEST_F(InTerminal, EchoesAndEditsTheTypedLine) {
  Window window(80, 25);
  ASSERT_TRUE(wait_until([&] { return window.shows_start(); })) << window.shown();
  window.type("5 3 0 3");
  window.press("BSpace");
  window.type("2");
  ASSERT_TRUE(wait_until([&] { return window.shows_prompt_at(21, "5 3 0 2"); })) << window.shown();

  // Whatever the answer holds, the prompt follows it.
  window.press("Enter");
  // The length of the answer decides where the next prompt lands, so its row is looked up and kept
  // for the checks below.
  const int row = window.prompt_below(21);
  ASSERT_GE(row, 0) << window.shown();
  const std::vector<std::string> rows = window.rows();
  // The answer may have scrolled the window, so the typed line is searched for in all rows and not
  // expected at row 21.
  EXPECT_NE(std::find(rows.begin(), rows.end(), PROMPT + " 5 3 0 2"), rows.end()) << "the typed line stays";

  window.press("Up");
  ASSERT_TRUE(wait_until([&] { return window.shows_prompt_at(row, "5 3 0 2"); })) << window.shown();
  // Empties the recalled line; otherwise Enter would send the request again and not end the
  // session.
  window.press("Escape");
  ASSERT_TRUE(wait_until([&] { return window.shows_prompt_at(row); })) << window.shown();
  window.press("Enter");
  ASSERT_EQ(window.exit_status(), 0) << window.shown();
  // The closing line end may have scrolled the window.
  const std::vector<std::string> end = window.rows();
  // Searches from the bottom for a prompt with nothing typed after it. In a reversed range
  // std::prev steps down the screen, so it gives the row just below that prompt.
  const auto prompt = std::find(end.rbegin(), end.rend(), PROMPT);
  ASSERT_NE(prompt, end.rend()) << window.shown();
  EXPECT_EQ(*std::prev(prompt), STOP) << window.shown();
  EXPECT_TRUE(window.settings_restored());
}

TEST_F(InTerminal, CtrlCEndsTheProgramAndRestoresTheTerminal) {
  Window window(80, 25);
  ASSERT_TRUE(wait_until([&] { return window.shows_start(); })) << window.shown();
  window.type("12");
  window.press("C-c");
  // 128 + 2, the status a shell reports for a program ended by SIGINT.
  ASSERT_EQ(window.exit_status(), 130) << window.shown();
  EXPECT_EQ(window.row(21), PROMPT + " 12^C");
  EXPECT_EQ(window.cursor(), std::pair(0, 22));
  EXPECT_TRUE(window.settings_restored());
}

class EndingSignal : public InTerminal, public ::testing::WithParamInterface<int> {};

TEST_P(EndingSignal, RestoresTheTerminal) {
  Window window(80, 25);
  ASSERT_TRUE(wait_until([&] { return window.shows_start(); })) << window.shown();
  window.type("12");
  // A signal goes straight to the process and could overtake keys still on their way, so the typed
  // text must be on the screen first.
  ASSERT_TRUE(wait_until([&] { return window.shows_prompt_at(21, "12"); })) << window.shown();
  ASSERT_TRUE(window.signal(GetParam()));
  // For example 128 + 15 = 143 for SIGTERM.
  EXPECT_EQ(window.exit_status(), 128 + GetParam());
  EXPECT_TRUE(window.settings_restored());
  EXPECT_EQ(window.row(21), PROMPT + " 12") << "the screen stays";
}

// sigabbrev_np gives the name without its prefix, TERM for SIGTERM, which names the case.
INSTANTIATE_TEST_SUITE_P(Signals, EndingSignal, ::testing::Values(SIGTERM, SIGHUP, SIGINT, SIGSEGV, SIGUSR1),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

TEST_F(InTerminal, AStoppedProgramGivesTheTerminalBackAndRedrawsWhenContinued) {
  Window window(80, 25);
  ASSERT_TRUE(wait_until([&] { return window.shows_start(); })) << window.shown();
  window.type("12");
  ASSERT_TRUE(wait_until([&] { return window.shows_prompt_at(21, "12"); })) << window.shown();
  ASSERT_TRUE(window.signal(SIGTSTP));
  // The shell writes this file once it sees status 148, 128 + 20 for SIGTSTP; by then the program
  // has handed the terminal back.
  ASSERT_TRUE(wait_until([&] { return !window.file("stopped").empty(); })) << window.shown();
  EXPECT_EQ(window.file("stopped"), window.file("before"));

  window.press("Enter");  // the shell brings the program back
  // All conditions are tested in one poll, since a redraw can be caught half done. The shell has
  // printed "stopped" on the screen, so its absence shows that the old contents were replaced.
  ASSERT_TRUE(wait_until([&] {
    const std::vector<std::string> rows = window.rows();
    const auto from_the_shell = [](const std::string& r) { return r.find("stopped") != std::string::npos; };
    return window.shows_prompt_at(21, "12") && !rows.empty() && rows[0].starts_with(BANNER) &&
           std::none_of(rows.begin(), rows.end(), from_the_shell);
  })) << window.shown();

  // Raw mode is back: the keys edit the line.
  window.press("BSpace BSpace Enter");
  ASSERT_EQ(window.exit_status(), 0) << window.shown();
  EXPECT_EQ(window.row(22), STOP);
  EXPECT_TRUE(window.settings_restored());
}

// Rows of the first screen that the texts of the introduction and the help
// fix, by their row on the 80 x 25 screen: row r shows text r + 1.
const std::vector<std::pair<int, std::string>> FIXED_ROWS = [] {
  std::vector<std::pair<int, std::string>> rows;
  // These rows all lie within 7 to 21, the part that a window of 15 rows shows while the prompt is
  // on row 21.
  for (const int row : {7, 8, 9, 10, 11, 19, 20}) rows.emplace_back(row, shown(TEXTS[row]));
  return rows;
}();

std::string columns(const std::string& text, std::size_t from, std::size_t count) {
  std::string cut = from < text.size() ? text.substr(from, count) : "";
  // For an empty or all-blank cut the search gives npos, and npos + 1 wraps to 0, so the whole
  // string is erased.
  cut.erase(cut.find_last_not_of(' ') + 1);
  return cut;
}

TEST_F(InTerminal, ASmallWindowShowsThePartThatHoldsTheCursor) {
  Window window(60, 15);
  ASSERT_TRUE(wait_until([&] { return window.shows_prompt_at(14); })) << window.shown();
  // The prompt's row 21 is shown on row 14, a shift of 7: screen row 7 comes first in the window
  // and row 20 lands on 13.
  for (const auto& [row, text] : FIXED_ROWS) EXPECT_EQ(window.row(row - 7), columns(text, 0, 60)) << row;

  // Typing past the right edge moves the window's view with the cursor.
  const std::string typed(45, '7');
  window.type(typed);
  // The prompt and its blank take 18 columns, so 45 digits put the cursor in column 63. The view
  // moves right by 4 to keep it in the last column, 63 - 4 = 59, and the fixed rows are cut from
  // column 4 as well.
  ASSERT_TRUE(wait_until([&] { return window.cursor() == std::pair(59, 14); })) << window.shown();
  EXPECT_EQ(window.row(14), columns(PROMPT + " " + typed, 4, 60));
  for (const auto& [row, text] : FIXED_ROWS) EXPECT_EQ(window.row(row - 7), columns(text, 4, 60)) << row;
  EXPECT_EQ(window.rows().size(), 15u);

  // A larger window shows the whole screen again.
  window.resize(80, 25);
  ASSERT_TRUE(wait_until([&] { return window.shows_prompt_at(21, typed); })) << window.shown();
  for (const auto& [row, text] : FIXED_ROWS) EXPECT_EQ(window.row(static_cast<std::size_t>(row)), text) << row;
  EXPECT_TRUE(window.row(0).starts_with(BANNER));
}

}  // namespace
}  // namespace talmo::e2e
