// Code page 437 as UTF-8: every code is one printable character of its own.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "cp437.h"

namespace talmo::console {
namespace {

// The one code point that a UTF-8 text holds, or -1.
long single_code_point(std::string_view text) {
  if (text.empty()) return -1;
  const auto lead = static_cast<unsigned char>(text[0]);
  const std::size_t size = lead < 0x80 ? 1 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (size == 0 || text.size() != size) return -1;
  long cp = size == 1 ? lead : lead & (size == 2 ? 0x1F : 0x0F);
  for (std::size_t i = 1; i < size; ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if ((b & 0xC0) != 0x80) return -1;
    cp = cp << 6 | (b & 0x3F);
  }
  return cp;
}

TEST(Cp437, KnownGlyphs) {
  const std::pair<unsigned char, const char*> glyphs[] = {
      {0x00, " "}, {0x01, "☺"}, {0x07, "•"}, {0x0A, "◙"}, {0x0D, "♪"}, {0x1A, "→"}, {0x1B, "←"},
      {0x1F, "▼"}, {0x20, " "}, {0x41, "A"}, {0x5F, "_"}, {0x7E, "~"}, {0x7F, "⌂"}, {0x80, "Ç"},
      {0x82, "é"}, {0x9E, "₧"}, {0xAB, "½"}, {0xB3, "│"}, {0xC5, "┼"}, {0xDB, "█"}, {0xE1, "ß"},
      {0xE6, "µ"}, {0xF9, "∙"}, {0xFA, "·"}, {0xFD, "²"}, {0xFE, "■"}, {0xFF, "\u00A0"},
  };
  for (const auto& [code, glyph] : glyphs) EXPECT_EQ(cp437_utf8(code), glyph) << "code " << +code;
}

// No code shows as a control character, and no two codes look alike but
// 00h and the blank.
TEST(Cp437, EveryCodeIsOnePrintableCharacterOfItsOwn) {
  std::set<long> seen;
  for (int code = 1; code < 256; ++code) {
    const long cp = single_code_point(cp437_utf8(static_cast<unsigned char>(code)));
    ASSERT_GE(cp, 0x20) << "code " << code;
    EXPECT_FALSE(cp >= 0x7F && cp < 0xA0) << "code " << code;
    EXPECT_TRUE(seen.insert(cp).second) << "code " << code << " repeats a glyph";
  }
}

// The keyboard finds the upper half's codes by their glyphs; the glyphs of
// the control codes and characters of no glyph find none.
TEST(Cp437, HighCodesFromTheirCharacters) {
  for (int code = 0x80; code < 0x100; ++code) {
    const long cp = single_code_point(cp437_utf8(static_cast<unsigned char>(code)));
    EXPECT_EQ(cp437_high_code(static_cast<char32_t>(cp)), code) << "code " << code;
  }
  for (const char32_t none : {U'☺', U'⌂', U'€', U'A', U'\uFFFD'}) EXPECT_EQ(cp437_high_code(none), std::nullopt);
}

TEST(Cp437, InAsciiEveryCodeIsOnePrintableCharacter) {
  for (int code = 0; code < 256; ++code) {
    const std::string_view glyph = cp437_glyph(static_cast<unsigned char>(code), Charset::Ascii);
    ASSERT_EQ(glyph.size(), 1u) << "code " << code;
    EXPECT_TRUE(glyph[0] >= 0x20 && glyph[0] < 0x7F) << "code " << code;
    if (code >= 0x20 && code < 0x7F) {
      EXPECT_EQ(glyph[0], code);
    }
  }
  const std::pair<unsigned char, char> nearest[] = {
      {0x00, ' '}, {0x1A, '>'}, {0x82, 'e'}, {0x9A, 'U'}, {0xB3, '|'}, {0xC4, '-'}, {0xC5, '+'},
      {0xCD, '='}, {0xDB, '#'}, {0xE3, 'p'}, {0xF1, '+'}, {0xF8, 'o'}, {0xFD, '2'}, {0xFF, ' '},
      {0x01, '?'}, {0xAB, '?'}, {0x7F, '?'},
  };
  for (const auto& [code, ascii] : nearest)
    EXPECT_EQ(cp437_glyph(code, Charset::Ascii), std::string(1, ascii)) << "code " << +code;
  EXPECT_EQ(cp437_glyph(0x82, Charset::Utf8), "é");
}

}  // namespace
}  // namespace talmo::console
