// The lines of a batch, read from a descriptor in large blocks, and their
// requests answered on several threads.
#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "answer.h"
#include "io/limits.h"
#include "output.h"
#include "request.h"
#include "session.h"

namespace talmo::cli {

// Before it waits for more input it writes out what the output holds, so
// that a program sending one request at a time gets each answer first.
class Lines {
 public:
  Lines(int fd, Output& out) : fd_(fd), out_(out) {}

  // A line longer than this cannot be a request: it is read past, not kept.
  static constexpr std::size_t LONGEST = io::LONGEST_LINE;

  // The next line, without its line feed and a carriage return before it,
  // the first without a UTF-8 byte-order mark; a last line without a line
  // feed counts. None at the end of the input or when a read failed. A line
  // longer than LONGEST comes back empty, and too_long() says so.
  std::optional<std::string_view> next();
  // Whether next() has its line without reading more.
  bool holds_line() const;
  bool too_long() const { return too_long_; }
  // The number of the line last given, from 1.
  long number() const { return number_; }
  // Why a read failed, for a message; empty when none did.
  std::string why() const;

 private:
  bool fill();
  std::string_view skip_long_line();

  int fd_;
  Output& out_;
  std::string buffer_;
  std::size_t start_ = 0;  // of the next line in buffer_
  bool ended_ = false;
  int error_ = 0;
  long number_ = 0;
  bool too_long_ = false;
};

// A line of a batch that holds a request, or says why it holds none; then
// its answer, or why there is none.
struct Item {
  Where where;
  std::string line;
  std::optional<Request> request;
  std::string failure;
  std::optional<Answer> answer;
  std::exception_ptr error;  // other than a refusal, thrown again in its turn
};

// The request of a line; throws UsageError as read_request does.
using ReadRequest = std::function<Request(std::string_view line)>;

// Answers the request of every line that holds one through the session, in
// the order of the lines, and reports the others (too long, malformed) in
// their turn. The requests are read and answered on several threads
// (Workers::wanted, so TALMO_THREADS where it is set), each with its solver,
// at most LINES_A_THREAD lines a thread at a time, so that the memory stays
// that of a few answers a thread; the writing stays on the calling thread.
// Before it waits for input, every answer to the lines before is written out.
constexpr std::size_t LINES_A_THREAD = 16;
void answer_batch(Lines& lines, Session& session, const Settings& settings, const ReadRequest& read);

}  // namespace talmo::cli
