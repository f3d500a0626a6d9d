// The input check: the typed line read as four numbers, rounded to whole
// numbers and checked in a fixed order.
#pragma once

#include <cstdint>
#include <optional>

#include "screen/writer.h"

namespace talmo::dialogue {

struct Request {
  std::int16_t NP;
  std::int16_t NI;
  std::int16_t ND;
  std::int16_t NS;

  friend bool operator==(const Request&, const Request&) = default;
};

// Reads the request from LINE. A rejected request has had its message shown
// and the bell sounded; the message that holds a number is composed in LINE.
std::optional<Request> check_request(char (&LINE)[80], screen::Writer& screen);

}  // namespace talmo::dialogue
