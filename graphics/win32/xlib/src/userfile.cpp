// Reading the files users name.
#include "xlib/userfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace xlib {

// Reads a whole regular file of at most `limit` bytes into a string, refusing anything else before
// the string is touched.
bool read_user_file(const std::string& path, size_t limit, std::string* text) {
  // O_NONBLOCK keeps the open from hanging on a pipe with no writer, before the file type can be
  // tested.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<size_t>(st.st_size) <= limit;
  if (ok) {
    text->resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    while (got < text->size()) {
      ssize_t n = ::read(fd, text->data() + got, text->size() - got);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    // Drops the unread tail if the file shrank after fstat.
    text->resize(got);
  }
  ::close(fd);
  return ok;
}

}  // namespace xlib
