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
    "An option given again takes its last value (--compare adds a window each\n"
    "time); an empty value is a usage error.\n"
    "\n";

// Beyond the statuses that every subcommand shares.
const char* const OTHER_STATUSES =
    "The dialogue also ends with 1 when its input cannot be read and with 130\n"
    "when Ctrl-C ends it; talmo filter with 4 when NaN or an infinity is among\n"
    "its samples (talmo filter --help and talmo choose --help tell their statuses).\n";

const char* const VERSION =
    "talmo " TALMO_VERSION "\n"
    "Copyright (C) 2026 the TALMO developers\n"
    "License MIT: <https://opensource.org/licenses/MIT>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.";

// An option's value as its help names it: "FORMAT", "A B".
std::string value_name(const CLI::Option& option) { return option.get_option_text(); }

// CLI11's own complaints in this program's words. The ones it can make here
// are a value missing after its option and a value given to a flag.
std::string usage_message(const CLI::ParseError& error, const CLI::App& app) {
  std::string what = error.what();
  std::string name = what.substr(0, what.find_first_of(": "));
  if (name.front() != '-') name.insert(0, "--");  // a flag is named without its dashes
  const CLI::Option* option = app.get_option_no_throw(name);
  if (option == nullptr || dynamic_cast<const CLI::ArgumentMismatch*>(&error) == nullptr)
    return what;
  if (option->get_expected_max() == 0) return name + " takes no value";
  const std::string values = value_name(*option);
  return name + " needs " + (values.find(' ') == std::string::npos ? "a value" : "its values") +
         ": " + values;
}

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
  app_.set_version_flag("--version", VERSION, "show the version and exit");
  app_.get_formatter()->column_width(22);
  // As in GNU tools, an option given again takes its last value; a flag takes none.
  app_.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  app_.option_defaults()->disable_flag_override();
  app_.add_flag("--exact", exact_dialogue_, "the dialogue, with the exact engine's weights");
  app_.require_subcommand(0, 1);
  app_.allow_extras();
  app_.footer(std::string(HELP) + EXIT_STATUS_HELP + OVERFLOW_STATUS_HELP + OTHER_STATUSES);
  for (const Command& command : commands()) {
    CLI::App* sub = app_.add_subcommand(command.name);
    sub->set_help_flag("-h,--help", "show this help and exit");
    sub->set_version_flag("--version", VERSION, "show the version and exit");
    sub->allow_extras();
    prepares_.emplace_back(sub, command.setup(*sub));
  }
}

// "--name=" as "--name" and an empty value, as getopt reads it, for an
// option that takes a value (CLI11 would take the next argument instead).
void split_empty_values(std::vector<std::string>& arguments, const CLI::App& app) {
  const auto takes_value = [&](const std::string& name) {
    for (const CLI::App* command : app.get_subcommands({}))
      if (const CLI::Option* option = command->get_option_no_throw(name))
        return option->get_expected_max() > 0;
    return false;
  };
  for (auto it = arguments.begin(); it != arguments.end() && *it != "--"; ++it) {
    if (it->size() > 3 && it->starts_with("--") && it->ends_with("=") &&
        takes_value(it->substr(0, it->size() - 1))) {
      it->pop_back();
      it = arguments.insert(it + 1, "");
    }
  }
}

Job Parser::parse(std::vector<std::string> arguments) {
  split_empty_values(arguments, app_);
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

const CLI::App& Parser::command() const {
  for (const auto& [sub, prepare] : prepares_)
    if (sub->parsed()) return *sub;
  return app_;
}

std::string Parser::command_name() const {
  const CLI::App& app = command();
  return &app == &app_ ? "talmo" : "talmo " + app.get_name();
}

// A usage error, with where to read how to use the command.
void say_usage(const Parser& parser, const std::string& message, const Messages& messages) {
  messages.say(message + "\nTry '" + parser.command_name() + " --help' for more information.");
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
    say_usage(parser, usage_message(e, parser.command()), context.messages);
    status = Status::USAGE;
  } catch (const UsageError& e) {
    say_usage(parser, e.what(), context.messages);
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
