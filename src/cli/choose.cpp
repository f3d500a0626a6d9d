// talmo choose [FILE]: the window and the degree that predict a data file's
// samples best, each left out of its own fit, and the scores of the grid.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "auto_choice.h"
#include "choices.h"
#include "choose_values.h"
#include "commands.h"
#include "filter/samples.h"
#include "io/fd.h"
#include "io/messages.h"
#include "io/number.h"
#include "number.h"
#include "options.h"
#include "plot/choice.h"
#include "talmo/exact.hpp"
#include "talmo/filter.hpp"

namespace talmo::cli {
namespace {


using filter::CHOICE_FIRST_WINDOW;
using filter::CHOICE_LAST_DEGREE;
using filter::CHOICE_LAST_WINDOW;

const char* const HELP =
    "Reads numbers from FILE (none or -: standard input) as talmo filter does\n"
    "(--column K, by default the last) and scores every window NP and degree "
    "D\n"
    "of a grid by how well each sample is predicted by its window's "
    "polynomial\n"
    "fitted without it, the first and last samples as --edges fit takes them:\n"
    "  loo  leave-one-out, the mean of ((y - yhat) / (1 - h))^2, h being the\n"
    "       sample's weight in its own output (the default)\n"
    "  gcv  generalised cross-validation: each h replaced by their mean\n"
    "It writes the pair with the lowest score, the noise's standard deviation\n"
    "sqrt(RSS / (n - trace)) on its n - trace degrees of freedom (trace the "
    "sum\n"
    "of the h), and the table of every pair's scores.\n"
    "\n"
    "--np and --degree take a number, a list 5,9,13, or a range A..B: of the\n"
    "windows, the odd ones from A to B (an even window's output is off its\n"
    "middle); of the degrees, all. Pairs whose degree is NP - 1 or more (the\n"
    "polynomial passes through every sample) and windows longer than the\n"
    "series are left out.\n"
    "\n"
    "--picture terminal draws each degree's score against the window, the chosen\n"
    "window dotted, in the terminal; --picture svg writes it as an SVG image.\n"
    "--format text gives the choice, then the table with aligned columns; csv\n"
    "the table, the chosen pair marked 1 in its last column; json an object\n"
    "with the choice and the table.\n"
    "\n"
    "Exit status: 0 a pair chosen, 1 the output could not be written, 2 a "
    "usage\n"
    "error (also a grid with no pair to score), 3 the input could not be "
    "read,\n"
    "holds a field that is not a number, a sample that is not finite, fewer\n"
    "samples than the smallest window, or every sample the same.\n";

// The whole numbers of an option: numbers and ranges A..B separated by
// commas, of the ranges only the odd numbers when odd_only.
std::vector<int> read_grid(const std::string& option, const std::string& text, bool odd_only) {
  std::vector<int> values;
  // The message quotes the option's whole text rather than the one item, so the user sees the
  // value as typed. A fraction and a number outside the range of int are refused alike, so the
  // cast after the test loses nothing.
  const auto whole = [&](const std::string& item) {
    const std::optional<mpq_class> value = parse_number(option, item);
    if (!value || value->get_den() != 1 || !value->get_num().fits_sint_p())
      throw UsageError(option + " must be whole numbers, ranges A..B or lists of them, not " +
                       shown(text));
    return static_cast<int>(value->get_num().get_si());
  };
  // Walks the items between commas. For "5,9..13" the first pass takes "5" with the comma at 1;
  // the second starts at 2, finds no comma and takes "9..13". The list returned is never empty: an
  // item adds at least one number or throws.
  std::size_t begin = 0;
  for (;;) {
    // find gives npos after the last comma; the min turns that into text.size(), which both ends
    // the last item and is the sign to return. A trailing comma leaves begin at text.size(), where
    // substr still gives an empty item for whole to read.
    const std::size_t comma = std::min(text.find(',', begin), text.size());
    const std::string item = text.substr(begin, comma - begin);
    const std::size_t dots = item.find("..");
    if (dots == std::string::npos) {
      // A number standing alone is kept even when odd_only is set and it is even: --np 8 asks for
      // window 8, while 8..11 gives 9 and 11.
      values.push_back(whole(item));
    } else {
      const int low = whole(item.substr(0, dots));
      const int high = whole(item.substr(dots + 2));
      if (high < low) throw UsageError(option + " has a range that runs downwards: " + shown(item));
      // Only an odd_only range whose two ends are the same even number, such as 8..8, adds
      // nothing; a longer range holds an odd number.
      const std::size_t before = values.size();
      for (int v = low; v <= high; ++v) {
        if (!odd_only || v % 2 != 0) values.push_back(v);
      }
      if (values.size() == before)
        throw UsageError(option + " has a range without an odd window: " + shown(item));
    }
    if (comma == text.size()) return values;
    begin = comma + 1;
  }
}

// The texts as CLI11 stores them while parsing, before they are checked. prepare takes an empty
// file, column, np, degree or picture as not given; criterion and format carry their defaults
// here, since read_choice is called on them regardless.
struct Options {
  std::string file, column, np, degree, criterion = "loo", format = "text", digits, picture;
};

// What a run needs, checked.
struct Settings {
  std::string input_name;  // empty: standard input
  std::optional<std::size_t> column;
  std::optional<std::vector<int>> windows;  // none: the default
  std::vector<int> degrees;
  talmo_criterion criterion = TALMO_CRITERION_LOO;
  Format format = Format::TEXT;
  int digits = 0;
  // A picture other than NONE takes the place of the table: written looks at it first and then
  // leaves format unread.
  Picture picture = Picture::NONE;
};

// A column of the table: its name and its number of a pair.
struct Column {
  const char* name;
  double (*of)(const talmo_choice_score& s, std::size_t n);
};

// The text table, the CSV header and rows and the JSON keys all walk this array, so an entry added
// or moved here changes the three formats alike. dof is n less the trace: 100 samples and a trace
// of 8.5 leave 91.5.
constexpr Column COLUMNS[] = {
    {"np", [](const talmo_choice_score& s, std::size_t) { return double(s.np); }},
    {"degree", [](const talmo_choice_score& s, std::size_t) { return double(s.degree); }},
    {"loo", [](const talmo_choice_score& s, std::size_t) { return s.loo; }},
    {"gcv", [](const talmo_choice_score& s, std::size_t) { return s.gcv; }},
    {"trace", [](const talmo_choice_score& s, std::size_t) { return s.trace; }},
    {"dof", [](const talmo_choice_score& s, std::size_t n) { return double(n) - s.trace; }},
    {"sigma", [](const talmo_choice_score& s, std::size_t) { return s.sigma; }},
};

std::string name_of(talmo_criterion criterion) {
  for (const Choice<talmo_criterion>& c : CRITERIA) {
    if (c.value == criterion) return std::string(c.name);
  }
  // Reached only by a value that CRITERIA lacks; a criterion added to the enum needs its entry
  // there, or the output leaves its name blank.
  return {};
}

// Anything but GCV reads loo, so a third criterion would need its own case here, or the text and
// the picture would show the leave-one-out score beside its name.
double score_of(const talmo_choice_score& s, talmo_criterion criterion) {
  return criterion == TALMO_CRITERION_GCV ? s.gcv : s.loo;
}

// The table's cells as text, a row a scored pair.
std::vector<std::vector<std::string>> cells(const filter::Choice& choice, std::size_t n,
                                            int digits) {
  std::vector<std::vector<std::string>> rows;
  for (const talmo_choice_score& s : choice.scores) {
    // A NaN loo marks a pair of the grid that was not scored. It gets no row, so row numbers here
    // fall behind the indexes of choice.scores after the first one skipped.
    if (std::isnan(s.loo)) continue;
    std::vector<std::string>& row = rows.emplace_back();
    for (const Column& c : COLUMNS) row.push_back(io::format_double(c.of(s, n), digits));
  }
  return rows;
}

std::string written_text(const filter::Choice& choice, std::size_t n, const Settings& s) {
  const talmo_choice_score& best = choice.scores[choice.best];
  const auto number = [&](double x) { return io::format_double(x, s.digits); };
  std::string out =
      "chosen: NP " + std::to_string(best.np) + ", degree " + std::to_string(best.degree) + "\n";
  out += name_of(s.criterion) + " score: " + number(score_of(best, s.criterion)) + "\n";
  out += "noise sigma: " + number(best.sigma) + " on " + number(double(n) - best.trace) +
         " degrees of freedom\n";
  out += "samples: " + std::to_string(n) + "\n\n";
  std::vector<std::vector<std::string>> rows = cells(choice, n, s.digits);
  std::vector<std::string> header;
  for (const Column& c : COLUMNS) header.emplace_back(c.name);
  rows.insert(rows.begin(), header);
  std::vector<std::size_t> width(std::size(COLUMNS), 0);
  for (const auto& row : rows) {
    for (std::size_t i = 0; i < row.size(); ++i) width[i] = std::max(width[i], row[i].size());
  }
  for (const auto& row : rows) {
    for (std::size_t i = 0; i < row.size(); ++i) {
      // Pads on the left, so cells line up at their right ends, with two spaces more between
      // columns. Under the header degree, six wide, a cell 2 gets 6 - 1 + 2 = 7 spaces.
      out += std::string(width[i] - row[i].size() + (i == 0 ? 0 : 2), ' ') + row[i];
    }
    out += '\n';
  }
  return out;
}

std::string written_csv(const filter::Choice& choice, std::size_t n, const Settings& s) {
  std::string out;
  for (const Column& c : COLUMNS) out += std::string(c.name) + ",";
  out += "chosen\n";
  const std::vector<std::vector<std::string>> rows = cells(choice, n, s.digits);
  // Two counters, since cells drops the NaN scores and best counts them: with scores 0 and 2
  // scored, 1 NaN and best 2, the last line has row 1 and i 2, and the mark must go by i. The test
  // for NaN has to stay the same as in cells, or rows is read out of step.
  std::size_t row = 0;
  for (std::size_t i = 0; i < choice.scores.size(); ++i) {
    if (std::isnan(choice.scores[i].loo)) continue;
    for (const std::string& cell : rows[row]) out += cell + ",";
    out += i == choice.best ? "1\n" : "0\n";
    ++row;
  }
  return out;
}

std::string json_pair(const talmo_choice_score& p, std::size_t n, int digits) {
  std::string out = "{";
  for (const Column& c : COLUMNS) {
    if (out.size() > 1) out += ", ";
    out += "\"" + std::string(c.name) + "\": " + io::format_double(c.of(p, n), digits);
  }
  return out + "}";
}

std::string written_json(const filter::Choice& choice, std::size_t n, const Settings& s) {
  std::string out =
      "{\"criterion\": \"" + name_of(s.criterion) + "\", \"samples\": " + std::to_string(n) +
      ",\n \"chosen\": " + json_pair(choice.scores[choice.best], n, s.digits) + ",\n \"scores\": [";
  // JSON allows no comma after the last element, so the separator goes before each pair but the
  // first. An index would not do in place of the flag, as entry 0 may be a skipped NaN.
  bool first = true;
  for (const talmo_choice_score& p : choice.scores) {
    if (std::isnan(p.loo)) continue;
    out += first ? "\n  " : ",\n  ";
    out += json_pair(p, n, s.digits);
    first = false;
  }
  return out + "\n ]}\n";
}

// Each degree's scores against the window, the chosen pair marked.
plot::ChoicePicture picture_of(const filter::Choice& choice, std::size_t n, const Settings& s) {
  plot::ChoicePicture p;
  const talmo_choice_score& best = choice.scores[choice.best];
  p.title = std::string(s.criterion == TALMO_CRITERION_GCV ? "generalised cross-validation"
                                                           : "leave-one-out") +
            " score of " + std::to_string(n) + " samples";
  p.score = name_of(s.criterion) + " score";
  p.window = best.np;
  p.degree = best.degree;
  p.best = score_of(best, s.criterion);
  std::vector<talmo_choice_score> scored;
  for (const talmo_choice_score& c : choice.scores) {
    if (!std::isnan(c.loo)) scored.push_back(c);
  }
  // Groups the pairs by degree with the windows rising. The loop below compares a pair only with
  // the last curve, so unsorted scores would split one degree over several curves. As (window,
  // degree), the pairs (7, 2), (5, 1), (5, 2) become a curve of degree 1 with window 5 and one of
  // degree 2 with windows 5 and 7.
  std::sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) {
    return std::pair(a.degree, a.np) < std::pair(b.degree, b.np);
  });
  for (const talmo_choice_score& c : scored) {
    if (p.curves.empty() || p.curves.back().degree != c.degree)
      p.curves.push_back({c.degree, {}, {}});
    p.curves.back().windows.push_back(c.np);
    p.curves.back().scores.push_back(score_of(c, s.criterion));
  }
  return p;
}

