#include "cli/cli.h"

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

#include "exact_engine.h"
#include "number.h"
#include "parser.h"

namespace talmo::cli {
namespace {

const char* const HELP =
    "With no arguments, talmo runs its dialogue on the terminal's text screen;\n"
    "talmo --exact runs the same dialogue with the exact engine's weights.\n"
    "talmo SUBCOMMAND --help tells of each subcommand; man talmo of them all.\n"
    "\n";

// Beyond the statuses that every subcommand shares.
const char* const OTHER_STATUSES =
    "The dialogue also ends with 1 when its input cannot be read and with 130\n"
    "when Ctrl-C ends it; talmo filter with 4 when NaN or an infinity is among\n"
    "its samples (talmo filter --help tells its statuses).\n";

// The first argument that no option or value took, as a usage error. (CLI11
// itself would name them all, last first.) CLI11 counts "--", which ends the
// options, among them.
void refuse_extras(const CLI::App& app, const std::string& name) {
  std::vector<std::string> extras = app.remaining();
  std::erase(extras, "--");
  if (extras.empty()) return;
  const std::string& extra = extras.front();
  if (extra.size() > 1 && extra.front() == '-')
    throw UsageError("unknown option " + shown(extra) + " for " + name);
  if (name == "talmo")
    throw UsageError(shown(extra) + " is not a subcommand: talmo --help lists them");
  throw UsageError(name + " takes no " + shown(extra) + ": every value follows its option");
}

}  // namespace

Parser::Parser()
    : app_(
          "TALMO: the weights that smooth, interpolate, extrapolate, differentiate or\n"
          "integrate equally spaced data in one sum.",
          "talmo") {
  app_.set_help_flag("-h,--help", "show this help and exit");
  app_.set_version_flag("--version", "talmo " TALMO_VERSION, "show the version and exit");
  app_.get_formatter()->column_width(22);
  app_.add_flag("--exact", exact_dialogue_, "the dialogue, with the exact engine's weights");
  app_.require_subcommand(0, 1);
  app_.allow_extras();
  app_.footer(std::string(HELP) + EXIT_STATUS_HELP + OTHER_STATUSES);
  for (const Command& command : commands()) {
    CLI::App* sub = app_.add_subcommand(command.name);
    sub->set_help_flag("-h,--help", "show this help and exit");
    sub->allow_extras();
    prepares_.emplace_back(sub, command.setup(*sub));
  }
}

Job Parser::parse(std::vector<std::string> arguments) {
  std::reverse(arguments.begin(), arguments.end());  // CLI11 takes them last first
  app_.parse(arguments);
  if (exact_dialogue_ && !app_.remaining().empty())
    throw UsageError("talmo --exact runs the dialogue and takes nothing more, not " +
                     shown(app_.remaining().front()));
  refuse_extras(app_, "talmo");
  for (const auto& [sub, prepare] : prepares_) {
    if (!sub->parsed()) continue;
    if (exact_dialogue_)
      throw UsageError(
          "--exact before a subcommand runs the dialogue: give it after the subcommand");
    refuse_extras(*sub, "talmo " + sub->get_name());
    return prepare();
  }
  if (!exact_dialogue_) throw UsageError("give a subcommand: talmo --help lists them");
  return [](Context& context) {
    ExactEngine exact;
    return static_cast<Status>(context.dialogue(exact));
  };
}

Status run_arguments(const std::vector<std::string>& arguments, Context& context) {
  Parser parser;
  Status status = Status::ANSWERED;
  try {
    return parser.parse(arguments)(context);
  } catch (const CLI::CallForHelp&) {
    context.out.write(parser.help());
  } catch (const CLI::CallForVersion& e) {
    context.out.write(std::string(e.what()) + "\n");
  } catch (const CLI::ParseError& e) {
    context.messages.say(e.what());
    status = Status::USAGE;
  } catch (const UsageError& e) {
    context.messages.say(e.what());
    status = Status::USAGE;
  }
  if (!context.out.flush()) {
    if (const std::string why = context.out.why(); !why.empty()) context.messages.say(why);
    return Status::OUTPUT_FAILED;
  }
  return status;
}

int run(int argc, const char* const* argv, const Dialogue& dialogue) {
  std::signal(SIGPIPE, SIG_IGN);  // a closed pipe is a failed write, reported by its status
  Output out(STDOUT_FILENO);
  const Messages messages(STDERR_FILENO);
  Context context{out, messages, STDIN_FILENO, dialogue};
  return static_cast<int>(run_arguments({argv + 1, argv + argc}, context));
}

}  // namespace talmo::cli
