// Paths, file-name conventions, file reading and atomic writing, and the coverage name
// service (CFNAME, CTYPE).
#include <fcntl.h>
#include <ftw.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "mobase/fault.h"
#include "mobase/lun.h"
#include "mobase/mes.h"
#include "mobase/temps.h"
#include "mobase/wsnames.h"
#include "mofeat/cover.h"
#include "store.h"
#include "trust.h"

namespace mofeat_impl {

// Turns coverage names into directories and member file names, and reads and writes whole files.
// cover_ref makes a name absolute, lowers its last part and points to the temporary directory if
// this process is still building that coverage; member_file then supplies the file name in the
// coverage's naming convention, and CFNAME joins the two. Writing goes through a hidden temporary
// file that is synced and then renamed over the target, so readers see either the old content or
// the new. Temporary files are registered while they exist, for the cleanup at process end.
std::string absolute(const std::string& path) {
  std::string full = base::absolute(path);
  return full.empty() ? path : full;
}

namespace {
// The walk is depth first, so a directory arrives as FTW_DP after its contents and can be removed
// with rmdir. An entry that has already vanished counts as removed; any other failure returns
// nonzero, which stops the walk.
int remove_entry(const char* p, const struct stat*, int flag, struct FTW*) {
  int rc = (flag == FTW_DP) ? ::rmdir(p) : ::unlink(p);
  return rc == 0 || errno == ENOENT ? 0 : -1;
}
}  // namespace

bool remove_tree(const std::string& path) {
  if (!exists(path)) return true;
  ::nftw(path.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
  // The outcome is judged by whether the path is gone, not by the result of the walk.
  return !exists(path);
}

std::string random_text(int n) {
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::vector<unsigned char> r(static_cast<size_t>(n));
  size_t got = 0;
  while (got < r.size()) {
    ssize_t k = ::getrandom(r.data() + got, r.size() - got, 0);
    if (k <= 0) {
      if (errno == EINTR) continue;
      break;
    }
    got += static_cast<size_t>(k);
  }
  std::string s;
  for (unsigned char c : r) s.push_back(kChars[c % 36]);
  return s;
}

Conv conv_of(int32_t names) { return names == kNamesPre ? Conv::Pre : Conv::New; }

int32_t names_of(Conv conv) { return conv == Conv::Pre ? kNamesPre : kNamesNew; }

Conv workspace_conv(const std::string& workspace) { return conv_of(wsn_workspace(workspace)); }

namespace {
bool good_subclass(const std::string& s) {
  // A subclass becomes part of a file name, so it is limited to 32 characters from a set without
  // slash or dot. Upper case is refused, which is why callers lower the name first.
  if (s.empty() || s.size() > 32) return false;
  for (char c : s)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-')) return false;
  return true;
}

// A member's PRE-7.0 name; the naming service gives its name in either convention.
std::string member_stem(int32_t precision, int32_t member, const std::string& sub) {
  // Only the TIC name depends on precision, and cover_ref relies on that to tell the precision of
  // a coverage. An empty result means an unknown member or a bad subclass, so a subclass "road"
  // gives "roadpal" but "pal" gives nothing.
  switch (member) {
    case mofeat::kMemArc:
      return "arc";
    case mofeat::kMemArcTmp:
      return "arctmp";
    case mofeat::kMemLab:
      return "lab";
    case mofeat::kMemPal:
      return "pal";
    case mofeat::kMemTic:
      return precision == 2 ? "dbltic" : "tic";
    case mofeat::kMemBnd:
      return "bnd";
    case mofeat::kMemTol:
      return "tol";
    case mofeat::kMemSubPal:
      if (!good_subclass(sub) || sub == "pal") return {};
      return sub + "pal";
    case mofeat::kMemRxp:
      if (!good_subclass(sub)) return {};
      return sub + "rxp";
    case mofeat::kMemTxt:
      if (!sub.empty() && !good_subclass(sub)) return {};
      return sub + "txt";
    case mofeat::kMemLnk:
      return "lnk";
    case mofeat::kMemMsk:
      return "msk";
    case mofeat::kMemPrj:
      return "prj";
    default:
      return {};
  }
}
}  // namespace

std::string member_file(Conv conv, int32_t precision, int32_t member, const std::string& sub) {
  std::string stem = member_stem(precision, member, sub);
  return stem.empty() ? stem : wsn_file(names_of(conv), stem);
}

void report(const char* what, const std::string& path) {
  if (process_ending()) return;
  MESCHR(Fstr(path), static_cast<int32_t>(path.size()), 0);
  std::string t = std::string(what) + ": %1%";
  NONFTL(Fstr(t), -1);
}

int32_t read_file(const std::string& path, std::string& out) {
  out.clear();
  int fd = -1;
  uint64_t size = 0;
  const int32_t st = open_sized(path, fd, size);
  if (st != kOk) return st;
  out.resize(static_cast<size_t>(size));
  size_t got = 0;
  while (got < out.size()) {
    ssize_t k = ::read(fd, out.data() + got, out.size() - got);
    if (k < 0 && errno == EINTR) continue;
    if (k < 0) {
      // errno is saved before close, which could overwrite it.
      last_open_problem().err = errno;
      ::close(fd);
      return kCorrupt;
    }
    if (k == 0) break;
    got += static_cast<size_t>(k);
  }
  ::close(fd);
  out.resize(got);  // a file that shrank meanwhile reads as truncated
  return kOk;
}

namespace {
bool write_all(int fd, const std::string& bytes, const std::string& path) {
  size_t put = 0;
  while (put < bytes.size()) {
    // A write may take only part of the bytes, so the loop goes on from put until all are written.
    ssize_t k = fault_write(fd, bytes.data() + put, bytes.size() - put);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) {
      // A write of zero bytes sets no errno, so it is recorded as a full disk.
      note_write_failure(path, k < 0 ? errno : ENOSPC);
      return false;
    }
    put += static_cast<size_t>(k);
  }
  // The data must be on disk before commit_file renames the file; otherwise a crash could leave
  // the final name on incomplete content.
  if (fault_fsync(fd) == 0) return true;
  note_write_failure(path, errno);
  return false;
}

}  // namespace

int create_hidden(const std::string& dir, const std::string& stem, std::string& name) {
  for (int tries = 0; tries < 16; ++tries) {
    // The name records its owner, so that a later process can remove it once the owner ended.
    name = BASE_TempName(dir, stem, "tmp");
    int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    // Only a name collision is worth another try, up to 16 times with a new name. Any other error
    // would come back, so it is recorded and ends the attempt.
    if (errno != EEXIST) {
      note_write_failure(join(dir, stem), errno);
      return -1;
    }
  }
  return -1;
}

bool write_temp(const std::string& dir, const std::string& stem, const std::string& bytes,
                std::string& temp) {
  int fd = create_hidden(dir.empty() ? "." : dir, stem, temp);
  if (fd < 0) return false;
  // Registered before the first byte is written, so that the cleanup at process end removes the
  // file if writing is cut short.
  transient_add(temp);
  bool ok = write_all(fd, bytes, temp);
  // close stands first so that it runs even after a failed write; its own failure also makes the
  // file unusable.
  ok = (::close(fd) == 0) && ok;
  if (!ok) {
    ::unlink(temp.c_str());
    transient_forget(temp);
  }
  return ok;
}

bool commit_file(const std::string& temp, const std::string& path) {
  // This must come before the rename, after which the former file at path is gone.
  keep_mode(temp, path);
  if (fault_rename(temp.c_str(), path.c_str()) != 0) {
    note_write_failure(path, errno);
    ::unlink(temp.c_str());
    transient_forget(temp);
    return false;
  }
  transient_forget(temp);
  return true;
}

bool write_atomic(const std::string& path, const std::string& bytes) {
  std::string temp;
  if (!write_temp(dir_of(path), base_of(path), bytes, temp)) return false;
  return commit_file(temp, path);
}

// Takes the four characters without the terminating zero, in memory order, so the value depends on
// the byte order of the machine.
int32_t magic_word(const char (&m)[5]) {
  int32_t w;
  std::memcpy(&w, m, 4);
  return w;
}

// The header is 32 bytes: four words and 16 spare zero bytes. get_head reads the fields in the
// same order, so the two must change together.
void put_head(Writer& w, int32_t magic, int32_t precision, int32_t count) {
  w.i32(magic);
  w.i32(kFileVersion);
  w.i32(precision);
  w.i32(count);
  w.zeros(16);
}

int32_t get_head(Reader& r, int32_t magic, const std::string& path, int32_t& precision, int32_t& count) {
  int32_t m = r.i32(), version = r.i32();
  precision = r.i32();
  count = r.i32();
  char spare[16];
  r.take(spare, 16);
  // One test after all the reads covers a file that ends anywhere within the header, before any
  // field is judged.
  if (r.bad) {
    report("Truncated file", path);
    return kCorrupt;
  }
  if (m != magic) {
    report("Bad magic word in file", path);
    return kCorrupt;
  }
  if (version != kFileVersion) {
    report("Unknown format version of file", path);
    return kCorrupt;
  }
  if (precision != 1 && precision != 2) {
    report("Bad precision in file", path);
    return kCorrupt;
  }
  if (count == -1) {  // a file whose writer never completed it
    report("Incomplete file", path);
    return kCorrupt;
  }
  if (count < 0) {
    report("Negative record count in file", path);
    return kCorrupt;
  }
  return kOk;
}

int32_t take_unit() {
  int32_t u = -1;
  LUNGET(u);
  return u;
}

void give_unit(int32_t unit) {
  if (unit > 0) LUNGIV(unit);
}

// Returns false only when the name yields no usable last part, such as an empty one or just
// slashes. A coverage that does not exist still returns true, so callers must test ref.exists.
bool cover_ref(const std::string& name_in, CoverRef& ref) {
  ref = CoverRef{};
  std::string name = name_in;
  while (!name.empty() && name.back() == '/') name.pop_back();
  if (name.empty()) return false;
  std::string a = absolute(name);
  std::string b = base_of(a);
  if (b.empty() || b == "/") return false;
  ref.given = name;
  ref.final = join(dir_of(a), lower(b));
  sweep_workspace(dir_of(ref.final));
  // A coverage under construction goes before whatever is at the final name, so later calls find
  // the files just written instead of those about to be replaced.
  if (Pending* p = find_pending(ref.final)) {
    ref.pending = p;
    ref.dir = p->temp;
    ref.exists = true;
    ref.precision = p->precision;
    ref.conv = p->conv;
    return true;
  }
  ref.dir = ref.final;
  ref.exists = is_dir(ref.final);
  if (!ref.exists) {
    // A new coverage takes the naming convention of its workspace, as it has no files of its own
    // to tell.
    ref.conv = workspace_conv(dir_of(ref.final));
    return true;
  }
  ref.conv = conv_of(wsn_dataset(ref.final));
  // The double-precision TIC file is tried first and wins if both are there. With neither, the
  // precision stays unset, and callers that need one fall back to single.
  if (is_file(join(ref.final, member_file(ref.conv, 2, mofeat::kMemTic, {}))))
    ref.precision = 2;
  else if (is_file(join(ref.final, member_file(ref.conv, 1, mofeat::kMemTic, {}))))
    ref.precision = 1;
  return true;
}

bool cover_ref(Fstr name, CoverRef& ref) { return cover_ref(name.str(), ref); }

}  // namespace mofeat_impl

using namespace mofeat_impl;

void CFNAME(Fstr cover, const int32_t& member, Fstr subclass, Fstr path, int32_t& status) {
  path.clear();
  CoverRef ref;
  if (!cover_ref(cover, ref)) {
    status = kMissing;
    return;
  }
  std::string file = member_file(ref.conv, ref.precision ? ref.precision : 1, member, lower(subclass.str()));
  if (file.empty()) {
    status = kRefused;
    return;
  }
  std::string p = join(ref.dir, file);
  // A path longer than the caller's string is refused, not cut, since a shortened path could name
  // another file; the string stays cleared.
  if (static_cast<int32_t>(p.size()) > path.len()) {
    status = kMissing;
    return;
  }
  path.set(p);
  status = kOk;
}

void CTYPE(Fstr cover, int32_t& type) {
  CoverRef ref;
  type = cover_ref(cover, ref) && ref.exists ? ref.precision : 0;
}
