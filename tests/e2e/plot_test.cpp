// talmo plot as a user runs it: the picture for a pipe, a terminal or an SVG
// file, the request in each of its forms, and what goes wrong.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "console/pty.h"
#include "plot/plot.h"
#include "plot/scratch.h"
#include "e2e/invocation.h"
#include "support/program.h"

namespace talmo::e2e {
namespace {

using namespace support;

// The picture the library draws for a request, with these compared windows,
// under the title the command line names the request with.
plot::Picture picture_of(const char* title, int np, const char* x, int nd, int degree,
                         const char* spacing = "1",
                         const std::vector<plot::Comparison>& compared = {}) {
  // The request is built through the library, not from a command line, so a test compares what the
  // program parsed with what was meant. Both x and spacing must be texts that parse_rational
  // accepts, because its result is dereferenced unchecked.
  exact::Request request;
  request.np = np;
  request.x = *exact::parse_rational(x);
  request.nd = nd;
  // The degree is passed here, while most command lines give NS. The pairs in these tests satisfy
  // degree = NP - 1 - NS: NP 11 with NS 8 gives 11 - 1 - 8 = 2.
  request.degree = degree;
  request.spacing = *exact::parse_rational(spacing);
  exact::Tables tables;
  plot::Made made = plot::make_picture(request, compared, tables);
  // EXPECT rather than ASSERT, since a fatal assertion can't be used in a function that returns a
  // value. The blank picture returned next keeps the optional from being dereferenced when it is
  // empty.
  EXPECT_TRUE(made.picture) << made.error;
  if (!made.picture) return plot::Picture{};
  plot::Picture picture = *made.picture;
  // The title is the caller's literal, so the wording the command line produces is checked against
  // fixed text and not against anything computed here.
  picture.title = title;
  return picture;
}

// Width comes first, then height. The last field is false here and true only in the terminal test,
// which expects colour.
std::string text_of(const plot::Picture& picture, bool braille) {
  return plot::terminal_text(picture, {80, 24, braille, false});
}

// Runs talmo in this locale, its output a pipe.
Result run_in(const char* locale, const std::vector<std::string>& arguments) {
  ::setenv("LC_ALL", locale, 1);
  // LC_ALL outranks the other locale variables, so the result doesn't depend on the machine's
  // settings. It stays set in the test process afterwards, which is why each call sets it again.
  return run_with(arguments);
}

TEST(Plot, ForAPipeAnEightyByTwentyFourPictureInTheLocalesCharacters) {
  // One picture serves the three cases: only the characters may differ. A UTF-8 locale gives
  // braille, the C locale gives ASCII, and --ascii wins over a UTF-8 locale.
  const plot::Picture smoothed = picture_of("NP 5, NI 3, ND 0, NS 2 (degree 2)", 5, "3", 0, 2);
  struct Case {
    const char* locale;
    std::vector<std::string> arguments;
    bool braille;
  } const cases[] = {
      {"C.UTF-8", {"plot", "5", "3", "0", "2"}, true},
      {"C", {"plot", "5", "3", "0", "2"}, false},
      {"C.UTF-8", {"plot", "--ascii", "5", "3", "0", "2"}, false},
  };
  for (const Case& c : cases) {
    const Result result = run_in(c.locale, c.arguments);
    EXPECT_EQ(result.out, text_of(smoothed, c.braille)) << c.locale << (c.braille ? " braille" : " ASCII");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
  }
}

TEST(Plot, TakesTheRequestInEachFormOfTalmoWeights) {
  // Each pair is NP and degree, not NP and NS. Without --degree the command line says 21 18, and
  // 21 - 1 - 18 = 2; with --degree the second number is the degree itself, so it says 21 2. Both
  // forms must draw the same picture.
  const std::vector<plot::Comparison> two{{21, 2}, {31, 2}};
  struct Case {
    // NI may be typed differently from the x given to picture_of: 10.5 and 21/2 are the same
    // rational, so the drawings agree, while the title keeps the typed form.
    std::vector<std::string> arguments;
    plot::Picture picture;
  } const cases[] = {
      {{"plot", "--degree", "2", "5", "3", "0"}, picture_of("NP 5, NI 3, ND 0, NS 2 (degree 2)", 5, "3", 0, 2)},
      {{"plot", "5,3:0 = 2"}, picture_of("NP 5, NI 3, ND 0, NS 2 (degree 2)", 5, "3", 0, 2)},
      {{"plot", "7", "4", "1", "4", "--spacing", "0.1"}, picture_of("NP 7, NI 4, ND 1, NS 4 (degree 2), spacing 0.1", 7, "4", 1, 2, "0.1")},
      {{"plot", "11", "6", "0", "8", "--compare", "21", "18", "--compare", "31", "28"},
       picture_of("NP 11, NI 6, ND 0, NS 8 (degree 2)", 11, "6", 0, 2, "1", two)},
      {{"plot", "--degree", "2", "11", "6", "0", "--compare", "21", "2", "--compare", "31", "2"},
       picture_of("NP 11, NI 6, ND 0, NS 8 (degree 2)", 11, "6", 0, 2, "1", two)},
      {{"plot", "9", "10.5", "-1", "4"}, picture_of("NP 9, NI 10.5, ND -1, NS 4 (degree 4)", 9, "21/2", -1, 4)},
  };
  for (const Case& c : cases) {
    const Result result = run_in("C.UTF-8", c.arguments);
    EXPECT_EQ(result.out, text_of(c.picture, true)) << testing::PrintToString(c.arguments);
    EXPECT_EQ(result.status, 0) << result.err;
  }
  // picture_of has no parameter for an interval, so this request is filled in by hand. On the
  // command line the first two numbers are the interval and the next two are NP and NS: 5 - 1 - 2
  // gives degree 2.
  exact::Request integral;
  integral.np = 5;
  integral.degree = 2;
  integral.interval = exact::Interval{1, 5};
  exact::Tables tables;
  plot::Made made = plot::make_picture(integral, {}, tables);
  ASSERT_TRUE(made.picture);
  made.picture->title = "NP 5, integral from 1 to 5, NS 2 (degree 2)";
  EXPECT_EQ(run_in("C", {"plot", "--integral", "1", "5", "5", "2"}).out, text_of(*made.picture, false));
}

// The title names the request as talmo weights does: NI as typed, an
// integral from A to B.
TEST(Plot, TitleNamesTheRequestAsTheOtherCommandsDo) {
  const struct {
    std::vector<std::string> arguments;
    const char* title;
  } cases[] = {
      {{"plot", "9", "21/2", "-1", "4"}, "NP 9, NI 21/2, ND -1, NS 4 (degree 4)"},
      {{"plot", "5", "1e30", "0", "2"}, "NP 5, NI 1e30, ND 0, NS 2 (degree 2)"},
      {{"plot", "9", "7/3", "2", "5"}, "NP 9, NI 7/3, ND 2, NS 5 (degree 3)"},
      {{"plot", "21", "10.5", "-1", "16", "--spacing", "0.25"},
       "NP 21, NI 10.5, ND -1, NS 16 (degree 4), spacing 0.25"},
      {{"plot", "--integral", "1", "2.5", "--spacing", "1/2", "5", "2"},
       "NP 5, integral from 1 to 2.5, NS 2 (degree 2), spacing 1/2"},
  };
  for (const auto& c : cases) {
    const Result text = run_in("C", c.arguments);
    // The title is the first line of the text picture, so everything up to the first line end must
    // match it exactly.
    EXPECT_EQ(text.out.substr(0, text.out.find('\n')), c.title) << c.title;
    std::vector<std::string> svg = c.arguments;
    // Inserted straight after the word plot, which must stay first; the rest of the request
    // follows unchanged.
    svg.insert(svg.begin() + 1, {"--svg", "-"});
    // The surrounding angle brackets make the match cover an element's whole text, so a longer
    // title that merely contains this one doesn't pass.
    EXPECT_NE(run_in("C", svg).out.find(std::string(">") + c.title + "<"), std::string::npos)
        << c.title;
  }
}

// A terminal's own size, and colours.
TEST(Plot, InATerminalFillsItInColour) {
  console::testing::Pty pty;
  ASSERT_TRUE(pty.ok());
  // Rows come first here, columns second, the reverse of the order terminal_text takes below.
  pty.resize(30, 100);
  ::setenv("LC_ALL", "C.UTF-8", 1);
  ::setenv("TERM", "xterm", 1);
  ::unsetenv("NO_COLOR");
  // Standard error gets a pipe of its own, so that messages can't mix with the picture read from
  // the terminal.
  int err[2];
  ASSERT_EQ(::pipe2(err, O_CLOEXEC), 0);
  const int in = file_holding("");
  const pid_t pid = spawn(in, pty.terminal, err[1], {"plot", "11", "6", "0", "8", "--compare", "21", "18"});
  ::close(in);
  ::close(err[1]);
  // The terminal is drained while the program runs: its buffer is limited, and a program blocked
  // on a full one would never exit if this only waited for it.
  std::string shown;
  int wstatus = 0;
  while (::waitpid(pid, &wstatus, WNOHANG) == 0) shown += pty.output();
  // Collects what was written between the last read in the loop and the exit.
  shown += pty.output();
  std::string out;
  for (const char c : shown) {
    if (c != '\r') out += c;  // the terminal's own line ends
  }
  EXPECT_EQ(out, plot::terminal_text(picture_of("NP 11, NI 6, ND 0, NS 8 (degree 2)", 11, "6", 0, 2, "1", {{21, 2}}), {100, 30, true, true}));
  // The end of this pipe can be reached because the parent closed its own copy of the write end
  // right after spawning.
  EXPECT_EQ(read_all(err[0]), "");
  ::close(err[0]);
  // The status is the one stored by the waitpid call that ended the loop. WEXITSTATUS means
  // something only after a normal exit, hence the order of the two tests.
  EXPECT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0);
}

TEST(Plot, WritesTheSvgInPlaceOfTheTerminalsPictureOrToStandardOutput) {
  // The compared window is 21 with degree 2, which the commands below write as 21 18.
  const std::string svg = plot::svg_document(picture_of("NP 11, NI 6, ND 0, NS 8 (degree 2)", 11, "6", 0, 2, "1", {{21, 2}}));
  const plot::testing::Scratch scratch;
  const std::string path = scratch.path("response.svg");
  const Result to_file = run_in("C.UTF-8", {"plot", "11", "6", "0", "8", "--svg", path, "--compare", "21", "18"});
  EXPECT_EQ(to_file.out, "");
  EXPECT_EQ(to_file.err, "");
  EXPECT_EQ(to_file.status, 0);
  EXPECT_EQ(plot::testing::Scratch::read(path), svg);
  const Result to_out = run_in("C", {"plot", "11", "6", "0", "8", "--svg", "-", "--compare", "21", "18"});
  EXPECT_EQ(to_out.out, svg) << "the same in any locale";
  EXPECT_EQ(to_out.status, 0);
}

// Measured samples (one missing) as dots, the smoothed ones as a line and
// their standard errors as a band about it, named by the header.
TEST(PlotData, DrawsAFilesColumnsAsDotsALineAndABand) {
  // Columns count from 1: --dots 2 takes measured, --y 3 smoothed and --band 4 error. The row for
  // t = 1 leaves measured empty but still has a smoothed value and an error.
  const std::string data = "t,measured,smoothed,error\n0,1,1.1,0.5\n1,,2,0.25\n2,2.5,2.9,0.5\n";
  const Result r = run_with({"plot", "--data", "-", "--dots", "2", "--y", "3", "--band", "4", "--svg", "-"}, data);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  const auto count = [&r](const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = r.out.find(what); at != std::string::npos; at = r.out.find(what, at + 1)) ++n;
    return n;
  };
  // The samples 1 and 2.5 make two circles and the legend adds one. The missing value must not
  // become a circle at zero.
  EXPECT_EQ(count("<circle"), 3U) << "two samples and the legend's";
  EXPECT_EQ(count("<polygon class=\"band s2\""), 1U);
  EXPECT_EQ(count("<polyline class=\"s0\" id=\"data-1\""), 1U);
  // Each name is matched as the complete text of an element, and must appear exactly once. The t
  // column is named by no option, yet its header is expected as well.
  for (const char* name : {">smoothed<", ">measured<", ">\u00b1 error<", ">t<"})
    EXPECT_EQ(count(name), 1U) << name;
}

