// The PC's character set as the terminal and the record show it.
#pragma once

#include <string_view>

namespace talmo::console {

// Code page 437 as UTF-8; 00h shows as a blank.
std::string_view cp437_utf8(unsigned char code);

}  // namespace talmo::console
