// Answering requests one after the other through the writer of the chosen
// format. A request that fails is reported on standard error, and in the
// output where its format keeps a record a request; the others are still
// answered. An answer with a double beyond their range is written as it
// rounds and reported the same way. The status tells at the end.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "answer.h"
#include "options.h"
#include "output.h"
#include "status.h"
#include "writer.h"

namespace talmo::cli {

// Where a request comes from: the words that begin a failure's message
// ("line 3", or the request in words; empty for none), and the line of
// standard input it was read from.
struct Where {
  std::string words;
  std::optional<long> line;
};
Where line_where(long line);

class Session {
 public:
  Session(const Settings& settings, Output& out, const Messages& messages);

  void answer(const Request& request, const Where& where);
  // Writes the answer to a request, solved elsewhere.
  void record(const Request& request, const Answer& answer, const Where& where);
  // The weights at NI = 1..NP of one window, requests[k] for NI = k + 1.
  void matrix(std::span<const Request> requests, const Where& where);
  void fail(const Request* request, const Where& where, std::string_view why);

  // Once the output has failed nothing more is written: stop.
  bool stopped() const { return out_.failed(); }
  // Ends the output and writes it out; the status of the whole invocation.
  Status finish();

 private:
  // Reports, once written, an answer whose weights or norm overflowed a
  // double; whether it did.
  bool tell_overflow(const Answer& answer, const Request& request, const Where& where);
  void say(const std::string& words, std::string_view why);

  const Settings& settings_;
  Output& out_;
  const Messages& messages_;
  Solver solver_;
  std::unique_ptr<Writer> writer_;
  Status status_ = Status::ANSWERED;
};

}  // namespace talmo::cli
