// The Kelvarn lock manager: open-file-description locks on lock files.
#include "kllib/lkm.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <string>
#include <vector>

#include "base/text.h"
#include "kllib/kldef.h"

namespace {

using base::lower;
using base::upper;

struct LockChannel {
  int fd = -1;  // the lock file, holding the lock; -1 for a free channel
  std::string database, place, name;
};

// Lock channels by number (index 0 unused).
struct LkmBlock {
  std::vector<LockChannel> channels = std::vector<LockChannel>(1);
};
LkmBlock lkmcmn;

// The lock file's name in the lock directory; empty for a name that is not safe.
std::string lock_file_name(int32_t kind, const std::string& name) {
  if (kind == kLkmLayer) {
    const std::string n = lower(name);
    return !n.empty() && kl_safe_part(n) ? n : std::string();
  }
  const size_t bang = name.find('!');
  if (bang == std::string::npos || bang == 0 || bang + 1 == name.size()) return {};
  const std::string n = upper(name.substr(0, bang)) + "!" + lower(name.substr(bang + 1));
  return kl_safe_part(n) ? n : std::string();
}

// Opens (creating) the lock file in the place's lock directory, never through a link: the
// descriptor, or -1.
int open_lock_file(const std::string& place, const std::string& file, int32_t access) {
  const std::string dir = place + "/.locks";
  if (::mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) return -1;
  const int d = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (d < 0) return -1;
  int fd = ::openat(d, file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0666);
  // A shared lock needs only reading: a lock file this user cannot write still serves it.
  if (fd < 0 && errno == EACCES && access == 1) fd = ::openat(d, file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  ::close(d);
  struct stat st;
  if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
    ::close(fd);
    fd = -1;
  }
  return fd;
}

}  // namespace

int32_t lkm_connect(const char* database) {
  if (!database || !*database) return -1;
  return kl_get_dbdef(lower(database).c_str()) ? 0 : -1;
}

void lkm_disconnect(const char*) {}

int32_t lkm_lock(const char* database, int32_t kind, const char* place, const char* name, int32_t access) {
  if (!database || !place || !*place || !name || (kind != kLkmLayer && kind != kLkmTable) ||
      (access != 1 && access != 2))
    return -1;
  const std::string file = lock_file_name(kind, name);
  if (file.empty()) return -1;
  const int fd = open_lock_file(place, file, access);
  if (fd < 0) return -1;
  struct flock fl {};
  fl.l_type = access == 2 ? F_WRLCK : F_RDLCK;
  fl.l_whence = SEEK_SET;
  if (::fcntl(fd, F_OFD_SETLK, &fl) != 0) {
    const bool held = errno == EAGAIN || errno == EACCES;
    ::close(fd);
    return held ? -2 : -1;
  }
  auto& ch = lkmcmn.channels;
  size_t n = 1;
  while (n < ch.size() && ch[n].fd >= 0) ++n;
  if (n == ch.size()) ch.emplace_back();
  ch[n] = LockChannel{fd, database, place, name};
  return static_cast<int32_t>(n);
}

int32_t lkm_lock_query(int32_t channel, std::string& database, std::string& place, std::string& name) {
  auto& ch = lkmcmn.channels;
  if (channel < 1 || static_cast<size_t>(channel) >= ch.size() || ch[static_cast<size_t>(channel)].fd < 0) return -1;
  const LockChannel& c = ch[static_cast<size_t>(channel)];
  database = c.database;
  place = c.place;
  name = c.name;
  return 0;
}

void lkm_release(int32_t channel) {
  auto& ch = lkmcmn.channels;
  if (channel < 1 || static_cast<size_t>(channel) >= ch.size()) return;
  LockChannel& c = ch[static_cast<size_t>(channel)];
  if (c.fd >= 0) ::close(c.fd);
  c = LockChannel{};
}

int32_t lkm_library_path(const char* library, std::string& path) {
  const int32_t st = kl_library_path(library, path);
  if (st != 0) return st;
  struct stat s;
  if (::stat(path.c_str(), &s) != 0 || !S_ISDIR(s.st_mode)) {
    path.clear();
    return -3;
  }
  return 0;
}

int32_t lkm_layer_name(const char* layer, std::string& name) {
  name = lower(layer ? layer : "");
  if (!name.empty() && name[0] == '.') name.erase(0, 1);
  return name.empty() ? -1 : 0;
}
