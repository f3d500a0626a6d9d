/*
 * Turns the terminal's bytes into keys, one byte a call, with the state kept between calls so that
 * a key may be split over several reads. From Ground, Esc or a UTF-8 lead byte opens a longer key,
 * and the other states collect the rest of it. A step may leave its byte unused; the caller must
 * then feed the same byte again. When no more bytes come in time, timeout() settles what was
 * begun.
 */
#include "keys.h"

#include <string_view>
#include <utility>

namespace talmo::console {
namespace {

constexpr unsigned char ESC = 0x1B;
// Longer than any entry of SEQUENCES, so a sequence cut off here could not have matched.
constexpr std::size_t MAX_SEQUENCE = 16;

// The sequences after Esc of the keys that edit, in their xterm, VT220 and
// Linux console forms.
constexpr std::pair<std::string_view, Key::Kind> SEQUENCES[] = {
    {"[A", Key::Up},      {"OA", Key::Up},     {"[B", Key::Down},    {"OB", Key::Down},
    {"[C", Key::Right},   {"OC", Key::Right},  {"[D", Key::Left},    {"OD", Key::Left},
    {"[H", Key::Home},    {"OH", Key::Home},   {"[1~", Key::Home},   {"[7~", Key::Home},
    {"[F", Key::End},     {"OF", Key::End},    {"[4~", Key::End},    {"[8~", Key::End},
    {"[2~", Key::Insert}, {"[3~", Key::Delete}, {"OR", Key::F3},     {"[13~", Key::F3},
    {"[[C", Key::F3},
};

Key::Kind sequence_kind(std::string_view sequence) {
  for (const auto& [bytes, kind] : SEQUENCES)
    if (sequence == bytes) return kind;
  return Key::Ignored;
}

bool is_final(unsigned char b) { return b >= 0x40 && b <= 0x7E; }
bool is_parameter(unsigned char b) { return b >= 0x20 && b <= 0x3F; }

}  // namespace

KeyDecoder::Step KeyDecoder::feed(unsigned char byte) {
  switch (state_) {
    case State::Ground: return ground(byte);
    case State::Escape: return after_escape(byte);
    case State::Sequence: return in_sequence(byte);
    case State::Utf8: return in_utf8(byte);
  }
  return {};
}

// Silence is what tells the Esc key from the start of a sequence: a lone Esc becomes a key only
// here or when another Esc follows.
std::optional<Key> KeyDecoder::timeout() {
  switch (state_) {
    case State::Ground: return std::nullopt;
    case State::Escape: return finish({Key::Escape}).key;
    case State::Sequence: return finish({Key::Ignored}).key;
    case State::Utf8: return finish({Key::Char, Key::NOT_UTF8}).key;
  }
  return std::nullopt;
}

KeyDecoder::Step KeyDecoder::ground(unsigned char byte) {
  // CR LF is one line end: the LF is swallowed even if it comes in a later read, but an LF without
  // a CR just before it counts.
  const bool after_cr = after_cr_;
  after_cr_ = byte == '\r';
  if (byte == ESC) {
    state_ = State::Escape;
    return {};
  }
  if (byte == '\n' && after_cr) return {};
  if (byte < 0x80) return finish({Key::Char, byte});
  // C0 and C1 could only begin overlong forms of ASCII, so lead bytes start at C2. smallest_ is
  // the least code that needs this many bytes.
  if (byte >= 0xC2 && byte <= 0xDF) {
    code_ = byte & 0x1F;
    bytes_left_ = 1;
    smallest_ = 0x80;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    code_ = byte & 0x0F;
    bytes_left_ = 2;
    smallest_ = 0x800;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    code_ = byte & 0x07;
    bytes_left_ = 3;
    smallest_ = 0x10000;
  } else {
    return finish({Key::Char, Key::NOT_UTF8});
  }
  state_ = State::Utf8;
  return {};
}

KeyDecoder::Step KeyDecoder::after_escape(unsigned char byte) {
  if (byte == '[' || byte == 'O') {
    sequence_.assign(1, static_cast<char>(byte));
    overlong_ = false;
    state_ = State::Sequence;
    return {};
  }
  // Esc twice: the first stood alone.
  if (byte == ESC) return {Key{Key::Escape}, true};
  // Esc and a key at once is that key with Alt.
  alt_ = true;
  // ground() may open a UTF-8 character, so alt_ stays set until finish() ends that key.
  state_ = State::Ground;
  return ground(byte);
}

KeyDecoder::Step KeyDecoder::in_sequence(unsigned char byte) {
  // The Linux console's function keys: Esc [ [ and one letter.
  const bool linux_function_key = sequence_.starts_with("[[");
  // The second [ is itself in the range of final bytes; without this case the sequence would end
  // here and its letter would be typed into the line.
  if (sequence_ == "[" && byte == '[') {
    sequence_ += '[';
    return {};
  }
  if (linux_function_key || is_final(byte)) {
    sequence_ += static_cast<char>(byte);
    return finish({overlong_ ? Key::Ignored : sequence_kind(sequence_)});
  }
  // An overlong sequence is still read to its final byte, so that its tail is not taken for typed
  // text.
  if (is_parameter(byte)) {
    if (sequence_.size() < MAX_SEQUENCE)
      sequence_ += static_cast<char>(byte);
    else
      overlong_ = true;
    return {};
  }
  // A control byte or one from 7Fh up breaks the sequence off and is decoded afresh, so an Esc
  // here starts a new one.
  return finish({Key::Ignored}, false);
}

// C3 A9 gives 3 << 6 | 29h = E9h. E0 80 80 gives 0, below its smallest_ of 800h, and is refused as
// overlong. A byte that does not continue the character is left for the next call.
KeyDecoder::Step KeyDecoder::in_utf8(unsigned char byte) {
  if ((byte & 0xC0) != 0x80) return finish({Key::Char, Key::NOT_UTF8}, false);
  code_ = code_ << 6 | (byte & 0x3F);
  if (--bytes_left_ > 0) return {};
  const bool surrogate = code_ >= 0xD800 && code_ <= 0xDFFF;
  return finish({Key::Char, code_ < smallest_ || code_ > 0x10FFFF || surrogate ? Key::NOT_UTF8 : code_});
}

// An Alt key means nothing here.
KeyDecoder::Step KeyDecoder::finish(Key key, bool used) {
  state_ = State::Ground;
  if (alt_) key = {Key::Ignored};
  alt_ = false;
  return {key, used};
}

}  // namespace talmo::console