TEST(PlotData, RefusesWhatItCannotDraw) {
  // Status 2 goes with a usage error, found in the arguments alone; status 3 with data that can't
  // be opened or parsed.
  struct Case {
    std::vector<std::string> arguments;
    std::string input, err;
    int status;
  } const cases[] = {
      {{"plot", "--data", "-", "--y", "2"}, "1 2\n", usage_error("talmo plot", "--data draws into an SVG image: give --svg FILE"), 2},
      {{"plot", "--data", "-", "--svg", "-"}, "1 2\n", usage_error("talmo plot", "give --y K or --dots K: the columns to draw"), 2},
      {{"plot", "--data", "-", "--dots", "2", "--band", "2", "--svg", "-"}, "1 2\n",
       usage_error("talmo plot", "--band is drawn about the first --y line: give --y K"), 2},
      {{"plot", "5", "3", "0", "2", "--y", "2"}, "", usage_error("talmo plot", "--x, --y, --dots and --band name the columns of --data FILE: give that too"), 2},
      {{"plot", "--data", "-", "--y", "2", "--svg", "-"}, "1 2\n2 x\n", "talmo: line 2, column 2: \"x\" is not a number\n", 3},
      {{"plot", "--data", "/nonexistent/data.csv", "--y", "2", "--svg", "-"}, "",
       "talmo: cannot read /nonexistent/data.csv: No such file or directory\n", 3},
  };
  for (const Case& c : cases) {
    const Result result = run_with(c.arguments, c.input);
    // Nothing may reach standard output on a failure, even where the first line of data was good
    // and only the second is refused.
    EXPECT_EQ(result.out, "") << testing::PrintToString(c.arguments);
    EXPECT_EQ(result.err, c.err) << testing::PrintToString(c.arguments);
    EXPECT_EQ(result.status, c.status) << testing::PrintToString(c.arguments);
  }
}

