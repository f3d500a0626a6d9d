// The keys that the terminal's bytes make, however the reads cut them.
#include <gtest/gtest.h>

#include <cstdio>

#include <string>
#include <vector>

#include "keys.h"

namespace talmo::console {
namespace {

// Between two reads, the Esc timeout ran out.
const std::string TIMEOUT = "<timeout>";

// Gives a key a readable name for the expected lists: printable ASCII stands for itself, other
// characters become U+ and at least four hex digits, so Backspace is U+007F and an emoji can take
// five, as in U+1F600.
std::string name(const Key& key) {
  // Indexed by Key::Kind, so the order must follow that enumeration. The "Char" entry only holds
  // its place, since characters are named further down.
  static const char* const NAMES[] = {"Char", "Esc",    "Up",     "Down", "Left",   "Right",
                                      "Home", "End",    "Insert", "Delete", "F3", "Ignored"};
  if (key.kind != Key::Char) return NAMES[key.kind];
  if (key.code >= 0x20 && key.code < 0x7F) return std::string(1, static_cast<char>(key.code));
  char hex[16];
  std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(key.code));
  return hex;
}

// The keys that the reads give, each read fed byte by byte.
std::vector<std::string> keys_of(const std::vector<std::string>& reads) {
  // One decoder serves all the reads, so a sequence begun in one read can be finished by the next.
  KeyDecoder decoder;
  std::vector<std::string> keys;
  for (const std::string& read : reads) {
    if (read == TIMEOUT) {
      // The timeout settles what is still unfinished: a lone Esc becomes Esc, a cut sequence
      // Ignored and cut UTF-8 U+FFFD.
      if (const auto key = decoder.timeout()) keys.push_back(name(*key));
      continue;
    }
    for (std::size_t i = 0; i < read.size();) {
      const KeyDecoder::Step step = decoder.feed(static_cast<unsigned char>(read[i]));
      if (step.key) keys.push_back(name(*step.key));
      // A byte can complete a key without being part of it, and is then fed again. In "\x1b[1\r"
      // the CR first ends the broken sequence as Ignored, then goes in a second time and gives
      // U+000D. Moving on regardless would lose that Enter.
      if (step.used) ++i;
    }
  }
  // Shows that the decoder still holds bytes, as after a lone Esc with no timeout.
  if (decoder.pending()) keys.push_back("<pending>");
  return keys;
}

struct Case {
  const char* what;
  std::vector<std::string> reads;
  std::vector<std::string> keys;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class Decoding : public ::testing::TestWithParam<Case> {};

TEST_P(Decoding, GivesTheKeys) { EXPECT_EQ(keys_of(GetParam().reads), GetParam().keys) << GetParam().what; }

// An LF right after a CR is swallowed, so "\r\n\n\r" is three keys, not four. A malformed
// three-byte form such as E0 80 AF gives one U+FFFD as a whole, while bytes like C0 or FF that
// cannot begin a character give one each. An Esc directly after an Esc settles the first one; the
// second still needs the timeout.
INSTANTIATE_TEST_SUITE_P(
    Sequences, Decoding,
    ::testing::Values(
        Case{"plain characters", {"5 3"}, {"5", " ", "3"}},
        Case{"control characters are characters", {"\x01\x03\x7f\t\x1a"},
             {"U+0001", "U+0003", "U+007F", "U+0009", "U+001A"}},
        Case{"CR LF is one Enter, a lone LF is one too", {"\r\n\n\r"}, {"U+000D", "U+000A", "U+000D"}},
        Case{"the cursor keys, both forms", {"\x1b[A\x1b[B\x1b[C\x1b[D\x1bOA\x1bOB\x1bOC\x1bOD"},
             {"Up", "Down", "Right", "Left", "Up", "Down", "Right", "Left"}},
        Case{"Home and End in every form", {"\x1b[H\x1bOH\x1b[1~\x1b[7~\x1b[F\x1bOF\x1b[4~\x1b[8~"},
             {"Home", "Home", "Home", "Home", "End", "End", "End", "End"}},
        Case{"Insert and Delete", {"\x1b[2~\x1b[3~"}, {"Insert", "Delete"}},
        Case{"F3 in the xterm, VT220 and Linux console forms", {"\x1bOR\x1b[13~\x1b[[C"}, {"F3", "F3", "F3"}},
        Case{"keys with modifiers and other function keys mean nothing", {"\x1b[1;5A\x1b[15~\x1bOP\x1b[[A"},
             {"Ignored", "Ignored", "Ignored", "Ignored"}},
        Case{"a sequence split across two reads", {"\x1b[", "D"}, {"Left"}},
        Case{"a sequence split after Esc", {"\x1b", "[13~"}, {"F3"}},
        Case{"Esc alone, once the wait is over", {"\x1b", TIMEOUT, "1"}, {"Esc", "1"}},
        Case{"Esc waits for the rest", {"\x1b"}, {"<pending>"}},
        Case{"Esc twice: the first stood alone", {"\x1b\x1b", TIMEOUT}, {"Esc", "Esc"}},
        Case{"an Alt key is Esc and the key at once", {"\x1b" "5 3"}, {"Ignored", " ", "3"}},
        Case{"Alt with a character of several bytes", {"\x1b\xc3\xa9x"}, {"Ignored", "x"}},
        Case{"Alt-Backspace", {"\x1b\x7f"}, {"Ignored"}},
        Case{"a sequence cut short by a control byte", {"\x1b[1\r"}, {"Ignored", "U+000D"}},
        Case{"a sequence cut short by the wait", {"\x1b[1", TIMEOUT, "x"}, {"Ignored", "x"}},
        Case{"an overlong sequence is one key", {"\x1b[" + std::string(40, '1') + "~a"}, {"Ignored", "a"}},
        Case{"UTF-8 of two, three and four bytes", {"é−€😀"}, {"U+00E9", "U+2212", "U+20AC", "U+1F600"}},
        Case{"UTF-8 split across two reads", {"\xe2\x88", "\x92"}, {"U+2212"}},
        Case{"a stray continuation byte", {"\x80" "a"}, {"U+FFFD", "a"}},
        Case{"bytes that never begin UTF-8", {"\xc0\xc1\xf5\xff"}, {"U+FFFD", "U+FFFD", "U+FFFD", "U+FFFD"}},
        Case{"an overlong form and a surrogate", {"\xe0\x80\xaf\xed\xa0\x80"}, {"U+FFFD", "U+FFFD"}},
        Case{"UTF-8 cut short by a plain byte", {"\xe2\x88" "5"}, {"U+FFFD", "5"}},
        Case{"UTF-8 cut short by the wait", {"\xe2", TIMEOUT}, {"U+FFFD"}}));

}  // namespace
}  // namespace talmo::console
