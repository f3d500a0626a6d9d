// An invocation of the built program with its expected output, messages and
// exit status, for tables of cases.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/program.h"

namespace talmo::e2e {

struct Invocation {
  const char* what;
  std::vector<std::string> arguments;
  std::string input;  // standard input
  std::string out;
  std::string err;
  int status;
};

// Standard error after a usage error of the command ("talmo" or "talmo
// weights"): the message, then where that command's help is.
inline std::string usage_error(const std::string& command, const std::string& message) {
  return "talmo: " + message + "\nTry '" + command + " --help' for more information.\n";
}

// A failed case names itself, not its bytes.
inline void PrintTo(const Invocation& call, std::ostream* out) { *out << call.what; }

inline void expect_invocation(const Invocation& call) {
  const support::Result result = support::run_with(call.arguments, call.input);
  EXPECT_EQ(result.out, call.out) << call.what;
  EXPECT_EQ(result.err, call.err) << call.what;
  EXPECT_EQ(result.status, call.status) << call.what;
}

// The output to a descriptor that refuses it (closed here), and how the program ends.
inline support::Result run_into(int out, const std::vector<std::string>& arguments,
                                const std::string& input) {
  const support::Result result = support::run_with_output(out, input, arguments);
  ::close(out);
  return result;
}

// An output that cannot be written ends the program with status 1: a full
// disk says why, a reader that went away (as `| head -1` does) ends it quietly.
inline void expect_refused_output(const std::vector<std::string>& arguments,
                                  const std::string& input) {
  const support::Result full =
      run_into(::open("/dev/full", O_WRONLY | O_CLOEXEC), arguments, input);
  EXPECT_EQ(full.err, "talmo: cannot write the output: No space left on device\n");
  EXPECT_EQ(full.status, 1);
  int out[2];
  ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
  ::close(out[0]);
  const support::Result closed = run_into(out[1], arguments, input);
  EXPECT_EQ(closed.err, "");
  EXPECT_EQ(closed.status, 1);
}

}  // namespace talmo::e2e
