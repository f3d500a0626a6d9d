// Keys from the bytes a terminal sends: characters in UTF-8, the escape
// sequences of the keys that edit a line, and Esc on its own. Fed one byte
// at a time, so a key may come in any number of reads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace talmo::console {

struct Key {
  enum Kind : std::uint8_t { Char, Escape, Up, Down, Left, Right, Home, End, Insert, Delete, F3, Ignored };
  // Bytes that are not UTF-8 come as this character.
  static constexpr char32_t NOT_UTF8 = 0xFFFD;

  Kind kind = Ignored;
  char32_t code = 0;  // the character of a Char key, control characters included

  friend bool operator==(const Key&, const Key&) = default;
};

class KeyDecoder {
 public:
  // How long the rest of a key may take to come: after this, Esc is a key
  // on its own.
  static constexpr int WAIT_MS = 50;

  struct Step {
    std::optional<Key> key;  // the key that the byte completes
    bool used = true;        // false: the byte cut short the key before it; feed it again
  };
  Step feed(unsigned char byte);
  // Nothing more came in time: the key begun is complete as it stands.
  std::optional<Key> timeout();
  // A key is begun: the next byte is to be waited for no longer than WAIT_MS.
  bool pending() const { return state_ != State::Ground; }

 private:
  enum class State : std::uint8_t { Ground, Escape, Sequence, Utf8 };

  Step ground(unsigned char byte);
  Step after_escape(unsigned char byte);
  Step in_sequence(unsigned char byte);
  Step in_utf8(unsigned char byte);
  Step finish(Key key, bool used = true);

  State state_ = State::Ground;
  bool after_cr_ = false;  // CR LF is one Enter
  bool alt_ = false;       // the key being read came right after Esc: an Alt key
  std::string sequence_;   // after Esc: "[" or "O" and the bytes after it
  bool overlong_ = false;
  char32_t code_ = 0;       // UTF-8: the bits so far,
  int bytes_left_ = 0;      // the continuation bytes still to come,
  char32_t smallest_ = 0;   // and the least code point of this length
};

}  // namespace talmo::console
