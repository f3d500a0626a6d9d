// The text side: the layout of the input comes back with only the samples'
// fields replaced; every bad input stops with its line and column; a long
// input, in many blocks, gives the very outputs of the series in memory.
#include "filter/run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "support/files.h"
#include "talmo/filter.hpp"

namespace talmo::filter {
namespace {

// These tests feed text through descriptors to run() and compare its status, its output and its
// messages byte for byte. Most go through run_on, which supplies the input as a file or through a
// pipe, collects both outputs in memory files and hands them back as one Ran. Tables of cases
// cover good input and bad, with the text expected of each. Two tests call run() directly: one
// must watch the output while the input is still open, the other needs an output that refuses
// writes. The last test takes its expected text from a Filter applied to the same numbers in
// memory.
struct Ran {
  Status status;
  std::string out;
  std::string err;
};

// Takes over the descriptor: it is closed here, so a caller must not use it again. The rewind is
// needed because the writes left the file offset at the end, where a read would find nothing.
std::string read_back(int fd) {
  ::lseek(fd, 0, SEEK_SET);
  std::string bytes = support::read_all(fd);
  ::close(fd);
  return bytes;
}

// How the input reaches run(): as a file that already holds all the bytes, or as a pipe that
// delivers them piece by piece while the run goes on.
enum class Feed { File, Pipe };

Ran run_on(const TextRequest& options, const std::string& input, Feed feed = Feed::File) {
  // Memory files take whatever is written without waiting for a reader, so run() can finish before
  // either one is read. With pipes here, a long output would block.
  const int out = ::memfd_create("out", MFD_CLOEXEC);
  const int err = ::memfd_create("err", MFD_CLOEXEC);
  Ran ran{};
  if (feed == Feed::File) {
    const int in = support::file_holding(input);
    ran.status = run(options, in, out, err);
    ::close(in);
  } else {
    int fds[2];
    EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    // A pipe holds a limited number of bytes, so a long input has to be written while run() reads
    // it; writing it all beforehand would block. Closing the write end afterwards is what tells
    // run() that the input has ended.
    std::thread writer([&] {
      // One write may take only part of the bytes, so each goes on from what is already done. An
      // empty input skips the loop and goes straight to the close.
      for (std::size_t done = 0; done < input.size();) {
        const ssize_t n = ::write(fds[1], input.data() + done, input.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
      }
      ::close(fds[1]);
    });
    ran.status = run(options, fds[0], out, err);
    // The writer uses input and fds by reference, so it has to end before the read end is closed
    // and this scope is left.
    writer.join();
    ::close(fds[0]);
  }
  ran.out = read_back(out);
  ran.err = read_back(err);
  return ran;
}

// Two-sample means: each output is the mean of its sample and the next
// (the last: of the last two), exact in binary.
TextRequest means() {
  TextRequest o;
  // A constant fitted to two samples is their mean: 1, 2, 4 gives 1.5, then 3, then 3 again, since
  // the last output shares the window of 2 and 4. No column is named, and the cases then expect
  // the last one to be filtered.
  o.filter.np = 2;
  o.filter.degree = 0;
  return o;
}

// Columns count from 1: with_column(1) on "1 x 0007" replaces the 1 and leaves the 0007 with its
// zeros.
TextRequest with_column(std::size_t column) {
  TextRequest o = means();
  o.columns = {column};
  return o;
}

struct Case {
  const char* what;
  TextRequest options;
  std::string input;
  std::string out;
};

// The order of the list does not matter to the output: {3, 1} still leaves each result in its own
// field. NUMBER_COLUMNS as the single entry stands for every column that holds numbers.
TextRequest with_columns(std::vector<std::size_t> columns) {
  TextRequest o = means();
  o.columns = std::move(columns);
  return o;
}

TEST(Run, OnlyTheSamplesFieldsChange) {
  TextRequest third = means();
  // Three-sample means of 1, 0, 0, 0 are 1/3 for the first two outputs, which share the first
  // window, and 0 for the last two. A third has no finite binary or decimal form, so it shows how
  // many digits are written.
  third.filter.np = 3;
  TextRequest three_digits = third;
  three_digits.digits = 3;
  TextRequest commented = means();
  // Each character of the string starts a comment by itself: both the "% head" line and the lone
  // ";" are copied.
  commented.comments = "%;";
  const Case cases[] = {
      {"one number a line", means(), "1\n2\n4\n", "1.5\n3\n3\n"},
      {"the last line without its line feed", means(), "1\n2\n4", "1.5\n3\n3"},
      {"a header, and commas", means(), "t,y\n0,1\n0.5,2\n1,4\n", "t,y\n0,1.5\n0.5,3\n1,3\n"},
      {"blanks, tabs and carriage returns kept", means(), "  a \t1\r\n  b \t2 \r\n  c \t4\r\n",
       "  a \t1.5\r\n  b \t3 \r\n  c \t3\r\n"},
      {"a column other than the last", with_column(1), "1 x 0007\n2 y 0008\n4 z 0009\n",
       "1.5 x 0007\n3 y 0008\n3 z 0009\n"},
      {"empty fields between commas", with_column(2), ",1,\n,2,\n,4,\n", ",1.5,\n,3,\n,3,\n"},
      {"blank lines copied", means(), "\n1\n\n2\n \t\n4\n\n", "\n1.5\n\n3\n \t\n3\n\n"},
      {"numbers in every notation", means(), "+1\n2e0\n.4E1\n", "1.5\n3\n3\n"},
      {"a byte-order mark copied, and no header", means(),
       "\xEF\xBB\xBF"
       "1\n2\n4\n",
       "\xEF\xBB\xBF"
       "1.5\n3\n3\n"},
      {"the shortest digits that read back", third, "1\n0\n0\n0\n",
       "0.3333333333333333\n0.3333333333333333\n0\n0\n"},
      {"digits asked for", three_digits, "1\n0\n0\n0\n", "0.333\n0.333\n0\n0\n"},
      {"comment lines before the header and among the data", means(),
       "# from the logger\n  #v2\nt y\n0 1\n# a gap\n1 2\n2 4\n",
       "# from the logger\n  #v2\nt y\n0 1.5\n# a gap\n1 3\n2 3\n"},
      {"comments of other characters", commented, "% head\n1\n;\n2\n4\n", "% head\n1.5\n;\n3\n3\n"},
      {"a comment block and a header of three lines, one without the column", means(),
       "# logger 7\n#\nrun 4 of the day\nt y\ns V\n0 1\n1 2\n2 4\n",
       "# logger 7\n#\nrun 4 of the day\nt y\ns V\n0 1.5\n1 3\n2 3\n"},
      {"a header line of numbers but in the column", with_column(2), "1 x\n0 1\n0 2\n0 4\n",
       "1 x\n0 1.5\n0 3\n0 3\n"},
      {"two columns in one pass, asked for in any order", with_columns({3, 1}),
       "1 a 2\n3 b 4\n5 c 8\n", "2 a 3\n4 b 6\n4 c 6\n"},
      {"every column of numbers", with_columns({NUMBER_COLUMNS}), "t,name,y\n1,a,2\n3,b,4\n5,c,8\n",
       "t,name,y\n2,a,3\n4,b,6\n4,c,6\n"},
  };
  for (const Case& c : cases) {
    const Ran ran = run_on(c.options, c.input);
    EXPECT_EQ(ran.status, OK) << c.what;
    EXPECT_EQ(ran.out, c.out) << c.what;
    // A good run must also be silent, so any message fails the case even when the output is right.
    EXPECT_EQ(ran.err, "") << c.what;
  }
}

// The output is checked as closely as the message: lines finished before the fault must already be
// written, and nothing after them.
struct Bad {
  const char* what;
  TextRequest options;
  std::string input;
  Status status;
  std::string out;  // what is written before the output stops
  std::string err;
};

// A line longer than the reading takes, of blanks and numbers.
const std::string LONG_LINE = std::string(1 << 19, ' ') + std::string(1 << 19, '7') + " 1";

// The status tells the kinds of failure apart. BAD_DATA stops at the faulty line, NOT_FINITE still
// writes every output and reports the first such sample once, and USAGE refuses the design before
// anything is written.
TEST(Run, BadInputStopsWithItsLineAndColumn) {
  TextRequest named = means();
  named.input_name = "data.txt";
  TextRequest too_long = means();
  // Two points determine at most a line, so with NP = 2 the highest degree allowed is 1.
  too_long.filter.degree = 2;
  TextRequest mirror = means();
  mirror.filter.edges = TALMO_EDGES_MIRROR;
  TextRequest other_comments = means();
  other_comments.comments = "%";
  TextRequest integral = means();
  integral.filter.nd = -1;
  integral.filter.edges = TALMO_EDGES_NEAREST;
  // An output waits until its window is complete. After 1, 2, 4 and a bad line, 1.5 and 3 are out,
  // but the output for 4 is not, since only a next sample or the end of the input would settle it.
  // LONG_LINE has 2^19 + 2^19 + 2 = 1048578 bytes, two more than 1 MiB.
  const Bad cases[] = {
      {"not a number", means(), "1\n2\n4\nabc\n", BAD_DATA, "1.5\n3\n",
       "talmo: line 4, column 1: \"abc\" is not a number\n"},
      {"a bad line before the window has filled, with edges filled in", mirror, "1\n2\nabc\n",
       BAD_DATA, "1.5\n", "talmo: line 3, column 1: \"abc\" is not a number\n"},
      {"an integral's first 0, all that two samples decide", integral, "1\n2\nabc\n", BAD_DATA,
       "0\n", "talmo: line 3, column 1: \"abc\" is not a number\n"},
      {"the file's name", named, "1\n2\n4\nabc\n", BAD_DATA, "1.5\n3\n",
       "talmo: data.txt: line 4, column 1: \"abc\" is not a number\n"},
      {"an empty field", with_column(1), "1,a\n,b\n", BAD_DATA, "",
       "talmo: line 2, column 1: \"\" is not a number\n"},
      {"a line short of a column", means(), "1 2\n3 4\n5 6\n7\n", BAD_DATA, "1 3\n3 5\n",
       "talmo: line 4, column 2: the line has 1 column, line 1 has 2\n"},
      {"a line with a column too many", means(), "t\n1\n2\n3\n4 5\n", BAD_DATA, "t\n1.5\n2.5\n",
       "talmo: line 5, column 2: the line has 2 columns, line 2 has 1\n"},
      {"a header without data, written", means(), "x\ny\n", BAD_DATA, "x\ny\n",
       "talmo: line 2: the input ends after 0 samples, fewer than NP = 2\n"},
      {"a line of numbers short of the column", with_column(3), "# c\n1 2\n", BAD_DATA, "# c\n",
       "talmo: line 2, column 3: the line has only 2 columns\n"},
      {"a data line short of one of the columns", with_columns({1, 3}), "1 2 3\n4 5 6\n7 8\n",
       BAD_DATA, "2.5 2 4.5\n", "talmo: line 3, column 3: the line has 2 columns, line 1 has 3\n"},
      {"not a number in the second of two columns", with_columns({1, 2}), "1 2\n3 4\n5 x\n",
       BAD_DATA, "2 3\n", "talmo: line 3, column 2: \"x\" is not a number\n"},
      {"a header over 1 MiB", means(), std::string(1 << 20, '\n') + "x\n1\n2\n", BAD_DATA,
       std::string(1 << 20, '\n'), "talmo: line 1048577: no line of numbers in the first 1 MiB\n"},
      {"no such column", with_column(3), "a b c\n1 2\n", BAD_DATA, "a b c\n",
       "talmo: line 2, column 3: the line has only 2 columns\n"},
      {"fewer samples than the window, the header written", means(), "t\n1\n", BAD_DATA, "t\n",
       "talmo: line 2: the input ends after 1 sample, fewer than NP = 2\n"},
      {"no samples", means(), "", BAD_DATA, "",
       "talmo: the input holds no samples, fewer than NP = 2\n"},
      {"NaN spreads to its windows", means(), "1\nnan\n4\n8\n", NOT_FINITE, "nan\nnan\n6\n6\n",
       "talmo: line 2, column 1: the sample is not a finite number, nor is any output whose window "
       "holds it\n"},
      {"so does an infinity, said once", means(), "1\n-inf\n1e999\n8\n", NOT_FINITE,
       "-inf\nnan\ninf\ninf\n",
       "talmo: line 2, column 1: the sample is not a finite number, nor is any output whose window "
       "holds it\n"},
      {"a # where other characters start comments", other_comments, "1\n2\n4\n#\n", BAD_DATA,
       "1.5\n3\n", "talmo: line 4, column 1: \"#\" is not a number\n"},
      {"a line too long after the data", means(), "1\n2\n4\n" + LONG_LINE + "\n8\n", BAD_DATA,
       "1.5\n3\n", "talmo: line 4: longer than 1 MiB\n"},
      {"a line too long before any data, the header written", means(),
       "t\n" + LONG_LINE + "\n1\n2\n", BAD_DATA, "t\n", "talmo: line 2: longer than 1 MiB\n"},
      {"a degree too high", too_long, "1\n2\n", USAGE, "",
       "talmo: the degree must be from 0 to NP - 1 = 1, not 2\n"},
  };
  for (const Bad& c : cases) {
    const Ran ran = run_on(c.options, c.input);
    EXPECT_EQ(ran.status, c.status) << c.what;
    EXPECT_EQ(ran.out, c.out) << c.what;
    EXPECT_EQ(ran.err, c.err) << c.what;
  }
}

// With the input open and nothing more coming, a line goes out as soon as
// the windows of its outputs are complete: here when NP samples have come.
TEST(Run, TheFirstOutputsGoOutAsSoonAsTheirWindowsAreComplete) {
  // Mirroring does not repeat the end sample, so 3, 0, 3 is seen as 0 | 3 0 3 | 0 and its means
  // are 3/3, 6/3 and 3/3. The first two need no more than the three samples; the last depends on
  // the input ending there.
  TextRequest mirror = means();
  mirror.filter.np = 3;
  mirror.filter.edges = TALMO_EDGES_MIRROR;
  // In each case shown must be the beginning of out, because the two parts read are joined and
  // compared with out at the end.
  struct Slow {
    const char* what;
    TextRequest options;
    std::string first;  // written, the input left open
    std::string shown;  // what is then written
    std::string rest;   // written before the input closes
    std::string out;    // the whole output
  };
  const Slow cases[] = {
      {"two-sample means, after the second", means(), "1\n2\n", "1.5\n", "4\n", "1.5\n3\n3\n"},
      {"a header first", means(), "t y\n0 1\n0 2\n", "t y\n0 1.5\n", "0 4\n",
       "t y\n0 1.5\n0 3\n0 3\n"},
      {"edges filled in, the second output's window complete", mirror, "3\n0\n3\n", "1\n2\n",
       "", "1\n2\n1\n"},
  };
  for (const Slow& c : cases) {
    int in[2];
    int out[2];
    ASSERT_EQ(::pipe2(in, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    const int err = ::memfd_create("err", MFD_CLOEXEC);
    // Written by the filter's thread and read here only after the join, which is what makes the
    // plain variable sufficient.
    Status status = OK;
    // run() returns only once its input ends, so it needs a thread of its own while this one keeps
    // the input open. Closing out[1] after it lets the final read_all see the end of the output.
    std::thread filter([&] {
      status = run(c.options, in[0], out[1], err);
      ::close(out[1]);
    });
    ASSERT_EQ(::write(in[1], c.first.data(), c.first.size()),
              static_cast<ssize_t>(c.first.size()));
    std::string shown;
    pollfd ready{out[0], POLLIN, 0};
    // The output may arrive in several pieces, so reading goes on until enough bytes have come.
    // The wait is limited to 10 seconds each time: a run that held its lines back until the end of
    // the input would fail the comparison instead of hanging the test.
    while (shown.size() < c.shown.size() && ::poll(&ready, 1, 10000) > 0) {
      char bytes[256];
      const ssize_t n = ::read(out[0], bytes, sizeof bytes);
      if (n <= 0) break;
      shown.append(bytes, static_cast<std::size_t>(n));
    }
    // Compared before the rest is sent, so these bytes cannot depend on later input or on its end.
    EXPECT_EQ(shown, c.shown) << c.what;
    // The rest may be empty, as in the mirrored case; the write then returns 0, which equals the
    // size.
    ASSERT_EQ(::write(in[1], c.rest.data(), c.rest.size()), static_cast<ssize_t>(c.rest.size()));
    ::close(in[1]);
    // The input's write end has to be closed before this: run() finishes only at the end of its
    // input, and read_all waits for the output to close.
    const std::string after = support::read_all(out[0]);
    filter.join();
    ::close(in[0]);
    ::close(out[0]);
    EXPECT_EQ(status, OK) << c.what;
    EXPECT_EQ(shown + after, c.out) << c.what;
    EXPECT_EQ(read_back(err), "") << c.what;
  }
}

// The message is about the output, so it does not name the input's file.
TEST(Run, AnOutputThatCannotBeWritten) {
  TextRequest named = means();
  named.input_name = "data.txt";
  for (const TextRequest& options : {means(), named}) {
    // /dev/full opens like any file but fails each write with ENOSPC, the error whose text ends
    // the expected message.
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    // Valid input with enough samples for the window, so the output is the one thing that can
    // fail.
    const int in = support::file_holding("1\n2\n3\n");
    const int err = ::memfd_create("err", MFD_CLOEXEC);
    EXPECT_EQ(run(options, in, full, err), OUTPUT_FAILED);
    EXPECT_EQ(read_back(err), "talmo: cannot write the output: No space left on device\n")
        << options.input_name;
    ::close(in);
    ::close(full);
  }
}

// A long series in two columns, one or both filtered, as the series in
// memory formats it.
TEST(Run, ALongInputGivesTheOutputsOfTheSeriesInMemory) {
  const std::size_t n = 200000;  // a few dozen blocks
  std::vector<double> x(n);
  std::string input = "time,value\n";
  for (std::size_t i = 0; i < n; ++i) {
    x[i] = std::sin(0.001 * static_cast<double>(i)) + 0.25 * std::cos(1.7 * static_cast<double>(i));
    char number[32];
    input += std::to_string(i) + ",";
    // to_chars writes the shortest digits that read back as the same double, so the text carries
    // exactly the values in x and the outputs can be compared to the last digit. Such a form takes
    // at most 24 characters, within the 32 here.
    input.append(number, std::to_chars(number, number + sizeof number, x[i]).ptr);
    input += i % 1000 == 999 ? "\r\n" : "\n";
  }
  struct Kind {
    talmo_edges edges;
    int nd;
    Feed feed;
    // The defaults serve the shorter rows of the table, which name just the edges, the derivative
    // and the feed; the FFT rows widen the window to 121.
    int np = 21;
    talmo_method method = TALMO_METHOD_AUTO;
    bool both = false;  // the time column filtered too, each with its own wrap
  };
  // The FFT's blocks lie where they lie in memory however the input comes.
  const Kind kinds[] = {{TALMO_EDGES_FIT, 0, Feed::Pipe},
                        {TALMO_EDGES_MIRROR, -1, Feed::File},
                        {TALMO_EDGES_WRAP, 1, Feed::File},
                        {TALMO_EDGES_WRAP, 0, Feed::Pipe},
                        {TALMO_EDGES_FIT, 1, Feed::Pipe, 121, TALMO_METHOD_FFT},
                        {TALMO_EDGES_MIRROR, -1, Feed::Pipe, 121, TALMO_METHOD_FFT},
                        {TALMO_EDGES_WRAP, 0, Feed::Pipe, 21, TALMO_METHOD_AUTO, true},
                        {TALMO_EDGES_FIT, 1, Feed::File, 121, TALMO_METHOD_FFT, true}};
  // The time column as numbers, equal to what its text reads as, for the rows that filter it too.
  std::vector<double> t(n);
  for (std::size_t i = 0; i < n; ++i) t[i] = static_cast<double>(i);
  const auto number = [](double v) {
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, v).ptr);
  };
  for (const Kind& k : kinds) {
    TextRequest o;
    // The text side takes the spacing as a fraction and Filter takes a double. 1/4 is exact in
    // binary, so both get the same design; a spacing such as 1/10 would differ.
    o.filter = {k.np, 3, k.nd, mpq_class(1, 4), {}, k.edges, 0, k.method};
    // Named in reverse on purpose: the time must still come out first on each line.
    if (k.both) o.columns = {2, 1};
    const Filter filter({k.np, 3, k.nd, 0.25, 0, k.edges, 0, k.method});
    std::vector<double> y(n);
    std::vector<double> yt(n);
    filter.apply(x.data(), n, 1, y.data(), 1);
    filter.apply(t.data(), n, 1, yt.data(), 1);
    std::string expected = "time,value\n";
    for (std::size_t i = 0; i < n; ++i) {
      // An unfiltered time column must come back as its input text, hence to_string; a filtered
      // one is formatted like any other output.
      expected += (k.both ? number(yt[i]) : std::to_string(i)) + "," + number(y[i]);
      expected += i % 1000 == 999 ? "\r\n" : "\n";
    }
    const Ran ran = run_on(o, input, k.feed);
    EXPECT_EQ(ran.status, OK) << k.edges << " " << k.nd << " " << k.both;
    EXPECT_EQ(ran.err, "");
    // Compared inside EXPECT_TRUE so that a mismatch reports the two sizes rather than printing
    // megabytes of text.
    EXPECT_TRUE(ran.out == expected) << k.edges << " " << k.nd << " " << k.both << ": "
                                     << ran.out.size() << " bytes, not " << expected.size();
  }
}

}  // namespace
}  // namespace talmo::filter
