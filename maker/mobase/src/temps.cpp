// Temporaries that record their owner, the sweep that removes those of ended processes, output
// locks, free space.
#include "mobase/temps.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include "internal.h"
#include "units.h"
#include "mobase/exit.h"
#include "mobase/intr.h"
#include "mobase/mes.h"

namespace {

constexpr size_t kRandom = 6;

std::string random_part() {
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char r[kRandom];
  size_t got = 0;
  while (got < kRandom) {
    ssize_t k = ::getrandom(r + got, kRandom - got, 0);
    if (k <= 0) {
      if (k < 0 && errno == EINTR) continue;
      break;
    }
    got += static_cast<size_t>(k);
  }
  std::string s;
  for (size_t i = 0; i < kRandom; ++i) s.push_back(kChars[r[i] % 36]);
  return s;
}

// Six hexadecimal digits of the host's name: temporaries on a file system that several hosts
// share are judged only by the host that made them.
const std::string& host_tag() {
  static const std::string tag = [] {
    char name[256] = {};
    ::gethostname(name, sizeof name - 1);
    uint32_t h = 2166136261u;
    for (const char* p = name; *p; ++p) h = (h ^ static_cast<unsigned char>(*p)) * 16777619u;
    char text[8];
    std::snprintf(text, sizeof text, "%06x", h & 0xffffff);
    return std::string(text);
  }();
  return tag;
}

std::string owner_suffix() { return "." + std::to_string(::getpid()) + "." + host_tag(); }

std::string joined(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

// The parts of a temporary's name.
struct TempParts {
  std::string stem, kind;
  pid_t pid = 0;
  std::string host;
};

bool all_of(const std::string& s, const char* set) { return !s.empty() && s.find_first_not_of(set) == std::string::npos; }

// The prefixes of scratch names: the commands' scratch files and the shell's private
// directories.
const char* const kScratchPrefixes[] = {"morvane-", "zemexec-"};

bool scratch_name(const std::string& name) {
  for (const char* p : kScratchPrefixes)
    if (name.rfind(p, 0) == 0) return true;
  return false;
}

// ".<stem>.<kind><random>.<pid>.<host>" (or "<prefix><random>.<pid>.<host>" with scratch).
bool parse(const std::string& name, bool scratch, TempParts& p) {
  size_t h = name.rfind('.');
  if (h == std::string::npos || h == 0) return false;
  size_t d = name.rfind('.', h - 1);
  if (d == std::string::npos || d == 0) return false;
  p.host = name.substr(h + 1);
  std::string pid = name.substr(d + 1, h - d - 1);
  if (p.host.size() != 6 || !all_of(p.host, "0123456789abcdef") || pid.size() > 9 || !all_of(pid, "0123456789"))
    return false;
  p.pid = static_cast<pid_t>(std::stol(pid));
  std::string head = name.substr(0, d);
  if (scratch) {
    if (!scratch_name(head)) return false;
    p.kind = "scratch";
    return all_of(head.substr(head.find('-') + 1), "abcdefghijklmnopqrstuvwxyz0123456789");
  }
  size_t k = head.rfind('.');
  if (head[0] != '.' || k == std::string::npos || k < 2) return false;
  std::string token = head.substr(k + 1);
  if (token.size() != 3 + kRandom) return false;
  p.kind = token.substr(0, 3);
  if ((p.kind != "tmp" && p.kind != "old") || !all_of(token.substr(3), "abcdefghijklmnopqrstuvwxyz0123456789"))
    return false;
  p.stem = head.substr(1, k - 1);
  return true;
}

// Seconds since the epoch at which process `pid` started; < 0 when unknown.
double started(pid_t pid) {
  static double boot = [] {
    std::ifstream in("/proc/stat");
    std::string key;
    double v = -1;
    while (in >> key) {
      if (key == "btime") {
        in >> v;
        break;
      }
      std::getline(in, key);
    }
    return v;
  }();
  if (boot < 0) return -1;
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t close = all.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream rest(all.substr(close + 1));
  std::string field;
  // Fields from the state (the third) on; the start time is the twenty-second.
  for (int i = 3; i <= 22 && rest >> field; ++i)
    if (i == 22) return boot + std::stod(field) / static_cast<double>(::sysconf(_SC_CLK_TCK));
  return -1;
}

// The process that made a temporary of this host has ended: no process has its number, or the
// one that has it started after the temporary last changed (the number was used again).
bool owner_ended(pid_t pid, const struct stat& st) {
  if (pid <= 0 || pid == ::getpid()) return false;
  if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
  double start = started(pid);
  double changed = static_cast<double>(st.st_ctim.tv_sec) + st.st_ctim.tv_nsec * 1e-9;
  return start >= 0 && start > changed + 2.0;
}

bool remove_all(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
  struct stat st;
  return ::lstat(path.c_str(), &st) != 0;
}

// ---- Output locks ------------------------------------------------------------------------

struct HeldLock {
  std::string key;   // the lock file's path, its directory resolved
  int fd = -1;
  int count = 0;
  pid_t owner = 0;   // a forked child leaves its parent's locks alone
};

// Lock block: the output locks this process holds.
struct LockBlock {
  std::vector<HeldLock> held;
  bool hooked = false;
};
LockBlock& locks() {
  static LockBlock* b = new LockBlock;  // never destroyed: the end hook runs after destructors
  return *b;
}

std::string dir_part(const std::string& path) {
  size_t k = path.rfind('/');
  if (k == std::string::npos) return ".";
  return k == 0 ? "/" : path.substr(0, k);
}

std::string base_part(const std::string& path) {
  size_t k = path.rfind('/');
  return k == std::string::npos ? path : path.substr(k + 1);
}

// The lock file of an output, its directory resolved, so that one output named two ways is
// one lock. Empty when the directory does not exist.
std::string lock_key(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  char* real = ::realpath(dir_part(p).c_str(), nullptr);
  if (!real) return {};
  std::string key = joined(real, "." + base_part(p) + ".lock");
  std::free(real);
  return key;
}

void release_all() {
  for (HeldLock& h : locks().held) {
    if (h.owner != ::getpid()) continue;
    ::unlink(h.key.c_str());
    ::close(h.fd);
  }
  locks().held.clear();
}

// An exclusive lock on the whole file, without waiting: true when taken. Unless `strict`, a
// file system that has no such locks (errno EINVAL, ENOLCK, ENOSYS, EOPNOTSUPP) counts as
// taken: outputs are still written there, unguarded, rather than refused.
bool try_lock(int fd, bool strict = false) {
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  if (::fcntl(fd, F_OFD_SETLK, &fl) == 0) return true;
  const int e = errno;
  if (!strict && (e == EINVAL || e == ENOLCK || e == ENOSYS || e == EOPNOTSUPP)) return true;
  errno = e;
  return false;
}

bool same_file(int fd, const std::string& path) {
  struct stat a, b;
  return ::fstat(fd, &a) == 0 && ::stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string program_name() {
  std::string who = mobase_impl::messages().who;
  if (!who.empty()) return who;
  std::ifstream in("/proc/self/comm");
  std::string comm;
  std::getline(in, comm);
  for (char& c : comm)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return comm;
}

// Takes the lock file's lock if nobody holds it; the file may be removed in the meantime, so
// the lock counts only when the name still leads to the file locked. 1 taken (fd open), 0 held
// by another process (`holder` read from it), -1 not possible.
int take(const std::string& key, int& fd, std::string& holder) {
  for (int tries = 0; tries < 16; ++tries) {
    fd = ::open(key.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      errno = EINVAL;
      return -1;
    }
    if (!try_lock(fd)) {
      const int e = errno;
      if (e == EAGAIN || e == EACCES) {
        char text[128] = {};
        ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
        holder = n > 0 ? std::string(text, static_cast<size_t>(n)) : std::string();
        ::close(fd);
        return 0;
      }
      ::close(fd);
      errno = e;
      return -1;
    }
    if (same_file(fd, key)) return 1;
    ::close(fd);
  }
  errno = EAGAIN;
  return -1;
}

}  // namespace

std::string BASE_TempName(const std::string& dir, const std::string& stem, const char* kind) {
  return joined(dir.empty() ? "." : dir, "." + stem + "." + std::string(kind ? kind : "tmp") + random_part() + owner_suffix());
}

std::string BASE_ScratchName(const std::string& dir, const char* prefix) {
  return joined(dir, std::string(prefix) + "-" + random_part() + random_part() + owner_suffix());
}

void BASE_SweepStale(const std::string& dir_in) {
  if (mobase_impl::exit_begun()) return;
  const std::string dir = dir_in.empty() ? "." : dir_in;
  char* real = ::realpath(dir.c_str(), nullptr);
  if (!real) return;
  std::string key = real;
  std::free(real);
  static std::set<std::string>* swept = new std::set<std::string>;
  if (!swept->insert(key).second) return;

  std::error_code ec;
  std::vector<std::string> names;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    names.push_back(it->path().filename().string());
  // Names are read before anything is asked of the file system, so that a directory full of
  // other files (a shared /tmp) costs no look-up for each of them.
  for (const std::string& name : names) {
    const std::string path = joined(dir, name);
    const bool lock = name.size() > 6 && name[0] == '.' && name.compare(name.size() - 5, 5, ".lock") == 0;
    TempParts p;
    // Scratch names (files, and the shell's private directories) are known wherever they are.
    const bool ours = parse(name, scratch_name(name), p) && p.host == host_tag();
    if (!lock && !ours) continue;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) continue;
    // A lock file nobody holds: the output is written by no one.
    if (lock && S_ISREG(st.st_mode)) {
      if (BASE_OutputClaimed(joined(dir, name.substr(1, name.size() - 6)))) continue;
      int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0) continue;
      if (try_lock(fd, true) && same_file(fd, path)) ::unlink(path.c_str());
      ::close(fd);
      continue;
    }
    if (!ours || !owner_ended(p.pid, st)) continue;
    const std::string place = joined(dir, p.stem);
    struct stat there;
    if (p.kind == "old" && S_ISDIR(st.st_mode) && ::lstat(place.c_str(), &there) != 0 &&
        ::rename(path.c_str(), place.c_str()) == 0) {
      MESCHR(Fstr(place), static_cast<int32_t>(place.size()), 0);
      MESCHR(Fstr(path), static_cast<int32_t>(path.size()), 0);
      MESINT(static_cast<int32_t>(p.pid));
      INFORM("Restored %1% from %2%, left by process %3% that has ended.", -1);
      continue;
    }
    if (!remove_all(path)) continue;
    MESCHR(Fstr(path), static_cast<int32_t>(path.size()), 0);
    MESINT(static_cast<int32_t>(p.pid));
    INFORM("Removed %1%, left by process %2% that has ended.", -1);
  }
}

