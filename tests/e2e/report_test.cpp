// Whole sessions with the answers to requests, fed through a pipe: the
// transcript byte for byte. Nothing echoes the typed lines, so each answer
// begins on the prompt's row, right after the prompt.
#include <gtest/gtest.h>

#include <string>

#include "support/program.h"
#include "support/texts.h"

namespace talmo::e2e {
namespace {

using namespace support;

// 5 3 0 2: quadratic smoothing at the middle point.
const std::string SMOOTHED = R"( I        S(I)
 1     -.08571
 2      .34286
 3      .48571
 4      .34286
 5     -.08571
the sum of the vector components=  1.0000
the magnitude of the vector=  .69693
)";

// 4 5 0 0: cubic extrapolation one step past the last point.
const std::string EXTRAPOLATED = R"( I        S(I)
 1    -1.00000
 2     4.00000
 3    -6.00000
 4     4.00000
the sum of the vector components=  1.0000
the magnitude of the vector=  8.3066
)";

// 5 3 0 0: the unit vector at the middle point.
const std::string UNIT = R"( I        S(I)
 1      .00000
 2      .00000
 3     1.00000
 4      .00000
 5      .00000
the sum of the vector components=  1.0000
the magnitude of the vector=  1.0000
)";

struct Session {
  const char* what;
  std::string input;
  std::string transcript;
};

class ReportSession : public testing::TestWithParam<Session> {};

TEST_P(ReportSession, GivesTheTranscriptAndStatusZero) {
  const Session& session = GetParam();
  const Result result = run_talmo(session.input, Feed::Pipe);
  EXPECT_EQ(result.out, session.transcript) << session.what;
  EXPECT_EQ(result.status, 0) << session.what;
  EXPECT_EQ(result.err, "") << session.what;
}

// The session up to the first prompt, then each answer and its prompt.
const std::string OPENING = BANNER + HELP + PROMPT;

INSTANTIATE_TEST_SUITE_P(
    Answers, ReportSession,
    testing::Values(
        Session{"5 3 0 2", "5 3 0 2\n", OPENING + SMOOTHED + PROMPT + STOP},
        Session{"4 5 0 0", "4 5 0 0\n", OPENING + EXTRAPOLATED + PROMPT + STOP},
        Session{"5 3 0 0", "5 3 0 0\n", OPENING + UNIT + PROMPT + STOP},
        // A rejected request brings back the help; an answered one only the
        // prompt. The blank line ends the session at the last prompt.
        Session{"an answer, a rejection, an answer, a blank line",
                "5 3 0 2\n21 3 0 0\n4 5 0 0\n\n",
                OPENING + SMOOTHED + PROMPT + "NP can be no larger than 20\n" + HELP + PROMPT +
                    EXTRAPOLATED + PROMPT + STOP}));

}  // namespace
}  // namespace talmo::e2e