std::string written(const filter::Choice& choice, std::size_t n, const Settings& s) {
  if (s.picture == Picture::TERMINAL) {
    return plot::choice_terminal_text(picture_of(choice, n, s),
                                      plot::terminal_options(STDOUT_FILENO));
  }
  if (s.picture == Picture::SVG) return plot::choice_svg_document(picture_of(choice, n, s));
  switch (s.format) {
    case Format::CSV:
      return written_csv(choice, n, s);
    case Format::JSON:
      return written_json(choice, n, s);
    default:
      return written_text(choice, n, s);
  }
}

// The samples of fd, or none after a message.
std::optional<std::vector<double>> samples_from(int fd, const std::string& input_name,
                                                std::optional<std::size_t> column,
                                                Context& context) {
  filter::Samples samples = filter::read_samples(fd, column);
  if (samples.error.empty()) return std::move(samples.values);
  context.messages.say((input_name.empty() ? "" : input_name + ": ") + samples.error);
  return std::nullopt;
}

// The choice on the samples, or none after a message, status saying why.
std::optional<filter::Choice> choice_on(const std::vector<double>& y,
                                        const std::optional<std::vector<int>>& windows,
                                        const std::vector<int>& degrees, talmo_criterion criterion,
                                        Context& context, Status& status) {
  // Set before anything can fail and left so on success too: status means something only when no
  // choice is returned, and both callers look at it only then.
  status = Status::REQUEST_FAILED;
  const std::vector<int> grid = windows ? *windows : filter::default_windows(y.size());
  // Only the defaults can be empty here: read_grid gives at least one window and choose_for_filter
  // passes exactly one, so the message can speak of the default windows.
  if (grid.empty()) {
    context.messages.say("the input holds " + std::to_string(y.size()) +
                         " samples, too few for the default windows (from " +
                         std::to_string(CHOICE_FIRST_WINDOW) + " to half the samples): give --np");
    return std::nullopt;
  }
  try {
    return filter::choose(y.data(), y.size(), 1, grid, degrees, criterion);
  } catch (const filter::ChoiceError& e) {
    context.messages.say(e.what());
    // A grid with no pair to score comes from the options and not from the data, so it ends as a
    // usage error, status 2 instead of 3.
    if (e.status == TALMO_CHOOSE_BAD_GRID) status = Status::USAGE;
    return std::nullopt;
  }
}

