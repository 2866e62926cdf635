// Named shared memory over shm_open and mmap.
#include "os/shm.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "os/calls.h"
#include "retry.h"

namespace os {

// Creates, opens, maps and lists named shared memory. A creator sizes a new object and fails if
// the name exists; an opener accepts only an object of its own effective user and of exactly the
// given size. Either descriptor can then go to shm_map. Descriptor, mapping and name are released
// separately, by fd_close, shm_unmap and shm_remove.
int shm_create(const char* name, size_t size) {
  int fd = retry([&] { return sys::shm_open(name, O_CREAT | O_EXCL | O_RDWR, 0600); });
  if (fd < 0) return -1;
  // The mode is set explicitly: the umask could only narrow it, never widen it.
  if (retry([&] { return sys::ftruncate(fd, static_cast<off_t>(size)); }) != 0) {
    const int err = errno;
    ::close(fd);
    ::shm_unlink(name);
    errno = err;
    return -1;
  }
  return fd;
}

int shm_open_existing(const char* name, size_t size) {
  int fd = retry([&] { return sys::shm_open(name, O_RDWR, 0); });
  if (fd < 0) return -1;
  struct stat st {};
  int err = 0;
  // The checks read the open descriptor, so they describe the very object returned, whatever
  // happens to the name meanwhile.
  if (retry([&] { return sys::fstat(fd, &st); }) != 0) err = errno;
  else if (st.st_uid != ::geteuid()) err = EPERM;
  else if (static_cast<size_t>(st.st_size) != size) err = EINVAL;
  if (err != 0) {
    ::close(fd);
    errno = err;
    return -1;
  }
  return fd;
}

void* shm_map(int fd, size_t size) {
  for (;;) {
    void* p = sys::mmap(size, fd);
    // MAP_FAILED is not null, so it is turned into null for the caller.
    if (p != MAP_FAILED) return p;
    if (errno != EINTR) return nullptr;
  }
}

int shm_unmap(void* base, size_t size) { return retry([&] { return sys::munmap(base, size); }); }

// Not retried on EINTR: Linux has released the descriptor by then, and its number may already be
// in use again.
int fd_close(int fd) { return sys::close(fd); }

int shm_remove(const char* name) { return retry([&] { return sys::shm_unlink(name); }); }

std::vector<std::string> shm_names(const std::string& prefix, bool semaphores) {
  // Both kinds live as files of the shared-memory file system, a semaphore as "sem.NAME".
  const std::string head = (semaphores ? "sem." : "") + prefix;
  std::vector<std::string> names;
  DIR* d = ::opendir("/dev/shm");
  if (!d) return names;
  const int dir = ::dirfd(d);
  while (const dirent* e = ::readdir(d)) {
    const std::string n = e->d_name;
    // With prefix "app", the semaphore file "sem.app1" and the memory file "app1" are each listed,
    // in their own mode, as "/app1".
    if (n.compare(0, head.size(), head) != 0 || (!semaphores && n.rfind("sem.", 0) == 0)) continue;
    struct stat st {};
    if (::fstatat(dir, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
      continue;
    names.push_back("/" + n.substr(semaphores ? 4 : 0));
  }
  ::closedir(d);
  return names;
}

}  // namespace os
