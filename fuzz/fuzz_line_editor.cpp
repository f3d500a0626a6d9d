// Any bytes as what a terminal sends while the dialogue reads a line: the key
// decoder turns them into keys and the line editor edits and echoes the line
// in the model. A byte that cuts a key short comes with that key and is taken
// when fed again; once the wait for the rest of a key runs out, no key is
// begun; the line stays within what the dialogue reads of it, and the echo
// and the BIOS cursor stay on the displayed page.
//
// The first three bytes set the scene: the row (modulo 25) and column
// (modulo 80) where the line begins, and bit k of the third byte says that
// the wait runs out after every byte whose position is k modulo 8.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "keys.h"
#include "line_editor.h"
#include "screen/pc.h"
#include "checks.h"

namespace {

using talmo::fuzz::require;

using talmo::console::Key;
using talmo::console::KeyDecoder;
using talmo::console::LineEditor;

constexpr std::size_t HEADER = 3;
constexpr int CELLS = 25 * 80;

void check(const LineEditor& editor, const talmo::screen::Pc& pc) {
  require(editor.line().size() <= LineEditor::MAX_LENGTH, "a line longer than the dialogue reads");
  const talmo::console::TypedEcho echo = editor.echo();
  require(0 <= echo.from && echo.from <= echo.cursor && echo.cursor <= echo.to && echo.to <= CELLS,
          "the echo off the page");
  std::uint8_t row = 0;
  std::uint8_t col = 0;
  pc.read_cursor(0, row, col);
  require(row < 25 && col < 80, "the BIOS cursor off the screen");
}

void press(LineEditor& editor, const talmo::screen::Pc& pc, const Key& key) {
  if (editor.press(key) != LineEditor::Outcome::Editing) editor.begin();
  check(editor, pc);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < HEADER) return 0;
  talmo::screen::Pc pc;
  pc.set_cursor(0, static_cast<std::uint8_t>(data[0] % 25), static_cast<std::uint8_t>(data[1] % 80));
  const std::uint8_t waits = data[2];
  LineEditor editor(pc);
  editor.begin();
  KeyDecoder decoder;
  for (std::size_t i = HEADER; i < size; ++i) {
    KeyDecoder::Step step = decoder.feed(data[i]);
    if (!step.used) {
      require(step.key.has_value(), "a byte refused without the key it cut short");
      press(editor, pc, *step.key);
      step = decoder.feed(data[i]);
      require(step.used, "a byte refused twice");
    }
    if (step.key) press(editor, pc, *step.key);
    if ((waits >> (i % 8) & 1) != 0) {
      if (const std::optional<Key> key = decoder.timeout()) press(editor, pc, *key);
      require(!decoder.pending(), "a key still begun after the wait ran out");
    }
  }
  return 0;
}