Status run(const Settings& s, Context& context) {
  int in = context.in;
  if (!s.input_name.empty()) {
    in = ::open(s.input_name.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
      context.messages.say(io::with_reason("cannot open " + shown(s.input_name), errno));
      return Status::REQUEST_FAILED;
    }
  }
  const std::optional<std::vector<double>> y = samples_from(in, s.input_name, s.column, context);
  // Closes only what run opened, never the context's own descriptor, and does so before y is
  // tested so that both outcomes pass here.
  if (in != context.in) ::close(in);
  if (!y) return Status::REQUEST_FAILED;
  Status status = Status::ANSWERED;
  const std::optional<filter::Choice> choice =
      choice_on(*y, s.windows, s.degrees, s.criterion, context, status);
  if (!choice) return status;
  context.out.write(written(*choice, y->size(), s));
  return finish(context);
}

// A descriptor that reads the same bytes as fd from their start, again and
// again: fd itself when it can seek, else a copy in memory; -1 when the
// copy fails.
int rereadable(int fd) {
  // The seek is test and rewind in one: a regular file goes back to byte 0, even if some of it was
  // read before, while a pipe refuses and is copied.
  if (::lseek(fd, 0, SEEK_SET) == 0) return fd;
  const int copy = ::memfd_create("talmo-input", MFD_CLOEXEC);
  if (copy < 0) return -1;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) break;
    if (n < 0 || !io::write_all(copy, {buffer, static_cast<std::size_t>(n)})) {
      ::close(copy);
      return -1;
    }
  }
  ::lseek(copy, 0, SEEK_SET);
  return copy;
}

}  // namespace

