// The command line's parsing fed any bytes: as arguments (separated by NUL
// bytes) it gives a job or a usage error, and never crashes nor runs the
// job; as lines of a batch each line is a request or a usage error, and a
// request written back as text reads as the same request again. Every
// usage error of the program's own is a short printable line: a value it
// names is shown cut short, its controls and stray bytes escaped.
//
// The first byte chooses: bit 0 arguments or lines; for lines, bit 1 an
// integral in place of NI and ND, bit 2 --faithful, bits 3 to 5 a degree in
// place of NS (7 for none).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "checks.h"
#include "parser.h"
#include "request.h"
#include "status.h"

namespace {

using namespace talmo::cli;

// The longest message: a few values of up to 40 characters, shown as "...",
// and the words around them.
constexpr std::size_t LONGEST_MESSAGE = 400;

void check_message(const UsageError& e) {
  const std::string_view message = e.what();
  if (!message.empty() && message.size() <= LONGEST_MESSAGE &&
      talmo::fuzz::printable_text(message))
    return;
  std::fprintf(stderr, "fuzz_cli_parse: a usage error not a short printable line: %s\n",
               e.what());
  std::abort();
}

void parse_arguments(std::string_view bytes) {
  std::vector<std::string> arguments;
  for (std::size_t start = 0; start <= bytes.size();) {
    const std::size_t end = std::min(bytes.find('\0', start), bytes.size());
    arguments.emplace_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  try {
    Parser parser;
    parser.parse(arguments);
  } catch (const CLI::Error&) {
  } catch (const UsageError& e) {
    check_message(e);
  }
}

void read_line(std::string_view line, const Form& form) {
  if (holds_no_request(line)) return;
  Request request;
  try {
    request = read_request(split_values(line), form);
  } catch (const UsageError& e) {
    check_message(e);
    return;
  }
  const std::string text = write_values(request, form);
  const Request again = read_request(split_values(text), form);  // throws, and fails, if it cannot
  if (!same_request(request, again)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t mode = data[0];
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  if (mode & 1) {
    parse_arguments(bytes);
    return 0;
  }
  Form form;
  form.point = (mode & 2) == 0;
  form.faithful = (mode & 4) != 0;
  if (const int degree = (mode >> 3) & 7; degree != 7) form.degree = degree;
  for (std::size_t start = 0; start < bytes.size();) {
    const std::size_t end = std::min(bytes.find('\n', start), bytes.size());
    read_line(bytes.substr(start, end - start), form);
    start = end + 1;
  }
  return 0;
}
