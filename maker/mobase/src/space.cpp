// Scratch names on the NUL-terminated side and the free space of a directory.
#include "mobase/space.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "units.h"

// Creates a scratch file and hands its name to the caller as a C string, or reports a directory's
// free kilobytes; both answer -1 on failure.
int32_t scrnamC(char* name, int32_t cap) {
  if (!name || cap < 1) return -1;
  name[0] = '\0';
  std::string n;
  const int fd = mobase_impl::create_scratch(n);
  if (fd < 0) return -1;
  ::close(fd);
  // The NUL counts too: a 20-character name needs cap 21. A name that does not fit is removed with
  // its file.
  if (n.size() + 1 > static_cast<size_t>(cap)) {
    mobase_impl::drop_scratch(n);
    return -1;
  }
  std::memcpy(name, n.c_str(), n.size() + 1);
  return 0;
}

int64_t kbavailable(const char* dir) {
  struct statvfs s {};
  if (!dir || !*dir) return -1;
  int rc;
  do rc = ::statvfs(dir, &s);
  while (rc != 0 && errno == EINTR);
  if (rc != 0) return -1;
  // The 128-bit product cannot overflow before the division.
  const unsigned __int128 bytes = static_cast<unsigned __int128>(s.f_bavail) * s.f_frsize;
  const unsigned __int128 kb = bytes / 1024;
  return kb > static_cast<unsigned __int128>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(kb);
}