// Replaces in by a descriptor that can be read twice, reads it once for the choice and rewinds it,
// so the caller then gets the same bytes from the start. On success a.np and a.degree hold the
// chosen pair; on a failure they keep what the caller set, though in may already be the copy.
Status choose_for_filter(int& in, AutoChoice& a, Context& context) {
  const int data = rereadable(in);
  if (data < 0) {
    context.messages.say(io::with_reason("cannot keep the input to read it twice", errno));
    return Status::REQUEST_FAILED;
  }
  in = data;
  const std::optional<std::vector<double>> y = samples_from(in, a.input_name, a.column, context);
  if (!y) return Status::REQUEST_FAILED;
  // A window that the caller set becomes a grid of one, so only the degree is left to search; none
  // lets choice_on take the default windows.
  std::optional<std::vector<int>> windows;
  if (a.np) windows = std::vector<int>{*a.np};
  // Without a set degree, a.nd goes to default_degrees held between 0 and CHOICE_LAST_DEGREE: -1
  // is passed as 0.
  const std::vector<int> degrees =
      a.degree ? std::vector<int>{*a.degree}
               : filter::default_degrees(std::clamp(a.nd, 0, CHOICE_LAST_DEGREE));
  Status status = Status::ANSWERED;
  const std::optional<filter::Choice> choice =
      choice_on(*y, windows, degrees, TALMO_CRITERION_LOO, context, status);
  if (!choice) return status;
  const talmo_choice_score& best = choice->scores[choice->best];
  a.np = best.np;
  a.degree = best.degree;
  context.messages.say("chose NP " + std::to_string(best.np) + ", degree " +
                       std::to_string(best.degree) + " by leave-one-out (score " +
                       io::format_double(best.loo) + ", noise sigma " +
                       io::format_double(best.sigma) + ")");
  ::lseek(in, 0, SEEK_SET);
  return Status::ANSWERED;
}

