// The dialogue's own texts as its transcript and its screen show them.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "dialogue/dialogue.h"

namespace talmo::support {

// A marked text without its marker, as a row shows it.
inline std::string_view shown(std::string_view marked) { return marked.substr(0, marked.find_first_of("_<")); }

// Texts as the transcript records them: each line-end marker ends a row,
// whose trailing blanks are dropped; a stay marker leaves the row open.
inline std::string transcript_of(std::span<const std::string_view> texts) {
  std::string out;
  for (const std::string_view text : texts) {
    out += shown(text);
    if (text.back() == '<') {
      out.erase(out.find_last_not_of(' ') + 1);
      out += '\n';
    }
  }
  return out;
}

inline const std::string BANNER = transcript_of(dialogue::OPENING);
inline const std::string HELP = transcript_of(dialogue::HELP);
// A blank row, then the prompt with the cursor after it.
inline const std::string PROMPT = transcript_of(dialogue::PROMPT);
inline const std::string STOP{dialogue::CLOSING};
// What a session that asks nothing shows.
inline const std::string START = BANNER + HELP + PROMPT + STOP;

}  // namespace talmo::support