int32_t BASE_ClaimOutput(const std::string& path, const std::string& shown) {
  const std::string key = lock_key(path);
  if (key.empty()) {
    std::string cause = dir_part(path) + ": " + std::strerror(errno);
    mescauseC(cause.c_str());
    return -1;
  }
  LockBlock& b = locks();
  std::erase_if(b.held, [](const HeldLock& h) { return h.owner != ::getpid(); });
  for (HeldLock& h : b.held)
    if (h.key == key) {
      ++h.count;
      return 0;
    }
  int fd = -1;
  std::string holder;
  int r = take(key, fd, holder);
  if (r < 0) {
    std::string cause = "Cannot lock the output " + shown + " (" + key + "): " + std::strerror(errno);
    mescauseC(cause.c_str());
    return -1;
  }
  if (r == 0) {
    mescauseC("");  // the message says it all
    std::istringstream in(holder);
    long pid = 0;
    std::string program;
    in >> pid >> program;
    MESCHR(Fstr(shown), static_cast<int32_t>(shown.size()), 0);
    if (pid > 0) {
      MESINT(static_cast<int32_t>(pid));
      std::string tmpl = program.empty() ? "Output %1% is being written by process %2%."
                                         : "Output %1% is being written by process %2% (" + program + ").";
      errorC(tmpl.c_str(), -1);
    } else {
      errorC("Output %1% is being written by another process.", -1);
    }
    return -1;  // only when the error returns (no exit routine)
  }
  std::string me = std::to_string(::getpid()) + " " + program_name() + "\n";
  if (::ftruncate(fd, 0) == 0) {
    [[maybe_unused]] ssize_t w = ::pwrite(fd, me.data(), me.size(), 0);
  }
  if (!b.hooked) {
    b.hooked = true;
    BASE_AtExit(release_all);
    std::atexit(release_all);
  }
  b.held.push_back({key, fd, 1, ::getpid()});
  BASE_TempAdd(key);
  return 0;
}

