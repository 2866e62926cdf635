/*
 * Splits and joins names as plain text, asks the system what a name is, and opens regular files.
 * The three tests of a name share stat_of, which turns an empty name or a failed look-up into
 * false. absolute takes only the working directory from the system and does not check that the
 * path exists. open_regular judges the descriptor it holds, not the name, so a rename in between
 * cannot change the answer.
 */
#include "base/path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace base {

std::string join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

std::string dir_of(const std::string& path) {
  const size_t k = path.rfind('/');
  if (k == std::string::npos) return {};
  return k == 0 ? "/" : path.substr(0, k);
}

std::string base_of(const std::string& path) {
  const size_t k = path.rfind('/');
  return k == std::string::npos ? path : path.substr(k + 1);
}

std::string absolute(const std::string& path) {
  std::string full;
  if (path.empty() || path[0] != '/') {
    std::vector<char> buf(4096);
    while (!::getcwd(buf.data(), buf.size())) {
      // Only ERANGE means the buffer was too small; it doubles from 4096 bytes, and the try at 2
      // MiB is the last.
      if (errno != ERANGE || buf.size() > (1u << 20)) return {};
      buf.resize(buf.size() * 2);
    }
    full = buf.data();
    full.push_back('/');
  }
  full += path;
  std::vector<std::string> parts;
  size_t i = 0;
  while (i <= full.size()) {
    size_t j = full.find('/', i);
    if (j == std::string::npos) j = full.size();
    std::string part = full.substr(i, j - i);
    // "/a/./b/../c" collects a and b, drops b, then adds c, giving "/a/c".
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(std::move(part));
    }
    i = j + 1;
  }
  std::string out;
  for (const std::string& p : parts) out += "/" + p;
  return out.empty() ? "/" : out;
}

namespace {
bool stat_of(const std::string& path, Links links, struct stat& st) {
  if (path.empty()) return false;
  return (links == Links::follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) == 0;
}
}  // namespace

bool is_dir(const std::string& path, Links links) {
  struct stat st;
  return stat_of(path, links, st) && S_ISDIR(st.st_mode);
}

bool is_file(const std::string& path, Links links) {
  struct stat st;
  return stat_of(path, links, st) && S_ISREG(st.st_mode);
}

bool exists(const std::string& path, Links links) {
  struct stat st;
  return stat_of(path, links, st);
}

int open_regular(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  int e = 0;
  if (::fstat(fd, &st) != 0) {
    e = errno;
  } else if (!S_ISREG(st.st_mode)) {
    e = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  } else {
    const int flags = ::fcntl(fd, F_GETFL);
    // O_NONBLOCK was needed only for the open; the caller gets a blocking descriptor.
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) e = errno;
  }
  if (e == 0) return fd;
  ::close(fd);
  // Set after close, which may overwrite errno.
  errno = e;
  return -1;
}

}  // namespace base
