/*
 * Takes requests through solver_ and writer_ and turns what goes wrong into messages and a final
 * status. The constructor begins the output and finish ends it, so the answering calls belong
 * between them. A RequestError is caught within the call it arises in, which lets the next request
 * go on. status_ keeps the gravest outcome so far, by worst.
 */
#include "session.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace talmo::cli {
namespace {

// What of an answer is beyond the doubles' range, for a message; empty when nothing is.
std::string overflowed(const Answer& answer) {
  const std::span<const double> weights = answer.weights();
  // Only the first in this order is named, weights before norm before sum; NaN counts as well as
  // an infinity.
  const char* what = !std::ranges::all_of(weights, [](double w) { return std::isfinite(w); })
                         ? "a weight"
                     : !std::isfinite(answer.norm) ? "the norm"
                     : !std::isfinite(answer.sum)  ? "the sum"
                                                   : nullptr;
  return what ? std::string(what) + " is beyond the range of the doubles" : std::string();
}

}  // namespace

Session::Session(const Settings& settings, Output& out, const Messages& messages)
    : settings_(settings),
      out_(out),
      messages_(messages),
      solver_(settings),
      writer_(make_writer(settings, out)) {
  writer_->begin();
}

Where line_where(long line) { return {"line " + std::to_string(line), line}; }

void Session::answer(const Request& request, const Where& where) {
  std::optional<Answer> answer;
  try {
    answer = solver_.answer(request);
  } catch (const RequestError& e) {
    return fail(&request, where, e.what());
  }
  // Stands outside the try because record catches its own RequestError.
  record(request, *answer, where);
}

void Session::record(const Request& request, const Answer& answer, const Where& where) {
  try {
    writer_->answer(request, answer);
    tell_overflow(answer, request, where);
  } catch (const RequestError& e) {
    fail(&request, where, e.what());
  }
}

void Session::matrix(std::span<const Request> requests, const Where& where) {
  try {
    std::vector<Answer> rows;
    rows.reserve(requests.size());
    // All rows are solved before the window is written, so one that fails keeps the whole window
    // out; the failure then names no single request.
    for (const Request& request : requests) rows.push_back(solver_.answer(request));
    writer_->matrix(requests, rows);
    // One message a window, for its first row that overflowed.
    for (std::size_t k = 0; k < rows.size() && !tell_overflow(rows[k], requests[k], where); ++k) {
    }
  } catch (const RequestError& e) {
    fail(nullptr, where, e.what());
  }
}

void Session::fail(const Request* request, const Where& where, std::string_view why) {
  status_ = worst(status_, Status::REQUEST_FAILED);
  say(where.words, why);
  writer_->failure(request, why, where.line);
}

// Called after the answer has been handed to the writer, so an overflow changes the status and
// adds a message but takes nothing away.
bool Session::tell_overflow(const Answer& answer, const Request& request, const Where& where) {
  const std::string why = overflowed(answer);
  if (why.empty()) return false;
  status_ = worst(status_, Status::NOT_FINITE);
  say(where.words.empty() ? describe(request, settings_) : where.words, why);
  return true;
}

void Session::say(const std::string& words, std::string_view why) {
  out_.flush();  // the answers before it come first, where both go to one terminal
  messages_.say(words.empty() ? std::string(why) : words + ": " + std::string(why));
}

Status Session::finish() {
  // end may still write, so the flush that decides the outcome comes after it. A failed output
  // outranks whatever status_ holds.
  if (!out_.failed()) writer_->end();
  if (!out_.flush()) {
    if (const std::string why = out_.why(); !why.empty()) messages_.say(why);
    return Status::OUTPUT_FAILED;
  }
  return status_;
}

}  // namespace talmo::cli
