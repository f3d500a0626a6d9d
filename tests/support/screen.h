// The model's screen as the tests read it back: rows of characters, the
// cursor, the whole video memory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "screen/pc.h"

namespace talmo::support {

using screen::COLS;
using screen::Pc;
using screen::ROWS;

// The characters of one row of the page at segment, low bytes only.
inline std::string row_text(const Pc& pc, std::uint16_t segment, int row) {
  std::string text;
  for (int col = 0; col < COLS; ++col) {
    const auto offset = static_cast<std::uint16_t>((row * COLS + col) * 2);
    text += static_cast<char>(pc.load(segment, offset) & 0xFF);
  }
  return text;
}

// One row of the page on display.
inline std::string row_text(const Pc& pc, int row) { return row_text(pc, pc.displayed_segment(), row); }

// Stores text into the page on display from (row, col) on, a cell a byte,
// light grey on black, as the video memory holds it.
inline void put_text(Pc& pc, int row, int col, std::string_view text) {
  for (const char c : text) {
    const auto word = static_cast<std::uint16_t>(screen::ATTRIBUTE | static_cast<unsigned char>(c));
    pc.store(pc.displayed_segment(), static_cast<std::uint16_t>((row * COLS + col++) * 2), word);
  }
}

// A row as the screen shows it: the text, then blanks to the right edge.
inline std::string padded(std::string text) {
  text.resize(COLS, ' ');
  return text;
}

// A row without its trailing blanks.
inline std::string trimmed(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// The BIOS cursor of a page, as row and column.
inline std::pair<int, int> cursor(const Pc& pc, std::uint8_t page) {
  std::uint8_t row = 0;
  std::uint8_t col = 0;
  pc.read_cursor(page, row, col);
  return {row, col};
}

// The cursor of the page on display.
inline std::pair<int, int> cursor(const Pc& pc) {
  std::uint8_t mode = 0;
  std::uint8_t page = 0;
  pc.read_video_mode(mode, page);
  return cursor(pc, page);
}

// The rows of the page on display from the top down to the one above the
// cursor, each without its trailing blanks.
inline std::vector<std::string> rows_above_cursor(const Pc& pc) {
  std::vector<std::string> rows;
  for (int row = 0; row < cursor(pc).first; ++row) rows.push_back(trimmed(row_text(pc, row)));
  return rows;
}

// Every word of the modelled video memory, B000h:0000 to B000h:FFFEh; the
// cell at offset o of the page at segment g is word (g - B000h) * 8 + o / 2.
inline constexpr std::uint16_t MEMORY_SEGMENT = 0xB000;
inline std::vector<std::uint16_t> all_memory(const Pc& pc) {
  std::vector<std::uint16_t> words;
  for (std::uint32_t offset = 0; offset < 0x10000; offset += 2) {
    words.push_back(pc.load(MEMORY_SEGMENT, static_cast<std::uint16_t>(offset)));
  }
  return words;
}
inline std::size_t memory_index(std::uint16_t segment, int cell) {
  return static_cast<std::size_t>(segment - MEMORY_SEGMENT) * 8 + static_cast<std::size_t>(cell);
}

// Fills the 2000 cells of the page at segment, row r with the letter 'A' + r.
inline void fill_rows(Pc& pc, std::uint16_t segment) {
  for (int cell = 0; cell < ROWS * COLS; ++cell) {
    const auto word = static_cast<std::uint16_t>(0x0700 | ('A' + cell / COLS));
    pc.store(segment, static_cast<std::uint16_t>(cell * 2), word);
  }
}

}  // namespace talmo::support
