// Runs the built program with the given standard input and collects what
// it writes and how it ends.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/files.h"

namespace talmo::support {

struct Result {
  std::string out;
  std::string err;
  int status = -1;     // exit status, or 128 + the signal that ended it
  long peak_kib = 0;   // peak resident size
};

// Starts the program with these descriptors as its standard input, output
// and error (-1 leaves that descriptor closed), and these arguments.
inline pid_t spawn(int in, int out, int err, const std::vector<std::string>& arguments = {}) {
  std::signal(SIGPIPE, SIG_IGN);  // the program may stop before reading all we write
  std::vector<char*> argv{const_cast<char*>("talmo")};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::signal(SIGPIPE, SIG_DFL);
    const int fds[3] = {in, out, err};
    // Move the descriptors out of the way first, so that one may be another's number.
    int moved[3];
    for (int i = 0; i < 3; ++i) moved[i] = fds[i] < 0 ? -1 : ::fcntl(fds[i], F_DUPFD_CLOEXEC, 10);
    for (int i = 0; i < 3; ++i) {
      if (moved[i] < 0) ::close(i);
      else ::dup2(moved[i], i);
    }
    ::execv(TALMO_BINARY, argv.data());
    ::_exit(127);
  }
  return pid;
}

inline void reap(pid_t pid, Result& result) {
  int wstatus = 0;
  struct rusage usage {};
  ::wait4(pid, &wstatus, 0, &usage);
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  result.peak_kib = usage.ru_maxrss;
}

enum class Feed { File, Pipe };

// Reads from fd until what came ends with tail, or two seconds pass.
inline bool read_until(int fd, std::string& got, const std::string& tail) {
  const auto ends_so = [&] { return got.size() >= tail.size() && got.compare(got.size() - tail.size(), tail.size(), tail) == 0; };
  while (!ends_so()) {
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, 2000) <= 0) return false;
    char chunk[4096];
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n <= 0) return false;
    got.append(chunk, static_cast<std::size_t>(n));
  }
  return true;
}

// The program in a conversation through two pipes: write to `in`, read
// what it answers from `out` (its standard error is the test's own).
struct Conversation {
  pid_t pid = -1;
  int in = -1;
  int out = -1;
  std::string got;  // what came from out so far

  explicit Conversation(const std::vector<std::string>& arguments = {}) {
    int to[2], from[2];
    if (::pipe2(to, O_CLOEXEC) != 0 || ::pipe2(from, O_CLOEXEC) != 0) return;
    pid = spawn(to[0], from[1], STDERR_FILENO, arguments);
    ::close(to[0]);
    ::close(from[1]);
    in = to[1];
    out = from[0];
  }
  bool say(const std::string& text) { return write_all(in, text); }
  bool hear(const std::string& tail) { return read_until(out, got, tail); }
  // Ends the input, reads the rest of the output and how the program ended.
  Result finish() {
    ::close(in);
    got += read_all(out);
    ::close(out);
    Result result;
    result.out = got;
    reap(pid, result);
    return result;
  }
};

// Runs the program with these arguments on the standard input in_fd (closed
// here), while feed, when given, fills feeder; standard output is read to
// its end and kept when keep_output is set, else only counted.
inline Result run_on(int in_fd, int feeder, const std::function<void(int)>& feed, bool keep_output,
                     std::size_t* output_bytes, const std::vector<std::string>& arguments = {}) {
  int out[2], err[2];
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return {};
  const pid_t pid = spawn(in_fd, out[1], err[1], arguments);
  ::close(in_fd);
  ::close(out[1]);
  ::close(err[1]);
  std::thread writer;
  if (feeder >= 0) {
    writer = std::thread([&feed, feeder] {
      feed(feeder);
      ::close(feeder);
    });
  }
  Result result;
  std::thread errors([&] { result.err = read_all(err[0]); });
  if (keep_output) {
    result.out = read_all(out[0]);
  } else {
    char chunk[65536];
    ssize_t n;
    std::size_t total = 0;
    while ((n = ::read(out[0], chunk, sizeof chunk)) > 0) total += static_cast<std::size_t>(n);
    if (output_bytes != nullptr) *output_bytes = total;
  }
  errors.join();
  if (writer.joinable()) writer.join();
  ::close(out[0]);
  ::close(err[0]);
  reap(pid, result);
  return result;
}

// Standard input is a pipe that feed fills.
inline Result run_fed(const std::function<void(int)>& feed, bool keep_output = true,
                      std::size_t* output_bytes = nullptr) {
  int in[2];
  if (::pipe2(in, O_CLOEXEC) != 0) return {};
  return run_on(in[0], in[1], feed, keep_output, output_bytes);
}

// Standard input is a file holding input, or a pipe that a writer fills.
inline Result run_talmo(const std::string& input, Feed feed = Feed::File) {
  if (feed == Feed::Pipe)
    return run_fed([&input](int fd) { write_all(fd, input); });
  return run_on(file_holding(input), -1, {}, true, nullptr);
}

// Standard error collected from a run whose standard output is given.
inline Result run_with_output(int out, const std::string& input, const std::vector<std::string>& arguments = {}) {
  const int in = file_holding(input);
  int err[2];
  if (::pipe2(err, O_CLOEXEC) != 0) return {};
  const pid_t pid = spawn(in, out, err[1], arguments);
  ::close(in);
  ::close(err[1]);
  Result result;
  result.err = read_all(err[0]);
  ::close(err[0]);
  reap(pid, result);
  return result;
}

// The program with arguments, its standard input a file holding input.
inline Result run_with(const std::vector<std::string>& arguments, const std::string& input = "") {
  return run_on(file_holding(input), -1, {}, true, nullptr, arguments);
}

}  // namespace talmo::support
