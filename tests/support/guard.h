// The record of a screen writer's calls, checked against the guard it keeps
// around video memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "screen/pc.h"

namespace talmo::support {

// The ports and mode-control values of an adapter.
struct Adapter {
  std::uint16_t status;
  std::uint16_t control;
  std::uint8_t on;
  std::uint8_t off;
};
inline constexpr Adapter COLOUR{0x3DA, 0x3D8, 0x2D, 0x25};
inline constexpr Adapter MONO{0x3BA, 0x3B8, 0x09, 0x01};

// Where the writer's stores must land, which adapter it must talk to and
// whose cursor it sets.
struct Target {
  std::uint16_t segment;
  Adapter adapter;
  std::uint8_t page = 0;
};

// Where a call sets the cursor: while the display is still dark, right
// before it comes back on (Dark), or as the call's last step, after the
// display is back on and interrupts unmasked (Lit).
enum class CursorSet : std::uint8_t { Dark, Lit };

// Walks the record of one or more calls and checks the guard: each mask is
// followed by status reads up to the first with bit 3 set and then the
// display-off value; each display-on value is followed at once by the
// unmask; every store lands inside the page while the display is dark and
// interrupts masked; every scroll runs with the display on and interrupts
// unmasked; each cursor set is for the target's page and stands where one
// of the two kinds says, the kind given in order for each one when the
// caller lists them; and it all ends shown and unmasked. Returns "" when all
// holds, else the first event that breaks a rule and the rule.
inline std::string guard_violation(const std::vector<screen::Pc::Event>& events, const Target& target,
                                   const std::vector<CursorSet>* cursor_sets = nullptr) {
  using Op = screen::Pc::Op;
  const Adapter& a = target.adapter;
  bool masked = false;
  bool lit = true;
  bool waiting = false;  // masked, the display not yet off
  bool retrace = false;
  std::size_t sets = 0;
  const auto is = [&](std::size_t i, Op op) { return i < events.size() && events[i].op == op; };
  for (std::size_t i = 0; i < events.size(); ++i) {
    const screen::Pc::Event& e = events[i];
    const auto fail = [&](const char* why) {
      std::ostringstream out;
      out << "event " << i << " (op " << int(e.op) << ", " << std::hex << e.a << ", " << e.b << "): " << why;
      return out.str();
    };
    switch (e.op) {
      case Op::Mask:
        if (masked || !lit) return fail("mask while masked or dark");
        masked = waiting = true;
        retrace = false;
        break;
      case Op::In:
        if (!waiting || retrace || e.a != a.status) return fail("status read outside the wait");
        retrace = (e.b & 0x08) != 0;
        break;
      case Op::Out:
        if (e.a != a.control) return fail("write to another port");
        if (e.b == a.off) {
          if (!waiting || !retrace) return fail("display off without the wait");
          waiting = false;
          lit = false;
        } else if (e.b == a.on) {
          if (!masked || lit || waiting) return fail("display on without a display off");
          if (!is(i + 1, Op::Unmask)) return fail("no unmask right after");
          lit = true;
        } else {
          return fail("another mode-control value");
        }
        break;
      case Op::Unmask:
        if (!masked || !lit) return fail("unmask while dark");
        masked = false;
        break;
      case Op::Store:
        if (!masked || lit || waiting) return fail("store outside the guard");
        if (e.a != target.segment || e.b % 2 != 0 || e.b >= screen::ROWS * screen::COLS * 2) {
          return fail("store outside the page");
        }
        break;
      case Op::Scroll:
        if (masked || !lit) return fail("scroll while masked or dark");
        break;
      case Op::SetCursor: {
        if (e.a != target.page) return fail("cursor of another page");
        // Dark: the next event switches the display on. Lit: the display came
        // on and interrupts were unmasked just before, a scroll between them.
        const bool dark = masked && !lit && !waiting && is(i + 1, Op::Out) && events[i + 1].b == a.on;
        const bool after = !masked && lit && i > 0 &&
                           (is(i - 1, Op::Unmask) || (is(i - 1, Op::Scroll) && i > 1 && is(i - 2, Op::Unmask)));
        if (!dark && !after) return fail("cursor set neither right before the display comes on nor right after");
        if (cursor_sets != nullptr) {
          if (sets == cursor_sets->size()) return fail("one cursor set too many");
          const CursorSet expected = (*cursor_sets)[sets];
          if (expected == CursorSet::Dark && !dark) return fail("cursor set after the display came on, not before");
          if (expected == CursorSet::Lit && !after) return fail("cursor set before the display came on, not after");
        }
        ++sets;
        break;
      }
      case Op::Bell:
        break;
    }
  }
  if (masked || !lit) return "ends masked or dark";
  if (cursor_sets != nullptr && sets != cursor_sets->size()) {
    return std::to_string(sets) + " cursor sets, not " + std::to_string(cursor_sets->size());
  }
  return "";
}

}  // namespace talmo::support
