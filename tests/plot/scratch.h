// A directory of its own for the files a test writes, removed with it.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace talmo::plot::testing {

class Scratch {
 public:
  Scratch() {
    // mkdtemp fills in the X's in place, so this must be a writable array.
    char pattern[] = "/tmp/talmo-plot-XXXXXX";
    if (::mkdtemp(pattern) != nullptr) dir_ = pattern;
    EXPECT_FALSE(dir_.empty()) << "no directory for the test's files";
  }
  ~Scratch() {
    if (!dir_.empty()) std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  // A copy would share the directory, and the first of the two destroyed would remove it under the
  // other.
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  static std::string read(const std::string& path) {
    // A file that cannot be opened reads as empty.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

 private:
  std::string dir_;
};

}  // namespace talmo::plot::testing
