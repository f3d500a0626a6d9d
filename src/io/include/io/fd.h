// Whole writes to a file descriptor.
#pragma once

#include <string_view>

namespace talmo::io {

// Writes all of data, going on after interrupts and partial writes, and
// waiting on a descriptor left non-blocking. False when the descriptor
// refused it; errno tells why.
bool write_all(int fd, std::string_view data);

// The descriptor moved above 0, 1 and 2 (or -1), so that it never stands in
// for a standard descriptor that the program was started without.
int keep_above_standard(int fd);

}  // namespace talmo::io
