/*
 * Lists the subcommands with their setup functions for the parser, which registers them in table
 * order, and gives jobs a shared last step that flushes their output and turns a failed write into
 * a status.
 */
#include "commands.h"

namespace talmo::cli {
namespace {

// A new subcommand is one line here.
constexpr Command COMMANDS[] = {
    {"weights", setup_weights},
    {"table", setup_table},
    {"plot", setup_plot},
    {"filter", setup_filter},
    {"choose", setup_choose},
};

}  // namespace

std::span<const Command> commands() { return COMMANDS; }

Status finish(Context& context) {
  if (context.out.flush()) return Status::ANSWERED;
  // An empty why still ends in OUTPUT_FAILED, only without a message.
  if (const std::string why = context.out.why(); !why.empty()) context.messages.say(why);
  return Status::OUTPUT_FAILED;
}

const char* const EXIT_STATUS_HELP =
    "Exit status: 0 every request answered, 1 the output could not be written,\n"
    "2 a usage error, 3 one or more requests failed (each one reported on\n"
    "standard error).\n";

const char* const OVERFLOW_STATUS_HELP =
    "4 a weight or the norm of talmo weights or table is beyond the range of the\n"
    "doubles: the answer is written as it rounds, and the request reported.\n";

}  // namespace talmo::cli
