// The whole dialogue fed any bytes as standard input, its transcript
// collected from standard output: it ends with status 0, the transcript ends
// with the closing message, and no row is longer than 80 characters.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "console/console.h"
#include "dialogue/dialogue.h"
#include "screen/writer.h"
#include "support/files.h"

namespace {

// Code points of a UTF-8 row: every byte but the continuation bytes.
std::size_t characters(const std::string& row) {
  std::size_t n = 0;
  for (const unsigned char c : row) n += (c & 0xC0) != 0x80;
  return n;
}

void check_transcript(const std::string& out) {
  const std::string closing(talmo::dialogue::CLOSING);
  if (out.size() < closing.size() || out.compare(out.size() - closing.size(), closing.size(), closing) != 0)
    std::abort();
  const std::string rows = out.substr(0, out.size() - closing.size());
  std::size_t start = 0;
  while (start <= rows.size()) {
    std::size_t end = rows.find('\n', start);
    if (end == std::string::npos) end = rows.size();
    if (characters(rows.substr(start, end - start)) > 80) std::abort();
    start = end + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const int saved_in = ::dup(STDIN_FILENO);
  static const int saved_out = ::dup(STDOUT_FILENO);
  const int in = talmo::support::file_holding(std::string(reinterpret_cast<const char*>(data), size));
  const int out = ::memfd_create("transcript", 0);
  if (in < 0 || out < 0) std::abort();
  ::dup2(in, STDIN_FILENO);
  ::dup2(out, STDOUT_FILENO);

  int status;
  {
    talmo::screen::Pc pc;
    talmo::screen::Writer screen(pc);
    auto console = talmo::console::open_console(pc);
    status = talmo::dialogue::run(*console, screen);
  }
  ::dup2(saved_in, STDIN_FILENO);
  ::dup2(saved_out, STDOUT_FILENO);
  if (status != 0) std::abort();
  check_transcript(talmo::support::file_contents(out));
  ::close(in);
  ::close(out);
  return 0;
}
