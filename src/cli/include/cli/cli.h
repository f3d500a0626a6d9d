// The command line: `talmo SUBCOMMAND ...`, for scripts and other programs,
// and `talmo --exact`, the dialogue with the exact engine's weights.
#pragma once

#include <functional>

#include "dialogue/weights.h"

namespace talmo::cli {

// Runs the dialogue with the weights of this engine; returns its exit status.
using Dialogue = std::function<int(dialogue::Engine& engine)>;

// Runs the command line on the program's arguments (argv[0] is the program's
// name) with the standard descriptors; returns the exit status.
int run(int argc, const char* const* argv, const Dialogue& dialogue);

}  // namespace talmo::cli
