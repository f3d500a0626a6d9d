// Files in memory for the tests: what a program reads, and reading to the end.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <string>

namespace talmo::support {

// A file descriptor of a file holding bytes, at its start.
inline int file_holding(const std::string& bytes) {
  const int fd = ::memfd_create("input", MFD_CLOEXEC);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return fd;
}

// Everything that can still be read from fd.
inline std::string read_all(int fd) {
  std::string bytes;
  char chunk[65536];
  ssize_t n;
  while ((n = ::read(fd, chunk, sizeof chunk)) > 0) bytes.append(chunk, static_cast<std::size_t>(n));
  return bytes;
}

}  // namespace talmo::support
