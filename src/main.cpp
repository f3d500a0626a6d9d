#include "cli/cli.h"
#include "console/console.h"
#include "dialogue/dialogue.h"
#include "screen/pc.h"
#include "screen/writer.h"

// With arguments, the command line; without, the dialogue on one model of
// the PC: the writer stores into it, the console shows it and echoes the
// typed line into it.
int main(int argc, char** argv) {
  if (argc > 1) return talmo::cli::run(argc, argv);
  talmo::screen::Pc pc;
  talmo::screen::Writer screen(pc);
  auto console = talmo::console::open_console(pc);
  return talmo::dialogue::run(*console, screen);
}
