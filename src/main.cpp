#include "cli/cli.h"
#include "console/console.h"
#include "dialogue/loop.h"
#include "screen/writer.h"

int main(int argc, char** argv) {
  if (argc > 1) return talmo::cli::run(argc, argv);
  talmo::screen::Pc pc;
  talmo::screen::attach(pc);
  auto console = talmo::console::open_console(pc);
  return talmo::dialogue::run(*console);
}
