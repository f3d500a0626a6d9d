// Very long lines and very many requests are handled in constant memory and
// in time that grows with the input, not faster.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <string_view>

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

// talmo weights on one request whose line goes on with that many blanks
// after it, in seconds.
double batch_line_seconds(std::size_t blanks) {
  int in[2];
  if (::pipe2(in, O_CLOEXEC) != 0) return 0;
  const auto start = std::chrono::steady_clock::now();
  const auto feed = [blanks](int fd) {
    write_all(fd, "5 3 0 2");
    repeating(" ", blanks, "\n")(fd);
  };
  const Result result = run_on(in[0], in[1], feed, false, nullptr, {"weights"});
  EXPECT_EQ(result.status, 0) << result.err;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(Limits, ABatchLineOfManyBlocksInLinearTime) {
  const std::size_t blanks = (std::size_t{128} << 20) / SCALE;
  const double small = batch_line_seconds(blanks / 8);
  const double large = batch_line_seconds(blanks);
  EXPECT_LT(large, 8 * small * 1.5 + 0.5) << small << " s for " << blanks / 8 << " blanks";
}

}  // namespace
}  // namespace talmo::e2e
