// Files for the tests: what a program reads, what it wrote, and whole writes.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include "io/fd.h"

namespace talmo::support {

using io::write_all;

// A file descriptor of a file in memory holding bytes, at its start.
inline int file_holding(const std::string& bytes) {
  const int fd = ::memfd_create("input", MFD_CLOEXEC);
  if (fd >= 0 && !write_all(fd, bytes)) {
    ::close(fd);
    return -1;
  }
  ::lseek(fd, 0, SEEK_SET);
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

// The whole of the file behind fd, from its start, wherever fd stands.
inline std::string file_contents(int fd) {
  std::string bytes;
  char chunk[65536];
  ssize_t n;
  while ((n = ::pread(fd, chunk, sizeof chunk, static_cast<off_t>(bytes.size()))) > 0) {
    bytes.append(chunk, static_cast<std::size_t>(n));
  }
  return bytes;
}

}  // namespace talmo::support
