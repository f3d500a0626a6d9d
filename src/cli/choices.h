// The values that an option takes from a fixed list, each list one table of
// names, aliases and help: the parser reads a value by it, --help lists it,
// and the completion script and the manual page are tested against it.
#pragma once

#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "number.h"
#include "status.h"

namespace talmo::cli {

template <class Value>
struct Choice {
  std::string_view name;
  Value value;
  std::string_view help;                          // a note for --help's list, or none
  std::span<const std::string_view> aliases = {};  // other names it answers to
};

// The value that `text` names, by its name or an alias; none when no choice does.
auto chosen(const auto& choices, std::string_view text) {
  using Value = decltype(std::data(choices)->value);
  for (const Choice<Value>& choice : choices) {
    if (choice.name == text) return std::optional<Value>(choice.value);
    for (const std::string_view alias : choice.aliases)
      if (alias == text) return std::optional<Value>(choice.value);
  }
  return std::optional<Value>();
}

// The names in order, as a sentence lists them: "text, csv, json or c";
// with_help puts each one's note after it: "text (the default), ...".
std::string listed(const auto& choices, bool with_help = false) {
  std::string text;
  const std::size_t count = std::size(choices);
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) text += i + 1 == count ? " or " : ", ";
    text += choices[i].name;
    if (with_help && !choices[i].help.empty()) text.append(" (").append(choices[i].help) += ')';
  }
  return text;
}

// The value of `option` that `text` names; UsageError when none does.
auto read_choice(std::string_view option, const auto& choices, std::string_view text) {
  if (const auto value = chosen(choices, text)) return *value;
  throw UsageError(std::string(option) + " must be " + listed(choices) + ", not " + shown(text));
}

}  // namespace talmo::cli
