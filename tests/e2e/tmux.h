// A window of its own under tmux for the program in a real terminal: keys
// sent as a user would type them, the window read back.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/screen.h"
#include "support/texts.h"

namespace talmo::e2e::tmux {

namespace fs = std::filesystem;

// As the window shows them: the prompt without its trailing blank, the
// closing message without its line end.
inline const std::string PROMPT = support::trimmed(std::string(support::shown(dialogue::TEXTS[21])));
inline const std::string STOP{dialogue::CLOSING.substr(0, dialogue::CLOSING.find('\r'))};
inline const std::string BANNER{support::shown(dialogue::TEXTS[0])};

inline std::string quoted(const std::string& text) {
  std::string q = "'";
  for (const char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

inline std::string output_of(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char chunk[4096];
  std::size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) out.append(chunk, n);
  ::pclose(pipe);
  return out;
}

inline bool have_tmux() { return std::system("command -v tmux > /dev/null 2>&1") == 0; }

inline bool wait_until(const std::function<bool()>& done) {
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
// settings again, waits for a line and brings the program back. The
// program is $1, started by the command $2.
inline const char* const SESSION = R"(set -m
trap : INT
stty -g > before
bash -c "$2" "$1"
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

// How the program starts: with these variables set in its environment, and
// this redirection or pipe after it on the command line.
struct Start {
  std::string env;
  std::string redirect;
};

class Window {
 public:
  Window(int cols, int rows, const Start& start = {}) {
    static int count = 0;
    const std::string name = "talmo-test-" + std::to_string(::getpid()) + "-" + std::to_string(++count);
    socket_ = name;
    dir_ = fs::temp_directory_path() / name;
    fs::create_directories(dir_);
    std::ofstream(dir_ / "session.sh") << SESSION;
    tmux("new-session -d -x " + std::to_string(cols) + " -y " + std::to_string(rows) + " -c " +
         quoted(dir_.string()) + " " + quoted("bash session.sh " + quoted(TALMO_BINARY) + " " + quoted(command(start))));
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

  // Every row the window has held, its history first, each wrapped row
  // joined again.
  std::vector<std::string> history() const { return lines_of(tmux("capture-pane -p -J -S -")); }

  std::vector<std::string> rows() const { return lines_of(tmux("capture-pane -p")); }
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
  // Waits for the prompt on a row below `row`, as it follows an answer;
  // its row, or -1.
  int prompt_below(int row) const {
    int at = -1;
    const bool shown = wait_until([&] {
      at = cursor().second;
      return at > row && shows_prompt_at(at);
    });
    return shown ? at : -1;
  }
  bool shows_start() const { return row(0).starts_with(BANNER) && shows_prompt_at(21); }

 private:
  static std::string command(const Start& start) {
    return "echo $$ > pid; set -o pipefail; " + start.env + " exec \"$0\" " + start.redirect;
  }
  static std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  std::string socket_;
  fs::path dir_;
};

}  // namespace talmo::e2e::tmux
