#include "cli/cli.h"
#include "console/console.h"
#include "dialogue/dialogue.h"
#include "screen/pc.h"
#include "screen/writer.h"

namespace {

// The dialogue on one model of the PC: the writer stores into it, the
// console shows it and echoes the typed line into it.
int run_dialogue(talmo::dialogue::Engine& engine) {
  talmo::screen::Pc pc;
  talmo::screen::Writer screen(pc);
  auto console = talmo::console::open_console(pc);
  return talmo::dialogue::run(*console, screen, engine);
}

}  // namespace

// With arguments, the command line; without, the dialogue.
int main(int argc, char** argv) {
  if (argc > 1) return talmo::cli::run(argc, argv, run_dialogue);
  talmo::dialogue::FaithfulEngine faithful;
  return run_dialogue(faithful);
}
