// Directories: create, enter, copy, rename and delete trees without following symbolic links,
// the sorted directory reader, full names of kind 0, and the clock.
#include "mobase/dirs.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <set>
#include <utility>

#include "mobase/fault.h"
#include "mobase/lun.h"
#include "wsnames_impl.h"

namespace {

using Visited = std::set<std::pair<dev_t, ino_t>>;

// Owns one descriptor and closes it on every way out of a scope. A failed open may be stored as
// -1, which callers test through fd. Copying is barred because two owners would close the same
// number twice.
struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
};

// The names in an open directory (the descriptor stays open), without "." and "..".
bool names_at(int dirfd, std::vector<std::string>& names) {
  // closedir closes the descriptor that its stream was built on, so the stream gets a duplicate.
  // The duplicate shares its read position with the original, which is why the stream is rewound
  // before reading.
  int dup = ::dup(dirfd);
  if (dup < 0) return false;
  DIR* d = ::fdopendir(dup);
  if (!d) {
    ::close(dup);
    return false;
  }
  ::rewinddir(d);
  // readdir returns null both at the end and on an error. Only errno tells them apart, so it is
  // cleared before each call.
  errno = 0;
  while (struct dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    errno = 0;
  }
  bool ok = errno == 0;
  ::closedir(d);
  // Byte order, so that copying, deleting and listing do not depend on the order the file system
  // happens to return.
  std::sort(names.begin(), names.end());
  return ok;
}

int32_t kind_of(mode_t m) {
  if (S_ISREG(m)) return kEntryFile;
  if (S_ISDIR(m)) return kEntryDir;
  if (S_ISLNK(m)) return kEntryLink;
  return kEntryOther;
}

// Continues after a short write and retries an interrupted one. A result of 0 counts as failure,
// as otherwise the loop might never end.
bool write_all(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t k = fault_write(fd, p, n);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return false;
    p += k;
    n -= static_cast<size_t>(k);
  }
  return true;
}

