// The longest line that the commands read from data or requests, and its
// size as messages and the help name it.
#pragma once

#include <cstddef>
#include <string_view>

namespace talmo::io {

constexpr std::size_t LONGEST_LINE = std::size_t{1} << 20;
constexpr std::string_view LONGEST_LINE_SIZE = "1 MiB";

}  // namespace talmo::io
