// Failed opens, reads and writes as users see them, files that are no regular files, modes of
// rewritten files, the sweep of a workspace.
#include "trust.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>

#include "mobase/mes.h"
#include "mobase/temps.h"
#include "store.h"

namespace mofeat_impl {

namespace {

// ".<stem>.tmp<random>.<pid>.<host>" gives "<stem>".
std::string temp_stem(const std::string& name) {
  // Works from the right: ".tic.tmpab12.77.box" has its last three dots before "box", "77" and
  // "tmpab12", the third at index 4, which leaves "tic". A name without that shape comes back
  // unchanged.
  if (name.size() < 2 || name[0] != '.') return name;
  size_t host = name.rfind('.');
  // The tests for 0 keep host - 1 and pid - 1 from wrapping round to npos, which would search the
  // whole name again.
  size_t pid = host == std::string::npos || host == 0 ? std::string::npos : name.rfind('.', host - 1);
  size_t token = pid == std::string::npos || pid == 0 ? std::string::npos : name.rfind('.', pid - 1);
  if (token == std::string::npos || token < 2 || name.compare(token + 1, 3, "tmp") != 0) return name;
  return name.substr(1, token - 1);
}

}  // namespace

std::string user_path(const std::string& path) {
  std::string p = path;
  for (Pending* q : live_pendings()) {
    // The "/" test keeps a hidden directory ".x1" from matching a path in ".x12".
    if (p.size() > q->temp.size() && p.compare(0, q->temp.size(), q->temp) == 0 && p[q->temp.size()] == '/') {
      p = q->final + p.substr(q->temp.size());
      break;
    }
  }
  return join(dir_of(p), temp_stem(base_of(p)));
}

std::string cause_text(const std::string& path, int err) {
  return user_path(path) + ": " + std::strerror(err);
}

void note_write_failure(const std::string& path, int err) {
  if (process_ending()) return;
  std::string text = "Cannot write " + cause_text(path, err);
  mescauseC(text.c_str());
}

int open_regular(const std::string& path) {
  // Cleared first, so a successful open leaves no earlier failure behind.
  last_open_problem() = OpenProblem{};
  const int fd = base::open_regular(path.c_str());
  if (fd < 0) {
    // A directory is reported as EINVAL, like a FIFO or a device. errno is set again last because
    // open_sized decides from it.
    const int e = errno == EISDIR ? EINVAL : errno;
    last_open_problem().not_regular = errno == EISDIR || errno == EINVAL;
    last_open_problem().err = errno = e;
  }
  return fd;
}

int32_t open_sized(const std::string& path, int& fd, uint64_t& size) {
  fd = open_regular(path);
  // ENOTDIR means that a leading part of the path is no directory, so the file cannot exist
  // either.
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? kMissing : kCorrupt;
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    // Kept before the close, which may change errno.
    last_open_problem().err = errno;
    ::close(fd);
    fd = -1;
    return kCorrupt;
  }
  size = static_cast<uint64_t>(st.st_size);
  return kOk;
}

void keep_mode(const std::string& fresh, const std::string& old) {
  struct stat st;
  if (::stat(old.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  // The group goes first, since chown may clear the set-user-ID and set-group-ID bits that chmod
  // then restores. An owner of -1 leaves the owner alone.
  [[maybe_unused]] int r = ::chown(fresh.c_str(), static_cast<uid_t>(-1), st.st_gid);
  ::chmod(fresh.c_str(), st.st_mode & 07777);
}

OpenProblem& last_open_problem() {
  static thread_local OpenProblem p;
  return p;
}

std::string unreadable_text() {
  const OpenProblem& p = last_open_problem();
  if (p.not_regular) return "Not a regular file";
  // EIO stands in when no error number was recorded, so the text never reports success as the
  // cause.
  return std::string("Cannot read file (") + std::strerror(p.err ? p.err : EIO) + ")";
}

void sweep_workspace(const std::string& dir) {
  if (process_ending()) return;
  const std::string d = dir.empty() ? "." : dir;
  // Never deleted, so it stays usable while static objects are destroyed at exit. Directories are
  // compared as spelled: "a" and "a/" are swept separately.
  static std::set<std::string>* swept = new std::set<std::string>;
  if (!swept->insert(d).second) return;
  BASE_SweepStale(d);
  const std::string q = join(d, "qiro");
  if (is_dir(q)) BASE_SweepStale(q);
}

}  // namespace mofeat_impl
