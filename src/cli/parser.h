// The command line's parser: CLI11's app with every subcommand.
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

#include "commands.h"

namespace talmo::cli {

class Parser {
 public:
  Parser();
  // The job the arguments (the program's name left out) ask for. Throws
  // CLI::ParseError, CLI::CallForHelp and CLI::CallForVersion among them,
  // or UsageError.
  Job parse(std::vector<std::string> arguments);
  // The help of the subcommand given, or of the whole program.
  std::string help() const { return app_.help(); }
  // The subcommand given (as far as the arguments were parsed), or the whole program.
  const CLI::App& command() const;
  // How the user calls it: "talmo weights", or "talmo".
  std::string command_name() const;

 private:
  CLI::App app_;
  bool exact_dialogue_ = false;  // talmo --exact
  std::vector<std::pair<CLI::App*, Prepare>> prepares_;
};

// Runs the command line on the arguments with the context's descriptors.
Status run_arguments(const std::vector<std::string>& arguments, Context& context);

}  // namespace talmo::cli
