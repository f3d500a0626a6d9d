// Very long lines and very many requests are handled in constant memory and
// in time that grows with the input, not faster.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "support/program.h"
#include "support/texts.h"

namespace talmo::e2e {
namespace {

using namespace support;

// Under the sanitizers every byte costs far more: the inputs shrink.
constexpr std::size_t SCALE = TALMO_SANITIZED ? 16 : 1;

// Writes the same text again and again, then the tail.
auto repeating(const std::string& text, std::size_t times, const std::string& tail = "") {
  return [text, times, tail](int fd) {
    std::string block;
    while (block.size() < (1u << 20)) block += text;
    const std::size_t per_block = block.size() / text.size();
    std::size_t left = times;
    while (left > 0) {
      const std::size_t n = std::min(left, per_block);
      if (!write_all(fd, std::string_view(block.data(), n * text.size()))) return;
      left -= n;
    }
    write_all(fd, tail);
  };
}

long short_run_peak() { return run_fed(repeating("5 3 0 2\n", 1)).peak_kib; }

TEST(Limits, AGibibyteLineWithoutLineEndInConstantMemory) {
  // Its first 80 characters are a number far too large for NP.
  const std::size_t size = (std::size_t{1} << 30) / SCALE;
  const Result result = run_fed(repeating("5", size));
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, BANNER + HELP + PROMPT + "NP can be no larger than 20\n" + HELP + PROMPT + STOP);
  EXPECT_LT(result.peak_kib, short_run_peak() + 4096);
}

struct Timed {
  double seconds;
  long peak_kib;
};

// Runs that many short requests, the output counted but not kept.
Timed run_requests(std::size_t requests) {
  const auto start = std::chrono::steady_clock::now();
  std::size_t bytes = 0;
  const Result result = run_fed(repeating("2 1 0 0\n", requests, "\n"), false, &bytes);
  EXPECT_EQ(result.status, 0);
  EXPECT_GT(bytes, requests * 100);
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
          result.peak_kib};
}

TEST(Limits, AMillionRequestsInConstantMemoryAndLinearTime) {
  const std::size_t many = 1'000'000 / SCALE;
  const Timed small = run_requests(many / 8);
  const Timed large = run_requests(many);
  EXPECT_LT(large.peak_kib, short_run_peak() + 4096);
  // Eight times the input in about eight times the time, with room for noise.
  EXPECT_LT(large.seconds, 8 * small.seconds * 1.5 + 0.5)
      << small.seconds << " s for " << many / 8 << " requests";
}

// A batch line longer than any request is read past in bounded memory and
// told; the lines after it are still answered.
TEST(Limits, ABatchLineLongerThanAnyRequestIsReadPast) {
  // Read past, the line costs time, not memory: it keeps its length even
  // under the sanitizers, whose allocator holds on to a few more MiB.
  constexpr std::size_t blanks = std::size_t{128} << 20;
  constexpr long slack_kib = TALMO_SANITIZED ? 8192 : 4096;
  int in[2];
  ASSERT_EQ(::pipe2(in, O_CLOEXEC), 0);
  const auto feed = [](int fd) {
    write_all(fd, "5 3 0 2");
    repeating(" ", blanks, "\n4 5 0 0\n")(fd);
  };
  const std::vector<std::string> command{"weights", "--exact"};
  const Result result = run_on(in[0], in[1], feed, true, nullptr, command);
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(result.err, "talmo: line 1: the line is longer than 1 MiB: no request is that long\n");
  EXPECT_EQ(result.out, "NP 4, NI 5, ND 0, NS 0 (degree 3)\n(-1, 4, -6, 4)/1\nsum   1\n"
                        "norm  8.306623862918075 (squared 69)\nexact to degree 3\n");
  // Measured against the same command on the two short lines alone, whose
  // libraries cost more than the dialogue's.
  const Result short_run = run_on(file_holding("5 3 0 2\n4 5 0 0\n"), -1, {}, true, nullptr, command);
  EXPECT_EQ(short_run.status, 0);
  EXPECT_LT(result.peak_kib, short_run.peak_kib + slack_kib);
}

}  // namespace
}  // namespace talmo::e2e
