// The exit statuses of the command line, and the two kinds of failure that
// lead to them.
#pragma once

#include <stdexcept>

namespace talmo::cli {

enum class Status : int {
  ANSWERED = 0,        // every request was answered
  OUTPUT_FAILED = 1,   // the output could not be written
  USAGE = 2,           // an unknown option, a missing or malformed value
  REQUEST_FAILED = 3,  // one or more requests could not be answered
  NOT_FINITE = 4,      // NaN or an infinity among filter's samples, or a result
                       // beyond the doubles' range; everything was written
  INTERRUPTED = 128,   // plus the signal that stopped the run
};

// Of two outcomes the one the status tells: a failed output before a failed
// request, and that before a result that is not finite.
constexpr Status worst(Status a, Status b) {
  const auto rank = [](Status s) {
    switch (s) {
      case Status::NOT_FINITE: return 1;
      case Status::REQUEST_FAILED: return 2;
      case Status::OUTPUT_FAILED: return 3;
      default: return 0;
    }
  };
  return rank(a) >= rank(b) ? a : b;
}

// The invocation cannot be run: its message says which value and why.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// One request cannot be answered; the others still are.
struct RequestError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace talmo::cli
