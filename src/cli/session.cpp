#include "session.h"

#include <string>
#include <vector>

namespace talmo::cli {

Session::Session(const Settings& settings, Output& out, const Messages& messages)
    : out_(out), messages_(messages), solver_(settings), writer_(make_writer(settings, out)) {
  writer_->begin();
}

Where line_where(long line) { return {"line " + std::to_string(line), line}; }

void Session::answer(const Request& request, const Where& where) {
  try {
    const Answer answer = solver_.answer(request);
    writer_->answer(request, answer);
  } catch (const RequestError& e) {
    fail(&request, where, e.what());
  }
}

void Session::matrix(std::span<const Request> requests, const Where& where) {
  try {
    std::vector<Answer> rows;
    rows.reserve(requests.size());
    for (const Request& request : requests) rows.push_back(solver_.answer(request));
    writer_->matrix(requests, rows);
  } catch (const RequestError& e) {
    fail(nullptr, where, e.what());
  }
}

void Session::fail(const Request* request, const Where& where, std::string_view why) {
  failed_ = true;
  out_.flush();  // the answers before it come first, where both go to one terminal
  messages_.say(where.words.empty() ? std::string(why) : where.words + ": " + std::string(why));
  writer_->failure(request, why, where.line);
}

Status Session::finish() {
  if (!out_.failed()) writer_->end();
  if (!out_.flush()) {
    if (const std::string why = out_.why(); !why.empty()) messages_.say(why);
    return Status::OUTPUT_FAILED;
  }
  return failed_ ? Status::REQUEST_FAILED : Status::ANSWERED;
}

}  // namespace talmo::cli