bool copy_file_at(int from_dir, int to_dir, const std::string& name, mode_t mode) {
  Fd in(::openat(from_dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (in.fd < 0) return false;
  // O_EXCL refuses a name that already exists in the target, so nothing is overwritten.
  Fd out(::openat(to_dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode & 07777));
  if (out.fd < 0) return false;
  char buf[65536];
  for (;;) {
    ssize_t k = ::read(in.fd, buf, sizeof buf);
    if (k < 0 && errno == EINTR) continue;
    if (k < 0) return false;
    if (k == 0) break;
    if (!write_all(out.fd, buf, static_cast<size_t>(k))) return false;
  }
  // The mode is set again because the process umask may have removed bits at creation: 0666 under
  // a umask of 022 starts out as 0644.
  return ::fchmod(out.fd, mode & 07777) == 0 && fault_fsync(out.fd) == 0;
}

// Copies depth first and stops at the first failure, leaving what was already made. ddcopyC
// removes that partial tree.
bool copy_tree_at(int from_dir, int to_dir, Visited& visited) {
  std::vector<std::string> names;
  if (!names_at(from_dir, names)) return false;
  for (const auto& n : names) {
    struct stat st;
    if (::fstatat(from_dir, n.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (S_ISDIR(st.st_mode)) {
      // A directory already in the set is skipped without an error. This is what keeps a target
      // lying inside the source from being copied into itself.
      if (!visited.insert({st.st_dev, st.st_ino}).second) continue;
      // The new directory starts as 0700 so that it can be filled even when the source is
      // read-only, such as 0555. Its real mode is set only after its contents are written.
      if (::mkdirat(to_dir, n.c_str(), 0700) != 0) return false;
      Fd sub_from(::openat(from_dir, n.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      Fd sub_to(::openat(to_dir, n.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (sub_from.fd < 0 || sub_to.fd < 0 || !copy_tree_at(sub_from.fd, sub_to.fd, visited)) return false;
      if (::fchmod(sub_to.fd, st.st_mode & 07777) != 0 || ::fsync(sub_to.fd) != 0) return false;
    } else if (S_ISREG(st.st_mode)) {
      if (!copy_file_at(from_dir, to_dir, n, st.st_mode)) return false;
    } else if (S_ISLNK(st.st_mode)) {
      // The link itself, never what it points at.
      std::vector<char> target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
      ssize_t k = ::readlinkat(from_dir, n.c_str(), target.data(), target.size());
      // The buffer is one byte larger than the reported link length. A result that fills it may
      // have been cut short, so it is refused; otherwise that last byte leaves room for the NUL.
      if (k < 0 || static_cast<size_t>(k) >= target.size()) return false;
      target[static_cast<size_t>(k)] = '\0';
      if (::symlinkat(target.data(), to_dir, n.c_str()) != 0) return false;
    }
    // Devices, pipes and sockets hold no data of a workspace: they are left out.
  }
  return true;
}

// Removes everything below an open directory; true when it is empty afterwards.
bool delete_below(int dirfd, Visited& visited) {
  std::vector<std::string> names;
  if (!names_at(dirfd, names)) return false;
  // A failure is remembered but does not stop the loop, so as much as possible is removed before
  // false is returned.
  bool ok = true;
  for (const auto& n : names) {
    struct stat st;
    if (::fstatat(dirfd, n.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      // An entry that vanished after the names were read is already gone, which is the wanted
      // result.
      ok = ok && errno == ENOENT;
      continue;
    }
    if (S_ISDIR(st.st_mode)) {
      // Unlike in the copy, meeting a directory twice is a failure here: it is left in place, so
      // the parent cannot become empty.
      if (!visited.insert({st.st_dev, st.st_ino}).second) {
        ok = false;
        continue;
      }
      Fd sub(::openat(dirfd, n.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (sub.fd < 0 || !delete_below(sub.fd, visited)) {
        ok = false;
        continue;
      }
      // A directory can be removed only when empty, hence after the recursive call.
      if (::unlinkat(dirfd, n.c_str(), AT_REMOVEDIR) != 0) ok = false;
    } else if (::unlinkat(dirfd, n.c_str(), 0) != 0) {
      ok = false;
    }
  }
  return ok;
}

// Environment references in a name: $NAME and ${NAME}; an unset variable stays as written.
std::string substituted(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    if (s[i] != '$') {
      out.push_back(s[i++]);
      continue;
    }
    size_t from = i + 1, to;
    bool braces = from < s.size() && s[from] == '{';
    if (braces) {
      to = s.find('}', from + 1);
      if (to == std::string::npos) {
        // Without a closing brace the dollar sign is ordinary text, and scanning goes on at the
        // next character.
        out.push_back(s[i++]);
        continue;
      }
    } else {
      to = from;
      while (to < s.size() && (std::isalnum(static_cast<unsigned char>(s[to])) || s[to] == '_')) ++to;
    }
    // For "${AB}/x" from is 1 and to is 4, so var is "AB" and scanning resumes at 5, the slash.
    // Inserted values are not themselves searched for references.
    std::string var = braces ? s.substr(from + 1, to - from - 1) : s.substr(from, to - from);
    // An empty name, as in "$/", is kept as written. A variable that is set but empty is replaced
    // by nothing.
    const char* v = var.empty() ? nullptr : std::getenv(var.c_str());
    size_t next = braces ? to + 1 : to;
    if (v)
      out += v;
    else
      out += s.substr(i, next - i);
    i = next;
  }
  return out;
}

// One open directory listing: the entries as they were when DOPEN read them, and the index of the
// one DENTRY returns next.
struct Reader {
  bool open = false;
  std::vector<DirEntry> entries;
  size_t next = 0;
};
constexpr int32_t kReaders = 16;

// Slot 0 is never handed out, so reader number 0 can mean that no reader is open.
struct ReaderBlock {
  Reader r[kReaders + 1];
};
ReaderBlock& readers() {
  static ReaderBlock b;
  return b;
}

// Turns a caller's number into its slot, or null when it is out of range or not open. The pointer
// refers to the shared table, so changes through it last.
Reader* reader_of(int32_t n) {
  if (n < 1 || n > kReaders || !readers().r[n].open) return nullptr;
  return &readers().r[n];
}

}  // namespace

namespace mobase_impl {

// Environment references are replaced before ANAME sees the name. An empty result is returned at
// once.
std::string full_path(const std::string& name) {
  std::string n = substituted(name);
  if (n.empty()) return {};
  char full[4096];
  ANAME(Fstr(n), Fstr(full, static_cast<int32_t>(sizeof full)), -17);
  return std::string(Fstr(full, static_cast<int32_t>(sizeof full)).trim());
}

}  // namespace mobase_impl

int32_t dcreatC(const char* dir) {
  if (!dir || !*dir) return -1;
  return ::mkdir(dir, 0777) == 0 ? 0 : -1;
}

void DCREAT(Fstr dir, int32_t& status) { status = dcreatC(dir.str().c_str()); }

// The working directory belongs to the whole process, so relative names used anywhere afterwards
// resolve from the new place.
void DSET(Fstr dir, int32_t& status) {
  std::string d = dir.str();
  status = !d.empty() && ::chdir(d.c_str()) == 0 ? 0 : -1;
}

int32_t ddcopyC(const char* from, const char* to) {
  if (!from || !to || !*from || !*to) return -1;
  struct stat st;
  // lstat does not follow a link, so a symbolic link to a directory is refused as the source.
  if (::lstat(from, &st) != 0 || !S_ISDIR(st.st_mode)) return -1;
  if (::mkdir(to, 0700) != 0) return -1;  // the target must be new: never a merge
  // Declared outside the block so that both descriptors are closed before a failed copy is
  // deleted.
  bool ok;
  {
    Fd src(::open(from, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    Fd dst(::open(to, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    // The new tree is never entered as part of the old one (a copy into the tree itself).
    struct stat made;
    // Copying a to a/b creates a/b before a is listed, so b turns up among the names. Its device
    // and inode are already in the set, and it is skipped.
    Visited visited{{st.st_dev, st.st_ino}};
    if (dst.fd >= 0 && ::fstat(dst.fd, &made) == 0) visited.insert({made.st_dev, made.st_ino});
    ok = src.fd >= 0 && dst.fd >= 0 && copy_tree_at(src.fd, dst.fd, visited) &&
         ::fchmod(dst.fd, st.st_mode & 07777) == 0;
    // Every file and directory of the copy is on the disk before the copy is reported made.
    if (ok) ok = ::fsync(dst.fd) == 0;
  }
  if (!ok) {
    // The target was created by this call, so deleting it cannot remove anything that was there
    // before.
    ddeletC(to);
    return -1;
  }
  return 0;
}

void DDCOPY(Fstr from, Fstr to, int32_t& status) { status = ddcopyC(from.str().c_str(), to.str().c_str()); }

int32_t drenamC(const char* from, const char* to) {
  if (!from || !to || !*from || !*to) {
    // The failures decided here set errno too, so a caller can read it as after a failed system
    // call.
    errno = EINVAL;
    return -1;
  }
  if (FaultInject(FaultKind::kRename)) {
    errno = EIO;
    return -1;
  }
  // RENAME_NOREPLACE makes an existing target an error in the same step as the rename, leaving no
  // gap between a check and the move.
  return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0 ? 0 : -1;
}

void DRENAM(Fstr from, Fstr to, int32_t& status) { status = drenamC(from.str().c_str(), to.str().c_str()); }

int32_t ddeletC(const char* dir) {
  if (!dir || !*dir) return -1;
  struct stat st;
  if (::lstat(dir, &st) != 0 || !S_ISDIR(st.st_mode)) return -1;
  bool ok;
  {
    Fd d(::open(dir, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    // The top directory is entered in the set first, so meeting it again further down is reported
    // as a failure and not followed.
    Visited visited{{st.st_dev, st.st_ino}};
    ok = d.fd >= 0 && delete_below(d.fd, visited);
  }
  return ok && ::rmdir(dir) == 0 ? 0 : -1;
}

void DDELET(Fstr dir, int32_t& status) { status = ddeletC(dir.str().c_str()); }

int32_t anameC(const char* name, char* out, int32_t cap, int32_t kind) {
  if (!out || cap < 1) return 0;
  out[0] = '\0';
  // One character of cap is kept for the terminating NUL. With a cap of 1 the field still gets one
  // character, so it is never empty.
  std::vector<char> field(static_cast<size_t>(cap > 1 ? cap - 1 : 1), ' ');
  Fstr f(field.data(), static_cast<int32_t>(field.size()));
  ANAME(Fstr(name ? name : ""), f, kind);
  return f772c(f, out, cap);
}

int32_t dentriesC(const char* dir, std::vector<DirEntry>& entries) {
  entries.clear();
  if (!dir || !*dir) return -1;
  // A link given as the directory itself is followed here, unlike in ddcopyC and ddeletC. Links
  // among the entries are still reported as links.
  Fd d(::open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  std::vector<std::string> names;
  if (d.fd < 0 || !names_at(d.fd, names)) return -1;
  for (auto& n : names) {
    struct stat st;
    // An entry that cannot be examined stays in the list as kEntryOther and does not fail the
    // listing.
    int32_t kind = ::fstatat(d.fd, n.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 ? kind_of(st.st_mode) : kEntryOther;
    entries.push_back({std::move(n), kind});
  }
  return 0;
}

// Takes the lowest free slot. Status -2 means that all slots are in use, -1 that the directory
// could not be read; reader is 0 in both cases.
void DOPEN(Fstr dir, int32_t& reader, int32_t& status) {
  reader = 0;
  int32_t free = 0;
  for (int32_t n = 1; n <= kReaders && !free; ++n)
    if (!readers().r[n].open) free = n;
  if (!free) {
    status = -2;
    return;
  }
  Reader& r = readers().r[free];
  // The whole directory is read now, so later changes to it do not show up in DENTRY.
  if (dentriesC(dir.str().c_str(), r.entries) != 0) {
    r = Reader{};
    status = -1;
    return;
  }
  r.open = true;
  r.next = 0;
  reader = free;
  status = 0;
}

// Status -1 marks the end of the list and -2 a reader that is not open; the name is blanked in
// both cases.
void DENTRY(const int32_t& reader, Fstr name, int32_t& kind, int32_t& status) {
  kind = kEntryOther;
  Reader* r = reader_of(reader);
  if (!r) {
    name.clear();
    status = -2;
    return;
  }
  if (r->next >= r->entries.size()) {
    name.clear();
    status = -1;
    return;
  }
  const DirEntry& e = r->entries[r->next++];
  name.set(e.name);
  kind = e.kind;
  status = 0;
}

void DENTSC(const int32_t& reader, Fstr name, int32_t& kind, int32_t& status) { DENTRY(reader, name, kind, status); }

void DCLOSE(const int32_t& reader) {
  // Assigning an empty Reader drops the entries and frees the slot for DOPEN. A number that is not
  // open is ignored.
  if (Reader* r = reader_of(reader)) *r = Reader{};
}

void GETIME(int32_t& date, int32_t& time) {
  std::time_t now = std::time(nullptr);
  struct tm t {};
  ::localtime_r(&now, &t);
  // 5 March 2024 at 14:07 gives date 20240305 and time 1407.
  date = (t.tm_year + 1900) * 10000 + (t.tm_mon + 1) * 100 + t.tm_mday;
  time = t.tm_hour * 100 + t.tm_min;
}
