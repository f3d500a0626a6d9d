// The lists of option values: how a value is read by its table, and that the
// completion script and the manual page offer what the table holds.
#include "choices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "choose_values.h"
#include "filter/edge_modes.h"
#include "methods.h"
#include "options.h"
#include "status.h"

namespace talmo::cli {
namespace {

enum class Fruit { APPLE, PEAR };
constexpr std::string_view PEAR_ALIASES[] = {"perry", "poire"};
constexpr Choice<Fruit> FRUITS[] = {
    {"apple", Fruit::APPLE, "the default"},
    {"pear", Fruit::PEAR, "", PEAR_ALIASES},
};

TEST(Choice, ReadsANameOrAnAliasAndNothingElse) {
  struct Case {
    const char* text;
    std::optional<Fruit> value;
  };
  for (const Case& c : {Case{"apple", Fruit::APPLE}, Case{"pear", Fruit::PEAR},
                        Case{"poire", Fruit::PEAR}, Case{"perry", Fruit::PEAR},
                        Case{"Apple", std::nullopt}, Case{"", std::nullopt},
                        Case{"pea", std::nullopt}})
    EXPECT_EQ(chosen(FRUITS, c.text), c.value) << c.text;
}

TEST(Choice, ListsTheNamesAndRefusesAnOtherValueByThem) {
  EXPECT_EQ(listed(FRUITS), "apple or pear");
  EXPECT_EQ(listed(FRUITS, true), "apple (the default) or pear");
  EXPECT_EQ(listed(FORMATS, true), "text (the default), csv, json or c (a C header)");
  try {
    read_choice("--fruit", FRUITS, "plum");
    FAIL() << "plum was read";
  } catch (const UsageError& e) {
    EXPECT_STREQ(e.what(), "--fruit must be apple or pear, not plum");
  }
}

std::string source_file(const std::string& path) {
  std::ifstream in(std::string(TALMO_SOURCE_DIR) + "/" + path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every name and alias of a table, in order, as the completion offers them.
std::vector<std::string> names_of(const auto& choices) {
  std::vector<std::string> names;
  for (const auto& choice : choices) {
    names.emplace_back(choice.name);
    names.insert(names.end(), choice.aliases.begin(), choice.aliases.end());
  }
  return names;
}

std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> all;
  std::istringstream in(text);
  for (std::string word; in >> word;) all.push_back(word);
  return all;
}

// The words that the completion script offers after `option`: its first list,
// or the one of that number where the subcommand chooses between lists.
std::vector<std::string> completed(const std::string& option, int list_number = 0) {
  const std::string script = source_file("completion/talmo.bash");
  std::size_t at = script.find("    " + option + ")");
  if (at == std::string::npos) return {};
  const std::string list = "compgen -W '";
  for (int k = 0; k <= list_number; ++k) at = script.find(list, at) + list.size();
  return words(script.substr(at, script.find('\'', at) - at));
}

// The bold words of a manual page entry, from its heading to the next
// paragraph: the values it lists, as .B and the bold turns of .BR set them.
std::vector<std::string> bold_in_entry(const std::string& heading) {
  const std::string page = source_file("doc/talmo.1");
  std::size_t at = page.find(heading + "\n");
  if (at == std::string::npos) return {};
  std::istringstream lines(page.substr(at + heading.size() + 1));
  std::vector<std::string> bold;
  for (std::string line; std::getline(lines, line) && line.rfind(".TP", 0) != 0 &&
                         line.rfind(".PP", 0) != 0 && line.rfind(".SH", 0) != 0;) {
    const bool b = line.rfind(".B ", 0) == 0;
    const bool br = line.rfind(".BR ", 0) == 0;
    if (!b && !br) continue;
    // The arguments, a quoted one whole; .BR sets every other one in bold.
    std::vector<std::string> arguments;
    for (std::size_t i = line.find(' '); i < line.size(); ++i) {
      if (line[i] == ' ') continue;
      const bool quoted = line[i] == '"';
      const std::size_t end = line.find(quoted ? '"' : ' ', i + 1);
      arguments.push_back(line.substr(i, end == std::string::npos ? end : end - i + quoted));
      i = end == std::string::npos ? line.size() : end;
    }
    for (std::size_t i = 0; i < arguments.size(); i += br ? 2 : 1) bold.push_back(arguments[i]);
  }
  return bold;
}

// The names of the manual page's subsections under a section.
std::vector<std::string> subsections(const std::string& section) {
  const std::string page = source_file("doc/talmo.1");
  std::istringstream lines(page.substr(page.find(".SH " + section + "\n") + section.size() + 5));
  std::vector<std::string> names;
  for (std::string line; std::getline(lines, line) && line.rfind(".SH", 0) != 0;)
    if (line.rfind(".SS ", 0) == 0) names.push_back(line.substr(4));
  return names;
}

TEST(Formats, AreTheOnesTheCompletionAndTheManualPageOffer) {
  EXPECT_EQ(completed("--format"), names_of(FORMATS));
  EXPECT_EQ(bold_in_entry(R"(.BI \-\-format " FORMAT")"), names_of(FORMATS));
  EXPECT_EQ(subsections("OUTPUT FORMATS"), names_of(FORMATS));
}

// The filter's table of edge modes; their Python names are not the command line's.
TEST(EdgeModes, AreTheOnesTheCompletionAndTheManualPageOffer) {
  std::vector<std::string> names;
  for (const filter::EdgeMode& mode : filter::EDGE_MODES) names.emplace_back(mode.name);
  EXPECT_EQ(completed("--edges"), names);
  // The entry sets other words in bold too (TMPDIR, a message): the modes are its lowercase words.
  std::vector<std::string> listed;
  for (const std::string& word : bold_in_entry(R"(.BI \-\-edges " MODE")"))
    if (word.find_first_not_of("abcdefghijklmnopqrstuvwxyz") == std::string::npos)
      listed.push_back(word);
  EXPECT_EQ(listed, names);
}

// talmo filter's word for every column of numbers; choose's --column takes a column alone.
TEST(Columns, TheWordForEveryColumnIsTheOneTheCompletionAndTheManualPageOffer) {
  const std::vector<std::string> all = {std::string(ALL_COLUMNS)};
  EXPECT_EQ(completed("--column"), all);
  const std::vector<std::string> bold = bold_in_entry(R"(.BI \-\-column " LIST")");
  EXPECT_NE(std::find(bold.begin(), bold.end(), all.front()), bold.end());
}

TEST(Methods, AreTheOnesTheCompletionAndTheManualPageOffer) {
  EXPECT_EQ(completed("--method"), names_of(METHODS));
  EXPECT_EQ(bold_in_entry(R"(.BI \-\-method " METHOD")"), names_of(METHODS));
  EXPECT_EQ(completed("--missing"), names_of(MISSING));
  EXPECT_EQ(bold_in_entry(R"(.BI \-\-missing " HOW")"), names_of(MISSING));
}

TEST(ChooseValues, AreTheOnesTheCompletionAndTheManualPageOffer) {
  EXPECT_EQ(completed("--format", 1), names_of(TABLE_FORMATS));
  EXPECT_EQ(completed("--criterion"), names_of(CRITERIA));
  EXPECT_EQ(bold_in_entry(R"(.BI \-\-criterion " NAME")"), names_of(CRITERIA));
  EXPECT_EQ(completed("--picture"), names_of(PICTURES));
  EXPECT_EQ(bold_in_entry(R"(.BI \-\-picture " KIND")"), names_of(PICTURES));
}

}  // namespace
}  // namespace talmo::cli
