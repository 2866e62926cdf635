// Workspace conversion of a QIRO directory: the directory file rewritten (deleted records
// dropped, the tables renumbered, their stems in the target layout), the tables' files, index
// parts and external data files renamed, the name-space file renamed.
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cvt.h"
#include "mobase/fault.h"
#include "mobase/wsnames.h"
#include "mofeat/wrk.h"
#include "wrksys/convert.h"

using namespace wrksys_cvt;

namespace {

constexpr size_t kNitRecord = 144;   // one index part in a table's ".nit" file
constexpr size_t kExternalPath = 500;  // the path an external data file holds, at most

// Holds the feature library's lock of the QIRO directory while its directory file changes.
struct QiroLock {
  int32_t handle;
  explicit QiroLock(const std::string& dir) : handle(qdirlockC(dir.c_str())) {}
  ~QiroLock() { qdirfreeC(handle); }
  QiroLock(const QiroLock&) = delete;
  QiroLock& operator=(const QiroLock&) = delete;
};

int32_t number_of(const char* text) { return text && *text ? std::atoi(text) : -1; }

std::string number_text(int32_t n, bool four) {
  char b[16];
  std::snprintf(b, sizeof b, four ? "%04d" : "%03d", n);
  return b;
}

// The record's file number in the source layout ("ZEM" and 3 or 4 digits), or -1.
int32_t stem_number(const DirRecord& r, int digits) {
  if (r[32] != 'Z' || r[33] != 'E' || r[34] != 'M') return -1;
  int32_t n = 0;
  for (int i = 0; i < digits; ++i) {
    char c = r[static_cast<size_t>(35 + i)];
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

bool write_all(int fd, const std::string& bytes) {
  size_t put = 0;
  while (put < bytes.size()) {
    ssize_t k = fault_write(fd, bytes.data() + put, bytes.size() - put);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return false;
    put += static_cast<size_t>(k);
  }
  return true;
}

// Writes the new directory file under a hidden name beside it, synced, with the old file's
// access bits, and puts it into place (never over a file). False after its message.
bool put_dir_file(const std::string& qiro, const std::string& file, const std::string& bytes, mode_t mode) {
  std::string temp;
  int fd = -1;
  for (int tries = 0; tries < 16 && fd < 0; ++tries) {
    uint32_t r = 0;
    if (::getrandom(&r, sizeof r, 0) != sizeof r) r = static_cast<uint32_t>(::getpid()) * 2654435761u + tries;
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%08x", r);
    temp = join(qiro, ".zemdir." + std::string(suffix));
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode & 07777);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    say("ERROR: Cannot open \"%1%\"", {file});
    return false;
  }
  bool ok = ::fchmod(fd, mode & 07777) == 0 && write_all(fd, bytes) && fault_fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  if (!ok) {
    ::unlink(temp.c_str());
    say("ERROR: write failed.");
    return false;
  }
  if (!rename_file(temp, file)) {
    ::unlink(temp.c_str());
    return false;
  }
  int d = ::open(qiro.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (d >= 0) {
    ::fsync(d);
    ::close(d);
  }
  return true;
}

// An external data file holds the path of the table's data: its last name follows the
// convention. False when the file could not be rewritten.
bool external_data(bool to_new, const std::string& workspace, const std::string& table, const std::string& data) {
  int fd = ::open(data.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return true;
  char buf[kExternalPath];
  ssize_t got = ::read(fd, buf, sizeof buf);
  if (got <= 0) {
    ::close(fd);
    say("WARN : %1% has an empty %2% file.", {table, data});
    return true;
  }
  std::string text(buf, static_cast<size_t>(got));
  std::vector<char> held(text.begin(), text.end());
  held.push_back('\0');
  cvt_trim_blanks(held.data());
  std::string path = held.data();
  size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
  char other[512];
  const bool changes = to_new ? cvt_name_to_new(last.c_str(), other, sizeof other)
                              : cvt_name_to_old(last.c_str(), other, sizeof other);
  bool ok = true;
  if (changes) {
    const std::string joined = dir + other;
    const std::string seen = joined[0] == '/' ? joined : join(workspace, joined);
    if (exists(seen)) {
      std::string out = joined;
      if (out.size() < static_cast<size_t>(got)) out.append(static_cast<size_t>(got) - out.size(), ' ');
      ok = fault_pwrite(fd, out.data(), out.size(), 0) == static_cast<ssize_t>(out.size());
      if (!ok) say("ERROR: write failed.");
    }
  }
  ::close(fd);
  return ok;
}

}  // namespace

bool cvt_qiro_table_files(bool to_new, bool own, const char* old_number, const char* new_number,
                          const char* table, const char* qiro) {
  const int32_t from = to_new ? kNamesPre : kNamesNew, to = to_new ? kNamesNew : kNamesPre;
  const int32_t oldn = number_of(old_number), newn = number_of(new_number);
  const std::string q = qiro ? qiro : "", t = table ? table : "";
  for (const auto& ext : wsn_table_exts()) {
    const std::string old_file = join(q, wsn_table_file(from, oldn, ext));
    const std::string new_file = join(q, wsn_table_file(to, newn, ext));
    if (exists(old_file)) {
      if (!rename_file(old_file, new_file)) return false;
    } else if (own && ext == "dat") {
      // A table of its own has its data file; its index files are optional here.
      say("WARN : \"%1%\" is missing \"%2%\".", {t, old_file});
    }
  }
  // The source names of index part k's files that exist (to NEW both spellings of the h, c and
  // i files, the short one first).
  auto sources = [&](int32_t k, char which) {
    std::vector<std::string> names = {wsn_index_part(from, oldn, k, which, false)};
    if (to_new && which != 'r') names.push_back(wsn_index_part(from, oldn, k, which, true));
    std::vector<std::string> found;
    for (const auto& s : names)
      if (!s.empty() && exists(join(q, s))) found.push_back(s);
    return found;
  };
  const std::string nit = join(q, wsn_table_file(to, newn, "nit"));
  struct stat st;
  int64_t parts = 0;
  if (::lstat(nit.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    parts = static_cast<int64_t>(st.st_size) / static_cast<int64_t>(kNitRecord);
    if (static_cast<size_t>(st.st_size) < kNitRecord) say("WARN : \"%1%\" has an empty \"%2%\" file.", {t, nit});
  }
  for (int32_t k = 1; k <= parts; ++k) {
    for (char which : {'r', 'h', 'c', 'i'}) {
      const std::string target = wsn_index_part(to, newn, k, which, false);
      if (target.empty()) return false;  // more parts than the target names can number
      const auto found = sources(k, which);
      if (!found.empty() && !rename_file(join(q, found.front()), join(q, target))) return false;
    }
  }
  // Index parts the ".nit" file does not count (it is short, empty or missing) keep their
  // names: each is reported and left.
  for (int32_t k = static_cast<int32_t>(parts) + 1;; ++k) {
    bool any = false;
    for (char which : {'r', 'h', 'c', 'i'})
      for (const auto& s : sources(k, which)) {
        any = true;
        say("WARN : \"%1%\" is not renamed: \"%2%\" counts %3% index parts.", {join(q, s), nit, std::to_string(parts)});
        cvtcmn.left.push_back(join(q, s));
      }
    if (!any) break;
  }
  return true;
}

bool cvt_qiro_dir(bool to_new, const char* workspace, const char* qiro) {
  const std::string ws = workspace ? workspace : "", q = qiro ? qiro : "";
  const int32_t from = to_new ? kNamesPre : kNamesNew, to = to_new ? kNamesNew : kNamesPre;
  const std::string old_file = join(q, wsn_qiro_file(from)), new_file = join(q, wsn_qiro_file(to));
  QiroLock lock(q);
  struct stat st;
  if (::lstat(old_file.c_str(), &st) != 0) {
    say("ERROR: \"%1%\" does not exist.", {old_file});
    return false;
  }
  std::vector<DirRecord> records;
  if (read_dir_file(old_file, records) != 0) {
    say("ERROR: Cannot open \"%1%\"", {old_file});
    return false;
  }
  // The new records: deleted ones dropped, the others renumbered 0, 1, ... where they do not
  // have their running number already.
  struct Table {
    std::string name, old_number, new_number;
    bool own, external;
  };
  std::vector<DirRecord> kept;
  std::vector<Table> tables;
  const int digits = to_new ? 3 : 4;
  for (DirRecord r : records) {
    if (r[63] == 1) continue;
    const int32_t n = static_cast<int32_t>(kept.size());
    const int32_t oldn = stem_number(r, digits);
    if (oldn < 0) {
      say("ERROR: Cannot open \"%1%\"", {old_file});
      return false;
    }
    const int32_t newn = to_new ? (oldn != n ? n : oldn) : (oldn % 1000 != n ? n : oldn % 1000);
    char name[33];
    std::memcpy(name, r.data(), 32);
    name[32] = '\0';
    cvt_trim_blanks(name);
    const std::string stem = "ZEM" + number_text(newn, to_new) + (to_new ? " " : "  ");
    std::memcpy(r.data() + 32, stem.data(), 8);
    tables.push_back({name, number_text(oldn, !to_new), number_text(newn, to_new), r[71] == 0,
                      r[78] == 'X' && r[79] == 'X'});
    kept.push_back(r);
  }
  if (!put_dir_file(q, new_file, dir_file_bytes(kept), st.st_mode)) return false;
  for (const auto& t : tables) {
    if (!cvt_qiro_table_files(to_new, t.own, t.old_number.c_str(), t.new_number.c_str(), t.name.c_str(), q.c_str()))
      return false;
    if (t.external &&
        !external_data(to_new, ws, t.name, join(q, wsn_table_file(to, number_of(t.new_number.c_str()), "dat"))))
      return false;
  }
  const std::string old_ns = join(q, wsn_namespace(from));
  if (exists(old_ns)) rename_file(old_ns, join(q, wsn_namespace(to)), false);
  if (::unlink(old_file.c_str()) != 0) {
    say("ERROR: unlink %1% failed.", {old_file});
    return false;
  }
  return true;
}
