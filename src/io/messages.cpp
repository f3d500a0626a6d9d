/*
 * Puts together the text of messages and sends each line through write_all.
 */
#include "io/messages.h"

#include <cstring>

#include "io/fd.h"

namespace talmo::io {

void Messages::say(std::string_view message) const {
  std::string line = "talmo: ";
  line.append(message);
  line.push_back('\n');
  // One call for the whole line, so that prefix, text and newline normally leave together.
  write_all(fd_, line);
}

std::string with_reason(std::string_view what, int error) {
  std::string text(what);
  if (error != 0) text.append(": ").append(std::strerror(error));
  return text;
}

}  // namespace talmo::io
