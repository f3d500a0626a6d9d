// Which terminals get the screen, and which character set the locale names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "terminal_info.h"

namespace talmo::console {
namespace {

TEST(TerminalInfo, OnlyATerminalThatCanPlaceTheCursorDrawsTheScreen) {
  const std::pair<const char*, bool> cases[] = {
      {nullptr, false}, {"", false}, {"dumb", false}, {"no-such-terminal", false},
      {"xterm", true},  {"linux", true}, {"screen", true}, {"tmux", true}, {"vt100", true},
  };
  for (const auto& [term, can] : cases) EXPECT_EQ(can_draw_screen(term), can) << (term ? term : "unset");
}

// The environment's locale decides, not the program's, which stays "C".
TEST(TerminalInfo, TheLocalesCharacterSet) {
  const std::pair<const char*, Charset> cases[] = {
      {"C", Charset::Ascii}, {"POSIX", Charset::Ascii}, {"C.UTF-8", Charset::Utf8}, {"no_SUCH.locale", Charset::Ascii}};
  for (const auto& [name, charset] : cases) {
    ::setenv("LC_ALL", name, 1);
    EXPECT_EQ(locale_charset(), charset) << name;
  }
  ::unsetenv("LC_ALL");
  EXPECT_EQ(std::string(::setlocale(LC_CTYPE, nullptr)), "C");
}

}  // namespace
}  // namespace talmo::console