TEST(Plot, RefusesWhatItCannotDrawAndSaysWhy) {
  // Short enough for degree 2, too long for the compared window's degree 12.
  const std::string far(4000, '9');
  // The long x has 4000 decimal digits, about 13288 bits, which is over the 10082 allowed for
  // degree 12. That degree comes from the compared window 15 2, as 15 - 1 - 2 = 12. The two cases
  // with --compare 5 5 differ only in --degree, which decides whether the message speaks of NS or
  // of the degree.
  struct Case {
    std::vector<std::string> arguments;
    std::string err;
    int status;
  } const cases[] = {
      {{"plot"}, usage_error("talmo plot", "NP is missing (a request is NP NI ND NS)"), 2},
      {{"plot", "5", "3", "0", "2", "6"}, usage_error("talmo plot", "too many values: 6 after NS (a request is NP NI ND NS)"), 2},
      {{"plot", "5", "3", "0", "2", "--compare", "21"}, usage_error("talmo plot", "--compare needs its values: NP2 NS2"), 2},
      {{"plot", "5", "3", "0", "2", "--compare", "1", "0"},
       usage_error("talmo plot", "--compare 1 0: NP must be from 2 to 10001, not 1"), 2},
      {{"plot", "5", "3", "0", "2", "--compare", "5", "5"},
       usage_error("talmo plot", "--compare 5 5: NS must be from 0 to NP - 1 = 4, not 5"), 2},
      {{"plot", "--degree", "2", "5", "3", "0", "--compare", "5", "5"},
       usage_error("talmo plot", "--compare 5 5: the degree must be from 0 to NP - 1 = 4, not 5"), 2},
      {{"plot", "5", "3", "0", "2", "--format", "csv"}, usage_error("talmo plot", "unknown option --format for talmo plot"), 2},
      {{"plot", "5", far, "0", "2", "--compare", "15", "2"},
       "talmo: the window of NP 15 and degree 12 to compare: x is too long for degree 12: its numerator and "
       "denominator must have at most 10082 bits\n",
       3},
      {{"plot", "5", "3", "0", "2", "--svg", "/nonexistent/response.svg"},
       "talmo: cannot write /nonexistent/response.svg: No such file or directory\n", 1},
  };
  for (const Case& c : cases) {
    const Result result = run_in("C.UTF-8", c.arguments);
    EXPECT_EQ(result.out, "") << testing::PrintToString(c.arguments);
    EXPECT_EQ(result.err, c.err) << testing::PrintToString(c.arguments);
    EXPECT_EQ(result.status, c.status) << testing::PrintToString(c.arguments);
  }
  // This device opens normally and fails each write for lack of space, so the error arises only
  // once the picture is written. It needs its own descriptor as output, which the table's runs
  // don't offer.
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  const Result unwritten = run_with_output(full, "", {"plot", "5", "3", "0", "2"});
  ::close(full);
  EXPECT_EQ(unwritten.err, "talmo: cannot write the output: No space left on device\n");
  // The same status as for an SVG file that can't be created: 1 stands for output that failed,
  // apart from 2 and 3 for refused requests.
  EXPECT_EQ(unwritten.status, 1);
}

}  // namespace
}  // namespace talmo::e2e
