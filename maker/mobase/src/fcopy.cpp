// Copying and renaming single files.
#include "mobase/fcopy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "mobase/dirs.h"
#include "mobase/fault.h"

namespace {

// Copies one regular file to a new name and renames single files, reporting 0 or -1 through
// status. ACOPY holds both descriptors in Fd, so its returns close whatever was opened, and it
// counts a copy as done only after copy_data and the sync have succeeded.
struct Fd {
  int fd;
  explicit Fd(int f) : fd(f) {}
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
};

bool copy_data(int in, int out) {
  char buf[65536];
  for (;;) {
    ssize_t k = ::read(in, buf, sizeof buf);
    if (k < 0 && errno == EINTR) continue;
    if (k < 0) return false;
    if (k == 0) return true;
    const char* p = buf;
    size_t left = static_cast<size_t>(k);
    while (left > 0) {
      ssize_t w = fault_write(out, p, left);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return false;
      p += w;
      left -= static_cast<size_t>(w);
    }
  }
}

}  // namespace

void ACOPY(Fstr from, Fstr to, int32_t& status) {
  status = -1;
  const std::string a(from.trim()), b(to.trim());
  if (a.empty() || b.empty()) return;
  Fd in(::open(a.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  struct stat st {};
  if (in.fd < 0 || ::fstat(in.fd, &st) != 0 || !S_ISREG(st.st_mode)) return;
  bool ok;
  {
    // O_EXCL makes an existing target fail here, before the unlink below, so only a file this call
    // created is removed.
    Fd out(::open(b.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, st.st_mode & 0777));
    if (out.fd < 0) return;
    ok = copy_data(in.fd, out.fd) && fault_fsync(out.fd) == 0;
  }
  if (!ok) {
    ::unlink(b.c_str());
    return;
  }
  status = 0;
}

void ARENAM(Fstr from, Fstr to, int32_t& status) {
  const std::string a(from.trim()), b(to.trim());
  struct stat st {};
  // lstat looks at a symbolic link itself, so a link to a directory can be renamed while a
  // directory cannot.
  if (a.empty() || b.empty() || ::lstat(a.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) {
    status = -1;
    return;
  }
  status = drenamC(a.c_str(), b.c_str()) == 0 ? 0 : -1;
}
