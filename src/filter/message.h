// A sentence for the C interface's callers: into their buffer, cut to its size.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace talmo::filter {

inline void tell(const std::string& text, char* message, std::size_t size) {
  if (message != nullptr && size > 0) std::snprintf(message, size, "%s", text.c_str());
}

}  // namespace talmo::filter