void BASE_ReleaseOutput(const std::string& path) {
  const std::string key = lock_key(path);
  auto& held = locks().held;
  for (auto it = held.begin(); it != held.end(); ++it) {
    if (it->key != key || it->owner != ::getpid()) continue;
    if (--it->count > 0) return;
    // Removed while still held: a process that opened the file meanwhile sees that its name
    // leads elsewhere and opens it again.
    ::unlink(it->key.c_str());
    ::close(it->fd);
    BASE_TempDrop(it->key);
    held.erase(it);
    return;
  }
}

bool BASE_OutputClaimed(const std::string& path) {
  const std::string key = lock_key(path);
  for (const HeldLock& h : locks().held)
    if (h.key == key && h.owner == ::getpid()) return true;
  return false;
}

int64_t BASE_FreeBytes(const std::string& dir) {
  struct statvfs s;
  if (::statvfs(dir.empty() ? "." : dir.c_str(), &s) != 0) return -1;
  return static_cast<int64_t>(s.f_bavail) * static_cast<int64_t>(s.f_frsize);
}

std::string BASE_SizeText(double bytes) {
  static const char* const kUnits[] = {"bytes", "KB", "MB", "GB", "TB", "PB", "EB"};
  int u = 0;
  while (bytes >= 1024.0 && u < 6) {
    bytes /= 1024.0;
    ++u;
  }
  char text[64];
  if (u == 0)
    std::snprintf(text, sizeof text, "%.0f bytes", bytes);
  else
    std::snprintf(text, sizeof text, "%.1f %s", bytes, kUnits[u]);
  return text;
}

std::string BASE_CountText(uint64_t n) {
  std::string digits = std::to_string(n), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return out;
}
