// Any bytes as texts, from any cursor, in any video mode and page: every store
// lands inside the page the writer serves, under the display-off guard; each
// cursor set stands right before the display comes back on or right after;
// the cursor ends on the screen; the display is shown and interrupts unmasked
// at the end; an unserved mode sees no call at all. The first five bytes set
// the scene:
//   row, column (any values); mode: below C0h one of 2, 3, 7, from C0h to
//   DFh the modes 0 to 1Fh, from E0h up itself (its top bit set); page: below
//   80h one of 0..3, else its low seven bits; and flags: bits 0-1 the number
//   of calls less one among which the text is shared, bit 2 a CLRSCR first,
//   bits 4-7 status reads with bit 3 clear before the first retrace.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "screen/writer.h"
#include "support/guard.h"
#include "checks.h"

namespace {

using talmo::fuzz::require;

using talmo::screen::Pc;

struct Scene {
  std::uint8_t row;
  std::uint8_t col;
  std::uint8_t mode;
  std::uint8_t page;
  std::uint8_t flags;
};

Scene scene(const std::uint8_t* data) {
  static constexpr std::uint8_t SERVED[] = {2, 3, 7};
  Scene s{data[0], data[1], data[2], data[3], data[4]};
  if (s.mode < 0xC0) {
    s.mode = SERVED[s.mode % 3];
  } else if (s.mode < 0xE0) {
    s.mode &= 0x1F;
  }
  s.page &= s.page < 0x80 ? 0x03 : 0x7F;
  return s;
}

bool served(const Scene& s) { return s.mode == 7 || ((s.mode == 2 || s.mode == 3) && s.page <= 3); }

// A served mode's page is the one on display.
talmo::support::Target target(const Pc& pc, const Scene& s) {
  return {pc.displayed_segment(), s.mode == 7 ? talmo::support::MONO : talmo::support::COLOUR, s.page};
}

void check_record(const Pc& pc, const Scene& s) {
  if (!served(s)) {
    require(pc.events().empty(), "machine touched in an unserved mode");
    return;
  }
  const std::string why = talmo::support::guard_violation(pc.events(), target(pc, s));
  if (!why.empty()) std::fprintf(stderr, "fuzz_txtout: %s\n", why.c_str());
  require(why.empty(), "guard around video memory broken");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5) return 0;
  const Scene s = scene(data);
  const std::string_view text(reinterpret_cast<const char*>(data + 5), size - 5);

  auto pc = std::make_unique<Pc>();
  talmo::screen::Writer writer(*pc);
  pc->set_video_mode(s.mode, s.page);
  pc->set_cursor(s.page, s.row, s.col);
  pc->delay_retrace(s.flags >> 4);
  pc->record(true);

  if ((s.flags & 0x04) != 0) writer.CLRSCR();
  const std::size_t calls = (s.flags & 0x03) + 1u;
  const std::size_t share = text.size() / calls;
  for (std::size_t i = 0; i < calls; ++i) {
    writer.TXTOUT(text.substr(i * share, i + 1 == calls ? std::string_view::npos : share));
  }

  check_record(*pc, s);
  require(pc->display_on() && !pc->interrupts_masked(), "display dark or interrupts masked at the end");
  if (served(s)) {
    const talmo::screen::VSTATE& v = writer.vstate();
    require(v.CROW <= 24 && v.CCOL <= 79, "cursor off the screen");
    std::uint8_t row = 0;
    std::uint8_t col = 0;
    pc->read_cursor(s.page, row, col);
    require(row <= 24 && col <= 79, "BIOS cursor off the screen");
  }
  return 0;
}