namespace {

// Checks the options before any input is opened, so a bad value throws UsageError without a read.
// The job keeps its own copy of s and no longer needs o.
Job prepare(const Options& o) {
  Settings s;
  if (!o.file.empty() && o.file != "-") s.input_name = o.file;
  if (!o.column.empty()) s.column = read_column(o.column);
  if (!o.np.empty()) s.windows = read_grid("--np", o.np, true);
  s.degrees = o.degree.empty() ? filter::default_degrees() : read_grid("--degree", o.degree, false);
  s.criterion = read_choice("--criterion", CRITERIA, o.criterion);
  s.format = read_choice("--format", TABLE_FORMATS, o.format);
  s.digits = read_digits(o.digits);
  if (!o.picture.empty()) s.picture = read_choice("--picture", PICTURES, o.picture);
  return [s](Context& context) { return run(s, context); };
}

}  // namespace

Prepare setup_choose(CLI::App& app) {
  // CLI11 writes into these strings when it parses, after this function has returned, so they live
  // on the heap and the returned closure shares their ownership until prepare reads them.
  auto options = std::make_shared<Options>();
  app.description("The window and the degree that a data file's samples choose.");
  add_valued(app, "file", options->file, "the data; none or -: standard input", "FILE");
  add_column_option(app, options->column);
  add_valued(app, "--np", options->np,
             "the windows (default: the odd ones from " + std::to_string(CHOICE_FIRST_WINDOW) +
                 " to the least of " + std::to_string(CHOICE_LAST_WINDOW) +
                 " and half the samples)",
             "LIST");
  add_valued(app, "--degree", options->degree,
             "the degrees (default: 0.." + std::to_string(CHOICE_LAST_DEGREE) + ")", "LIST");
  add_valued(app, "--criterion", options->criterion, listed(CRITERIA, true), "NAME");
  add_valued(app, "--format", options->format, listed(TABLE_FORMATS), "FORMAT");
  add_digits_option(app, options->digits);
  add_valued(app, "--picture", options->picture,
             "the scores against the window in place of the table: " + listed(PICTURES, true),
             "KIND");
  app.footer(HELP);
  return [options] { return prepare(*options); };
}

}  // namespace talmo::cli
