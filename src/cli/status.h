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
  NOT_FINITE = 4,      // talmo filter: NaN or an infinity among the samples
  INTERRUPTED = 128,   // plus the signal that stopped the run
};

// The invocation cannot be run: its message says which value and why.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// One request cannot be answered; the others still are.
struct RequestError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace talmo::cli
