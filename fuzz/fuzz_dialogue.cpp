// The whole dialogue fed any bytes as standard input, its transcript
// collected from standard output: it ends with status 0, the transcript ends
// with the closing message, and no row is longer than 80 characters.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "console/console.h"
#include "dialogue/loop.h"
#include "screen/writer.h"

namespace {

int memfd_holding(const std::uint8_t* data, std::size_t size) {
  const int fd = ::memfd_create("fuzz", 0);
  if (fd < 0 || ::write(fd, data, size) != static_cast<ssize_t>(size)) std::abort();
  ::lseek(fd, 0, SEEK_SET);
  return fd;
}

std::string contents(int fd) {
  std::string bytes(static_cast<std::size_t>(::lseek(fd, 0, SEEK_END)), '\0');
  if (::pread(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) std::abort();
  return bytes;
}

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
  const int in = memfd_holding(data, size);
  const int out = ::memfd_create("transcript", 0);
  ::dup2(in, STDIN_FILENO);
  ::dup2(out, STDOUT_FILENO);

  int status;
  {
    talmo::screen::Pc pc;
    talmo::screen::attach(pc);
    auto console = talmo::console::open_console(pc);
    status = talmo::dialogue::run(*console);
  }
  ::dup2(saved_in, STDIN_FILENO);
  ::dup2(saved_out, STDOUT_FILENO);
  if (status != 0) std::abort();
  check_transcript(contents(out));
  ::close(in);
  ::close(out);
  return 0;
}
