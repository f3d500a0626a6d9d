// The command line: `talmo SUBCOMMAND ...`, for scripts and other programs.
#pragma once

namespace talmo::cli {

// Runs the command line on the program's arguments (argv[0] is the program's
// name) with the standard descriptors; returns the exit status.
int run(int argc, const char* const* argv);

}  // namespace talmo::cli
