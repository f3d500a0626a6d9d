// The subcommands, each in its own source file, and what they share to run.
#pragma once

#include <functional>
#include <span>

#include "cli/cli.h"
#include "output.h"
#include "status.h"

namespace CLI {
class App;
}

namespace talmo::cli {

// What an invocation runs with.
struct Context {
  Output& out;               // results, standard output
  const Messages& messages;  // messages, standard error
  int in;                    // standard input
  const Dialogue& dialogue;  // runs the dialogue with an engine's weights
};

// Writes out what the job has put in context.out: ANSWERED, or OUTPUT_FAILED
// with a message saying why.
Status finish(Context& context);

// An invocation whose options have been checked, ready to run.
using Job = std::function<Status(Context&)>;
// Checks the options CLI11 has parsed into a subcommand's storage and gives
// the job; throws UsageError for a value that is malformed or out of range.
using Prepare = std::function<Job()>;

struct Command {
  const char* name;
  // Gives the subcommand's description, options and help to its app, and
  // how to prepare its job once the arguments are parsed.
  Prepare (*setup)(CLI::App& app);
};

// Every subcommand, in the order that --help lists them.
std::span<const Command> commands();

Prepare setup_weights(CLI::App& app);
Prepare setup_table(CLI::App& app);
Prepare setup_plot(CLI::App& app);
Prepare setup_filter(CLI::App& app);
Prepare setup_choose(CLI::App& app);

// The help that every subcommand's ends with.
extern const char* const EXIT_STATUS_HELP;
// Status 4 of the commands that answer requests.
extern const char* const OVERFLOW_STATUS_HELP;

}  // namespace talmo::cli
