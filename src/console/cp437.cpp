// The PC's character set: every code shows as a glyph, the control codes
// included, so nothing sent to a terminal or a transcript acts as a control.
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "cp437.h"

namespace talmo::console {
namespace {

// 00h..1Fh, with 00h shown as a blank.
constexpr std::u16string_view LOW =
    u" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼"
    u"►◄↕‼¶§▬↨↑↓→←∟↔▲▼";
constexpr char16_t HOUSE = u'⌂';  // 7Fh
// 80h..FFh; FFh is the no-break space.
constexpr std::u16string_view HIGH =
    u"ÇüéâäàåçêëèïîìÄÅ"
    u"ÉæÆôöòûùÿÖÜ¢£¥₧ƒ"
    u"áíóúñÑªº¿⌐¬½¼¡«»"
    u"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
    u"└┴┬├─┼╞╟╚╔╩╦╠═╬╧"
    u"╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
    u"αßΓπΣσµτΦΘΩδ∞φε∩"
    u"≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";
static_assert(LOW.size() == 0x20 && HIGH.size() == 0x80);

constexpr char16_t code_point(std::size_t code) {
  if (code < 0x20) return LOW[code];
  if (code < 0x7F) return static_cast<char16_t>(code);
  if (code == 0x7F) return HOUSE;
  return HIGH[code - 0x80];
}

struct Glyph {
  std::array<char, 3> bytes{};
  std::size_t size = 0;
};

// Every glyph lies in the basic plane: three UTF-8 bytes at most.
constexpr Glyph encode(char16_t cp) {
  Glyph g;
  const auto byte = [](unsigned value) { return static_cast<char>(value); };
  if (cp < 0x80) {
    g.bytes = {byte(cp)};
    g.size = 1;
  } else if (cp < 0x800) {
    g.bytes = {byte(0xC0 | cp >> 6), byte(0x80 | (cp & 0x3F))};
    g.size = 2;
  } else {
    g.bytes = {byte(0xE0 | cp >> 12), byte(0x80 | (cp >> 6 & 0x3F)), byte(0x80 | (cp & 0x3F))};
    g.size = 3;
  }
  return g;
}

constexpr std::array<Glyph, 256> all_glyphs() {
  std::array<Glyph, 256> glyphs{};
  for (std::size_t code = 0; code < glyphs.size(); ++code) glyphs[code] = encode(code_point(code));
  return glyphs;
}

constexpr std::array<Glyph, 256> GLYPHS = all_glyphs();

// The nearest ASCII of 00h..1Fh, 7Fh and 80h..FFh, in the order of their
// glyphs; "_" where none is near, shown as "?".
constexpr std::string_view ASCII_LOW = " _______*#o#____><|!__-|^v><L-^v";
constexpr char ASCII_HOUSE = '_';
constexpr char NONE_NEAR = '_';
constexpr std::string_view ASCII_HIGH =
    "CueaaaaceeeiiiAA"
    "EaAooouuyOUcLYPf"
    "aiounNao?--__!<>"
    "###|++++++|+++++"
    "++++-++++++++=++"
    "+++++++++++#####"
    "aBGpSsutFTOd_fen"
    "=+><||/~o..vn2# ";
static_assert(ASCII_LOW.size() == 0x20 && ASCII_HIGH.size() == 0x80);

constexpr char nearest_ascii(unsigned code) {
  if (code < 0x20) return ASCII_LOW[code];
  if (code == 0x7F) return ASCII_HOUSE;
  return ASCII_HIGH[code - 0x80];
}

constexpr char ascii_of(unsigned code) {
  if (code >= 0x20 && code < 0x7F) return static_cast<char>(code);
  const char near = nearest_ascii(code);
  return near == NONE_NEAR ? '?' : near;
}

constexpr std::array<char, 256> all_ascii() {
  std::array<char, 256> ascii{};
  for (unsigned code = 0; code < ascii.size(); ++code) ascii[code] = ascii_of(code);
  return ascii;
}

constexpr std::array<char, 256> ASCII = all_ascii();

}  // namespace

std::string_view cp437_utf8(unsigned char code) {
  const Glyph& g = GLYPHS[code];
  return {g.bytes.data(), g.size};
}

std::string_view cp437_glyph(unsigned char code, Charset charset) {
  if (charset == Charset::Utf8) return cp437_utf8(code);
  return {&ASCII[code], 1};
}

std::optional<unsigned char> cp437_high_code(char32_t code_point) {
  for (std::size_t code = 0x80; code <= 0xFF; ++code)
    if (code_point == HIGH[code - 0x80]) return static_cast<unsigned char>(code);
  return std::nullopt;
}

}  // namespace talmo::console
