// The watch file: records appended one line each, the last one removable.
#include "mobase/watch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "mobase/fault.h"

namespace {

struct WatchBlock {
  int fd = -1;
  off_t last = -1;   // offset of the last record written, -1 when there is none to remove
  std::string name;  // the open file's name, made absolute when it was opened
};
WatchBlock& watch() {
  static WatchBlock w;
  return w;
}

void close_watch() {
  WatchBlock& w = watch();
  if (w.fd >= 0) ::close(w.fd);
  // The offset in last belongs to the closed file; kept, it would let ECHBAK cut the next file at
  // that place.
  w.fd = -1;
  w.last = -1;
  w.name.clear();
}

bool write_all(int fd, const char* p, size_t n) {
  while (n > 0) {
    // A write may take just part of the bytes; the loop goes on with the rest.
    ssize_t got = fault_write(fd, p, n);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += got;
    n -= static_cast<size_t>(got);
  }
  return true;
}

}  // namespace

void MESWAT(const int32_t& code, Fstr name, int32_t& status) {
  // Whatever the code, the current watch file is closed first, so a refused name or failed open
  // leaves none open. Code 1 only closes, 2 starts an empty file, 3 adds to an existing one.
  close_watch();
  status = 0;
  if (code == 1) return;
  status = -1;
  std::string n(name.trim());
  if (n.empty() || (code != 2 && code != 3)) return;
  int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (code == 2 ? O_TRUNC : O_APPEND);
  int fd = ::open(n.c_str(), flags, 0644);
  if (fd < 0) return;
  struct stat st {};
  // The check is made on the open descriptor, so it concerns the very file that will be written.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return;
  }
  watch().fd = fd;
  watch().name = n;
  // The absolute name still fits after a change of directory; if getcwd fails, the relative one
  // stays.
  if (n[0] != '/') {
    char here[4096];
    if (::getcwd(here, sizeof here)) watch().name = std::string(here) + "/" + n;
  }
  status = 0;
}

int32_t MESWON() { return watch().fd >= 0 ? 1 : 0; }

void VALMESCHR(const int32_t& item, Fstr text) {
  const std::string& n = watch().name;
  if (item != 1 || static_cast<int32_t>(n.size()) > text.len())
    text.clear();
  else
    text.set(n);
}

void ECHLIN(Fstr text, const int32_t& n) {
  WatchBlock& w = watch();
  if (w.fd < 0) return;
  std::string record(text.data(), static_cast<size_t>(std::clamp(n, 0, text.len())));
  record.push_back('\n');
  // The end is noted before the write, as ECHBAK cuts the file back to it. A failed write leaves
  // nothing to remove.
  off_t at = ::lseek(w.fd, 0, SEEK_END);
  w.last = write_all(w.fd, record.data(), record.size()) ? at : -1;
}

void ECHBAK() {
  WatchBlock& w = watch();
  if (w.fd < 0 || w.last < 0) return;
  if (::ftruncate(w.fd, w.last) == 0) ::lseek(w.fd, 0, SEEK_END);
  // One record can be taken back; a second call does nothing until ECHLIN writes again.
  w.last = -1;
}
