// The program with its input from a file or a pipe and its screen written
// as a transcript: how lines are read and how the session ends.
#include <gtest/gtest.h>

#include "support/program.h"
#include "support/texts.h"

namespace talmo::e2e {
namespace {

using namespace support;

struct Session {
  const char* what;
  std::string input;
  std::string transcript;
};

class PipeSession : public ::testing::TestWithParam<std::tuple<Session, Feed>> {};

TEST_P(PipeSession, GivesTheTranscriptAndStatusZero) {
  const auto& [session, feed] = GetParam();
  const Result result = run_talmo(session.input, feed);
  EXPECT_EQ(result.out, session.transcript) << session.what;
  EXPECT_EQ(result.status, 0) << session.what;
  EXPECT_EQ(result.err, "") << session.what;
}

// After an unreadable line: its message on the prompt's row, the help again.
std::string rejected(const std::string& message) { return message + "\n" + HELP + PROMPT; }

const std::string INPUT_ERROR = "input error (hit RETURN to quit)";

INSTANTIATE_TEST_SUITE_P(
    Lines, PipeSession,
    ::testing::Combine(
        ::testing::Values(
            Session{"no input at all", "", START},
            Session{"a blank line", "\n", START},
            Session{"a line of blanks", "        \n5 3 0 2\n", START},
            Session{"a blank last line without its line end", "   ", START},
            Session{"a line holding only a tab goes to the check", "\t\n",
                    BANNER + HELP + PROMPT + rejected(INPUT_ERROR) + STOP},
            Session{"a last line without its line end is read", "abc",
                    BANNER + HELP + PROMPT + rejected(INPUT_ERROR) + STOP},
            Session{"1Ah at the end of a line ends the input", "5 3 0 2\x1a\nabc\n", START},
            Session{"1Ah and NUL at the very end are dropped", std::string("abc\x1a\0", 5),
                    BANNER + HELP + PROMPT + rejected(INPUT_ERROR) + STOP},
            Session{"a UTF-8 byte-order mark at the start is skipped", "\xEF\xBB\xBF" "2 1 0 0\n",
                    BANNER + HELP + PROMPT + " I        S(I)\n 1     1.00000\n 2      .00000\n" +
                        "the sum of the vector components=  1.0000\nthe magnitude of the vector=  1.0000\n" +
                        PROMPT + STOP},
            // Only the first 80 characters count: "1", not "15 3 0 2"; and
            // the rest of the line is not read as the next one.
            Session{"an 86-character line", std::string(79, ' ') + "15 3 0 2\n",
                    BANNER + HELP + PROMPT + rejected("NP must be at least 2") + STOP}),
        ::testing::Values(Feed::File, Feed::Pipe)));

// A program at the other end of the pipes sees each prompt as it waits, and
// the answer to each request before it sends the next. A row's trailing
// blanks wait for what follows them, as the record drops them at a row's end.
TEST(PipeDialogue, ShowsEachPromptAndAnswerBeforeItWaits) {
  const std::string prompt = "\nenter NP,NI,ND,NS";
  Conversation talmo;
  EXPECT_TRUE(talmo.hear(prompt)) << talmo.got;
  EXPECT_EQ(talmo.got, BANNER + HELP + prompt);
  ASSERT_TRUE(talmo.say("5 3 0 2\n"));
  EXPECT_TRUE(talmo.hear("the magnitude of the vector=  .69693\n" + prompt)) << talmo.got;
  const Result result = talmo.finish();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out.substr(result.out.size() - STOP.size() - 1), " " + STOP);
}

// The session ends as at the end of the input, but the run has failed.
TEST(PipeFaults, ClosedOrUnreadableInputEndsLikeTheEndOfInputButFails) {
  const int directory = ::open("/", O_RDONLY | O_CLOEXEC);
  for (const auto& [in, why] : {std::pair(-1, "Bad file descriptor"), std::pair(directory, "Is a directory")}) {
    const Result result = run_on(in < 0 ? -1 : ::dup(in), -1, {}, true, nullptr);
    EXPECT_EQ(result.out, START) << why;
    EXPECT_EQ(result.status, 1) << why;
    EXPECT_EQ(result.err, std::string("talmo: cannot read the input: ") + why + "\n");
  }
  ::close(directory);
}

TEST(PipeFaults, AFullDiskStopsWithAMessageAndAFailure) {
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  const Result result = run_with_output(full, "5 3 0 2\n");
  ::close(full);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "talmo: cannot write the output: No space left on device\n");
}

TEST(PipeFaults, ClosedOutputStopsWithAFailure) {
  const Result result = run_with_output(-1, "5 3 0 2\n");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "talmo: cannot write the output: Bad file descriptor\n");
}

TEST(PipeFaults, AReaderThatGoesAwayStopsTheProgramQuietly) {
  std::string requests;
  for (int i = 0; i < 20000; ++i) requests += "5 3 0 2\n";
  int out[2];
  ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
  const int in = file_holding(requests);
  int err[2];
  ASSERT_EQ(::pipe2(err, O_CLOEXEC), 0);
  const pid_t pid = spawn(in, out[1], err[1]);
  ::close(in);
  ::close(out[1]);
  ::close(err[1]);
  char first[100];
  ASSERT_GT(::read(out[0], first, sizeof first), 0);
  ::close(out[0]);  // as `head -1` does
  Result result;
  result.err = read_all(err[0]);
  ::close(err[0]);
  reap(pid, result);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "");
}

}  // namespace
}  // namespace talmo::e2e
