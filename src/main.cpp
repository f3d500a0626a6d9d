#include "console/console.h"
#include "dialogue/loop.h"
#include "screen/writer.h"

int main() {
  talmo::screen::Pc pc;
  talmo::screen::attach(pc);
  auto console = talmo::console::open_console(pc);
  return talmo::dialogue::run(*console);
}
