// The program in a real terminal: run under tmux in a window of its own,
// keys sent as a user would type them, the window read back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/screen.h"
#include "support/texts.h"

namespace talmo::e2e {
namespace {

namespace fs = std::filesystem;

using dialogue::TEXTS;
using support::shown;

// As the window shows them: the prompt without its trailing blank, the
// closing message without its line end.
const std::string PROMPT = support::trimmed(std::string(shown(TEXTS[21])));
const std::string STOP{dialogue::CLOSING.substr(0, dialogue::CLOSING.find('\r'))};
const std::string BANNER{shown(TEXTS[0])};

std::string quoted(const std::string& text) {
  std::string q = "'";
  for (const char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::string output_of(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char chunk[4096];
  std::size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) out.append(chunk, n);
  ::pclose(pipe);
  return out;
}

bool have_tmux() { return std::system("command -v tmux > /dev/null 2>&1") == 0; }

bool wait_until(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// The shell in the window notes the terminal's settings before and after
// the program and its exit status. It runs it as a job of its own, so that
// a stop signal suspends it; when it is stopped, the shell notes the
// settings again, waits for a line and brings the program back.
const char* const SESSION = R"(set -m
trap : INT
stty -g > before
bash -c 'echo $$ > pid; exec "$0"' "$1"
status=$?
if [ $status -eq 148 ]; then
  stty -g > stopped
  echo stopped
  read -r line
  fg
  status=$?
fi
stty -g > after
echo $status > status.new && mv status.new status
exec sleep 600
)";

class Window {
 public:
  Window(int cols, int rows) {
    static int count = 0;
    const std::string name = "talmo-test-" + std::to_string(::getpid()) + "-" + std::to_string(++count);
    socket_ = name;
    dir_ = fs::temp_directory_path() / name;
    fs::create_directories(dir_);
    std::ofstream(dir_ / "session.sh") << SESSION;
    tmux("new-session -d -x " + std::to_string(cols) + " -y " + std::to_string(rows) + " -c " +
         quoted(dir_.string()) + " " + quoted("bash session.sh " + quoted(TALMO_BINARY)));
  }
  ~Window() {
    tmux("kill-server");
    fs::remove_all(dir_);
  }
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  std::string tmux(const std::string& args) const {
    return output_of("tmux -f /dev/null -L " + socket_ + " " + args + " 2>&1");
  }
  void type(const std::string& text) const { tmux("send-keys -l " + quoted(text)); }
  void press(const std::string& keys) const { tmux("send-keys " + keys); }
  void resize(int cols, int rows) const {
    tmux("resize-window -x " + std::to_string(cols) + " -y " + std::to_string(rows));
  }

  std::vector<std::string> rows() const {
    std::vector<std::string> rows;
    std::istringstream text(tmux("capture-pane -p"));
    for (std::string row; std::getline(text, row);) rows.push_back(row);
    return rows;
  }
  std::string row(std::size_t r) const {
    const std::vector<std::string> all = rows();
    return r < all.size() ? all[r] : "<no row " + std::to_string(r) + ">";
  }
  // Column and row of the terminal's cursor.
  std::pair<int, int> cursor() const {
    int x = -1, y = -1;
    std::istringstream(tmux("display -p '#{cursor_x} #{cursor_y}'")) >> x >> y;
    return {x, y};
  }
  std::string shown() const {
    std::string text;
    for (const std::string& row : rows()) text += "|" + row + "\n";
    const auto [x, y] = cursor();
    return text + "cursor at column " + std::to_string(x) + ", row " + std::to_string(y);
  }

  std::string file(const std::string& name) const {
    std::ifstream in(dir_ / name);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Sends the program a signal; false when it is not known to run.
  bool signal(int sig) const {
    wait_until([&] { return file("pid").ends_with("\n"); });
    pid_t pid = 0;
    std::istringstream(file("pid")) >> pid;
    return pid > 0 && ::kill(pid, sig) == 0;
  }
  // The program's exit status once it has ended, or -1.
  int exit_status() const {
    if (!wait_until([&] { return !file("status").empty(); })) return -1;
    return std::stoi(file("status"));
  }
  bool settings_restored() const { return !file("before").empty() && file("after") == file("before"); }

  bool shows_prompt_at(int row, const std::string& typed = "") const {
    return this->row(static_cast<std::size_t>(row)) == PROMPT + (typed.empty() ? "" : " " + typed) &&
           cursor() == std::pair(static_cast<int>(PROMPT.size() + 1 + typed.size()), row);
  }
  bool shows_start() const { return row(0).starts_with(BANNER) && shows_prompt_at(21); }

 private:
  std::string socket_;
  fs::path dir_;
};

class InTerminal : public ::testing::Test {
 protected:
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
  EXPECT_EQ(window.cursor(), std::pair(0, 23));
  EXPECT_TRUE(window.settings_restored());
}

TEST_F(InTerminal, CtrlZAndEnterEndTheInput) {
  Window window(80, 25);
  ASSERT_TRUE(wait_until([&] { return window.shows_start(); })) << window.shown();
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
  int row = -1;
  ASSERT_TRUE(wait_until([&] {
    row = window.cursor().second;
    return row > 21 && window.shows_prompt_at(row);
  })) << window.shown();
  const std::vector<std::string> rows = window.rows();
  EXPECT_NE(std::find(rows.begin(), rows.end(), PROMPT + " 5 3 0 2"), rows.end()) << "the typed line stays";

  window.press("Up");
  ASSERT_TRUE(wait_until([&] { return window.shows_prompt_at(row, "5 3 0 2"); })) << window.shown();
  window.press("Escape");
  ASSERT_TRUE(wait_until([&] { return window.shows_prompt_at(row); })) << window.shown();
  window.press("Enter");
  ASSERT_EQ(window.exit_status(), 0) << window.shown();
  // The closing line end may have scrolled the window.
  const std::vector<std::string> end = window.rows();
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
  ASSERT_TRUE(wait_until([&] { return window.shows_prompt_at(21, "12"); })) << window.shown();
  ASSERT_TRUE(window.signal(GetParam()));
  EXPECT_EQ(window.exit_status(), 128 + GetParam());
  EXPECT_TRUE(window.settings_restored());
  EXPECT_EQ(window.row(21), PROMPT + " 12") << "the screen stays";
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignal, ::testing::Values(SIGTERM, SIGHUP, SIGINT, SIGSEGV, SIGUSR1),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

TEST_F(InTerminal, AStoppedProgramGivesTheTerminalBackAndRedrawsWhenContinued) {
  Window window(80, 25);
  ASSERT_TRUE(wait_until([&] { return window.shows_start(); })) << window.shown();
  window.type("12");
  ASSERT_TRUE(wait_until([&] { return window.shows_prompt_at(21, "12"); })) << window.shown();
  ASSERT_TRUE(window.signal(SIGTSTP));
  ASSERT_TRUE(wait_until([&] { return !window.file("stopped").empty(); })) << window.shown();
  EXPECT_EQ(window.file("stopped"), window.file("before"));

  window.press("Enter");  // the shell brings the program back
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
  for (const int row : {7, 8, 9, 10, 11, 19, 20}) rows.emplace_back(row, shown(TEXTS[row]));
  return rows;
}();

std::string columns(const std::string& text, std::size_t from, std::size_t count) {
  std::string cut = from < text.size() ? text.substr(from, count) : "";
  cut.erase(cut.find_last_not_of(' ') + 1);
  return cut;
}

TEST_F(InTerminal, ASmallWindowShowsThePartThatHoldsTheCursor) {
  Window window(60, 15);
  ASSERT_TRUE(wait_until([&] { return window.shows_prompt_at(14); })) << window.shown();
  for (const auto& [row, text] : FIXED_ROWS) EXPECT_EQ(window.row(row - 7), columns(text, 0, 60)) << row;

  // Typing past the right edge moves the window's view with the cursor.
  const std::string typed(45, '7');
  window.type(typed);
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
