#include "spool.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "io/fd.h"

namespace talmo::filter {
namespace {

// Whether fd reads a file that can be read again from here, and from where.
bool rereadable(int fd, off_t& offset) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  offset = ::lseek(fd, 0, SEEK_CUR);
  return offset >= 0;
}

// Where temporary files go: TMPDIR, or /tmp when it is unset or empty.
const char* temporary_folder() {
  const char* folder = std::getenv("TMPDIR");
  return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

// A file of the temporary folder that has no name, above the standard
// descriptors; -1 with errno.
int nameless_file() {
  const char* folder = temporary_folder();
  int fd = ::open(folder, O_TMPFILE | O_RDWR | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR)) {  // a file system without O_TMPFILE
    std::string name = std::string(folder) + "/talmo-XXXXXX";
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) ::unlink(name.c_str());
  }
  return io::keep_above_standard(fd);
}

}  // namespace

Spool::Spool(int in_fd) : in_fd_(in_fd), rereadable_(rereadable(in_fd, start_)) {}

Spool::~Spool() {
  if (copy_ >= 0) ::close(copy_);
}

bool Spool::open() {
  if (rereadable_) return true;
  copy_ = nameless_file();
  return copy_ >= 0;
}

int Spool::again() {
  const int fd = rereadable_ ? in_fd_ : copy_;
  const off_t start = rereadable_ ? start_ : 0;
  return ::lseek(fd, start, SEEK_SET) < 0 ? -1 : fd;
}

}  // namespace talmo::filter
