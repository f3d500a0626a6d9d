#include "console/console.h"
#include "dialogue/dialogue.h"
#include "screen/pc.h"
#include "screen/writer.h"

// One model of the PC: the writer stores into it, the console shows it and
// echoes the typed line into it.
int main() {
  talmo::screen::Pc pc;
  talmo::screen::Writer screen(pc);
  auto console = talmo::console::open_console(pc);
  return talmo::dialogue::run(*console, screen);
}
