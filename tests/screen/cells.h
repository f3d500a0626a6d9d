// Reading the model's video memory back in the shapes the screen tests compare.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "screen/pc.h"

namespace talmo::screen::testing {

// The characters of one row of the page at segment, low bytes only.
inline std::string row_text(const Pc& pc, std::uint16_t segment, int row) {
  std::string text;
  for (int col = 0; col < COLS; ++col) {
    const auto offset = static_cast<std::uint16_t>((row * COLS + col) * 2);
    text += static_cast<char>(pc.load(segment, offset) & 0xFF);
  }
  return text;
}

// A row as the screen shows it: the text, then blanks to the right edge.
inline std::string padded(std::string text) {
  text.resize(COLS, ' ');
  return text;
}

// Every word of the modelled video memory, B000h:0000 to B000h:FFFEh.
inline std::vector<std::uint16_t> all_memory(const Pc& pc) {
  std::vector<std::uint16_t> words;
  for (std::uint32_t offset = 0; offset < 0x10000; offset += 2) {
    words.push_back(pc.load(0xB000, static_cast<std::uint16_t>(offset)));
  }
  return words;
}

// Fills the 2000 cells of the page at segment, row r with the letter 'A' + r.
inline void fill_rows(Pc& pc, std::uint16_t segment) {
  for (int cell = 0; cell < ROWS * COLS; ++cell) {
    const auto word = static_cast<std::uint16_t>(0x0700 | ('A' + cell / COLS));
    pc.store(segment, static_cast<std::uint16_t>(cell * 2), word);
  }
}

}  // namespace talmo::screen::testing
