// For the console's tests until they move onto screen::Writer: the writer
// behind free functions, over the one model that attach() names. Delete this
// folder, and its line in tests/CMakeLists.txt, once nothing includes it.
#pragma once

#include <optional>
#include <string_view>

#include "../../../src/screen/include/screen/writer.h"

namespace talmo::screen {

inline std::optional<Writer>& attached_writer() {
  static std::optional<Writer> writer;
  return writer;
}

inline void attach(Pc& pc) { attached_writer().emplace(pc); }
inline void TXTOUT(std::string_view text) { attached_writer()->TXTOUT(text); }
inline void CLRSCR() { attached_writer()->CLRSCR(); }
inline void BEEP() { attached_writer()->BEEP(); }

}  // namespace talmo::screen
