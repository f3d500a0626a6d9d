// A user's text in a message: printable characters as they are, UTF-8 only
// in a UTF-8 locale and only when it is valid, every other byte escaped, a
// long text cut after a whole character.
#include "io/shown.h"

#include <gtest/gtest.h>

#include <string>

namespace talmo::io {
namespace {

struct Case {
  const char* what;
  std::string text;
  std::string in_utf8;
  std::string in_ascii;
};

TEST(Shown, ValidUtf8StaysInAUtf8LocaleAndEveryOtherByteIsEscaped) {
  const Case cases[] = {
      {"plain ASCII", "0.1x", "0.1x", "0.1x"},
      {"controls and DEL", "a\tb\x7f", "a\\x09b\\x7F", "a\\x09b\\x7F"},
      {"two, three and four bytes", "\xC3\xA9\xE2\x88\x92\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x88\x92\xF0\x9F\x98\x80",
       "\\xC3\\xA9\\xE2\\x88\\x92\\xF0\\x9F\\x98\\x80"},
      {"a lone continuation byte", "a\x80z", "a\\x80z", "a\\x80z"},
      {"a sequence cut short", "\xE2\x88", "\\xE2\\x88", "\\xE2\\x88"},
      {"an overlong slash", "\xC0\xAF", "\\xC0\\xAF", "\\xC0\\xAF"},
      {"an overlong three-byte form", "\xE0\x80\xAF", "\\xE0\\x80\\xAF", "\\xE0\\x80\\xAF"},
      {"a surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80", "\\xED\\xA0\\x80"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80", "\\xF4\\x90\\x80\\x80"},
      {"a C1 control", "\xC2\x85", "\\xC2\\x85", "\\xC2\\x85"},
      {"the first after the C1 controls", "\xC2\xA0", "\xC2\xA0", "\\xC2\\xA0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shown(c.text, true), c.in_utf8) << c.what;
    EXPECT_EQ(shown(c.text, false), c.in_ascii) << c.what;
  }
}

TEST(Shown, ALongTextIsCutAfterAWholeCharacter) {
  const std::string fits(SHOWN_LONGEST, 'a');
  EXPECT_EQ(shown(fits, true), fits);
  EXPECT_EQ(shown(fits + "b", true), fits + "...");
  // Characters are counted, not bytes: a multi-byte one is never split.
  std::string dashes;
  for (std::size_t i = 0; i <= SHOWN_LONGEST; ++i) dashes += "\xE2\x88\x92";
  EXPECT_EQ(shown(dashes, true), dashes.substr(0, 3 * SHOWN_LONGEST) + "...");
  EXPECT_EQ(shown(dashes, false).substr(0, 12), "\\xE2\\x88\\x92");
  EXPECT_EQ(shown(dashes, false).size(), 4 * SHOWN_LONGEST + 3);
}

}  // namespace
}  // namespace talmo::io
