// Whole writes to a file descriptor.
#pragma once

#include <string_view>

namespace talmo::console {

// Writes all of data, going on after interrupts and partial writes. False
// when the descriptor refused it; errno tells why.
bool write_all(int fd, std::string_view data);

}  // namespace talmo::console
