// Coverages being built: their temporary directories, the move into place when complete, the
// files still being written, and the cleanup at the end of the process.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "mobase/exit.h"
#include "mobase/fault.h"
#include "mobase/intr.h"
#include "mobase/mes.h"
#include "mobase/temps.h"
#include "qtab.h"
#include "store.h"
#include "trust.h"

namespace mofeat_impl {

namespace {

struct Transient {
  std::string path;
  int pid;
};

// Storage block: the coverages being built, the files being written, the ARC files waiting
// for their replacement. Allocated once and never destroyed, so the end-of-process cleanup
// can run after static destructors.
struct StoreBlock {
  std::vector<std::unique_ptr<Pending>> covers;
  std::vector<Transient> transient;
  std::vector<std::string> arc_deleted;
  bool hooked = false;
  bool ending = false;  // the end-of-process cleanup has started
  bool hold = false;    // completed coverages wait for FEATCOMMIT
};

StoreBlock& store() {
  static StoreBlock* block = new StoreBlock;
  return *block;
}

void sync_dir(const std::string& dir) {
  int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

// Moves `from` to the free name `to`; false when `to` exists or the move fails.
bool move_noreplace(const std::string& from, const std::string& to) {
  if (FaultInject(FaultKind::kRename)) return false;
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  if (exists(to)) return false;
  return ::rename(from.c_str(), to.c_str()) == 0;
}

// Puts the directory `fresh` in the place of the existing `old_place`; the old directory ends
// at `fresh`'s name and is removed.
bool move_replacing(const std::string& fresh, const std::string& old_place) {
  if (FaultInject(FaultKind::kRename)) return false;
  if (::renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, old_place.c_str(), RENAME_EXCHANGE) == 0) {
    remove_tree(fresh);
    return true;
  }
  // Without an exchange: the old one steps aside under a hidden name first.
  std::string aside = BASE_TempName(dir_of(old_place), base_of(old_place), "old");
  if (::rename(old_place.c_str(), aside.c_str()) != 0) return false;
  if (::rename(fresh.c_str(), old_place.c_str()) != 0) {
    ::rename(aside.c_str(), old_place.c_str());
    return false;
  }
  remove_tree(aside);
  return true;
}

// A coverage put in place takes the modes that the umask leaves (it was private while built),
// keeping the set-group-id bit it inherited.
void open_up(const std::string& dir) {
  mode_t mask = ::umask(0);
  ::umask(mask);
  struct stat st;
  mode_t sgid = ::stat(dir.c_str(), &st) == 0 ? (st.st_mode & S_ISGID) : 0;
  ::chmod(dir.c_str(), (0777 & ~mask) | sgid);
}

// Something else took the final name while the coverage was built.
void appeared(const Pending& p) {
  if (process_ending()) return;
  std::string text = user_path(p.final) + " appeared while the coverage was being written; it is left as it is";
  mescauseC(text.c_str());
}

void cleanup() {
  StoreBlock& s = store();
  s.ending = true;
  int pid = ::getpid();
  for (auto& p : s.covers)
    if (!p->done && p->pid == pid) discard_pending(*p);
  for (auto& t : s.transient)
    if (t.pid == pid) ::unlink(t.path.c_str());
  s.transient.clear();
  erase_temp_tables();
}

}  // namespace

bool process_ending() { return store().ending; }

void hook_exit() {
  StoreBlock& s = store();
  if (s.hooked) return;
  s.hooked = true;
  BASE_AtExit(cleanup);
  std::atexit(cleanup);
}

void transient_add(const std::string& path) {
  hook_exit();
  store().transient.push_back({path, ::getpid()});
  BASE_TempAdd(path);
}

void transient_forget(const std::string& path) {
  auto& t = store().transient;
  for (auto it = t.begin(); it != t.end(); ++it) {
    if (it->path == path) {
      if (it->pid == ::getpid()) BASE_TempDrop(path);
      t.erase(it);
      return;
    }
  }
}

bool transient_has(const std::string& path) {
  int pid = ::getpid();
  for (auto& t : store().transient)
    if (t.path == path && t.pid == pid) return true;
  return false;
}

Pending* find_pending(const std::string& final) {
  int pid = ::getpid();
  for (auto& p : store().covers)
    if (!p->done && p->pid == pid && p->final == final) return p.get();
  return nullptr;
}

std::vector<Pending*> live_pendings() {
  std::vector<Pending*> v;
  int pid = ::getpid();
  for (auto& p : store().covers)
    if (!p->done && p->pid == pid) v.push_back(p.get());
  return v;
}

int32_t start_pending(CoverRef& ref, int32_t precision, bool replace) {
  if (ref.pending) return kRefused;
  std::string parent = dir_of(ref.final);
  if (!is_dir(parent)) return kMissing;
  // The output is locked first, so that what is checked here stays so until it is in place.
  if (BASE_ClaimOutput(ref.final, ref.given.empty() ? ref.final : ref.given) != 0) return kMissing;
  struct stat st;
  const bool had = ::lstat(ref.final.c_str(), &st) == 0;
  // Only a coverage can be replaced, and only when asked to.
  if (had && (!replace || !ref.exists || ref.precision == 0)) {
    BASE_ReleaseOutput(ref.final);
    return kRefused;
  }
  // Private (0700) while it is being built; its name records its owner.
  const std::string temp = BASE_MakeTempDir(parent, base_of(ref.final));
  if (temp.empty()) {
    note_write_failure(ref.final, errno);
    BASE_ReleaseOutput(ref.final);
    return kMissing;
  }
  hook_exit();
  auto p = std::make_unique<Pending>();
  p->final = ref.final;
  p->temp = temp;
  p->had = had;
  p->had_dev = had ? static_cast<uint64_t>(st.st_dev) : 0;
  p->had_ino = had ? static_cast<uint64_t>(st.st_ino) : 0;
  p->precision = precision == 2 ? 2 : 1;
  p->conv = ref.conv;
  p->replace = replace;
  p->pid = ::getpid();
  ref.pending = p.get();
  ref.dir = p->temp;
  ref.exists = true;
  ref.precision = p->precision;
  // Coverages moved into place or discarded are forgotten once none of their files is open:
  // a process that builds many coverages would otherwise carry (and search) every one of them.
  std::erase_if(store().covers, [](const std::unique_ptr<Pending>& q) { return q->done && q->open_files == 0; });
  store().covers.push_back(std::move(p));
  return kOk;
}

// The coverage is in place or gone: its temporary name and its output lock go.
void settle(Pending& p) {
  BASE_TempDrop(p.temp);
  BASE_ReleaseOutput(p.final);
}

void discard_pending(Pending& p) {
  if (p.done) return;
  p.done = true;
  remove_tree(p.temp);
  settle(p);
  for (auto& t : p.tables) {
    ::unlink(t.temp.c_str());
    transient_forget(t.temp);
  }
  p.tables.clear();
}

namespace {

// A coverage that takes a free name: its attribute tables enter the QIRO directory first, and
// then the coverage is moved into place in one step, so that the coverage is never there
// without its tables. A failure takes back the tables entered and discards the coverage.
int32_t commit_new(Pending& p) {
  size_t entered = 0;
  bool ok = true;
  for (; entered < p.tables.size(); ++entered) {
    const DeferredTable& t = p.tables[entered];
    if (commit_table(t.dir, t.word, t.table, t.temp) != kOk) {
      ok = false;
      break;
    }
  }
  bool refused = false;
  if (ok && !move_noreplace(p.temp, p.final)) {
    ok = false;
    refused = exists(p.final);
    if (refused) appeared(p);
  }
  if (!ok) {
    for (size_t i = 0; i < entered; ++i) {
      const DeferredTable& t = p.tables[i];
      erase_table(t.dir, t.word, t.table);
    }
    discard_pending(p);
    return refused ? kRefused : kWriteFailed;
  }
  p.done = true;
  p.tables.clear();
  settle(p);
  open_up(p.final);
  sync_dir(dir_of(p.final));
  return kOk;
}

}  // namespace

int32_t commit_pending(Pending& p) {
  if (p.done) return kRefused;
  if (p.spoiled) {
    discard_pending(p);
    return kWriteFailed;
  }
  struct stat st;
  bool had = ::lstat(p.final.c_str(), &st) == 0;
  if (!had) return commit_new(p);
  bool moved;
  // Only what was there when the coverage was started is replaced.
  if (!p.replace || !is_dir(p.final) || !p.had || static_cast<uint64_t>(st.st_dev) != p.had_dev ||
      static_cast<uint64_t>(st.st_ino) != p.had_ino) {
    appeared(p);
    discard_pending(p);
    return kRefused;
  }
  moved = move_replacing(p.temp, p.final);
  if (!moved) {
    bool refused = exists(p.final) && !had;
    discard_pending(p);
    return refused ? kRefused : kWriteFailed;
  }
  p.done = true;
  settle(p);
  open_up(p.final);
  sync_dir(dir_of(p.final));
  // The attribute tables defined for the coverage enter its QIRO directory now; a replaced
  // coverage's other tables go with the old coverage.
  int32_t status = kOk;
  std::vector<std::string> keep;
  std::string qdir;
  for (auto& t : p.tables) {
    qdir = t.dir;
    keep.push_back(t.table);
    if (commit_table(t.dir, t.word, t.table, t.temp) != kOk) status = kWriteFailed;
  }
  p.tables.clear();
  if (had) erase_cover_tables(join(dir_of(p.final), "qiro"), base_of(p.final), keep);
  return status;
}

void pending_file_closed(Pending* p) {
  if (!p || p->done) return;
  if (p->open_files > 0) --p->open_files;
  if (p->finished && p->open_files == 0 && !store().hold) {
    std::string final = p->final;
    if (commit_pending(*p) != kOk) report("Cannot complete the coverage", final);
  }
}

bool pending_held() { return store().hold; }

void set_hold(bool on) {
  hook_exit();
  store().hold = on;
}

int32_t commit_held(bool keep) {
  StoreBlock& s = store();
  s.hold = false;
  int pid = ::getpid();
  int32_t status = kOk;
  for (auto& p : s.covers) {
    if (p->done || p->pid != pid) continue;
    if (keep && p->finished && p->open_files == 0) {
      std::string final = p->final;
      if (commit_pending(*p) != kOk) {
        report("Cannot complete the coverage", final);
        status = kWriteFailed;
      }
    } else if (!keep) {
      discard_pending(*p);
    }
  }
  return status;
}

Pending* pending_for_table(const std::string& dir_abs, const std::string& table) {
  size_t dot = table.rfind('.');
  if (dot == std::string::npos || dot == 0) return nullptr;
  std::string prefix = table.substr(0, dot);
  int pid = ::getpid();
  for (auto& p : store().covers) {
    if (p->done || p->pid != pid) continue;
    if (base_of(p->final) == prefix && join(dir_of(p->final), "qiro") == dir_abs) return p.get();
  }
  return nullptr;
}

std::string resolve_path(const std::string& path) {
  std::string a = absolute(path);
  int pid = ::getpid();
  for (auto& p : store().covers) {
    if (p->done || p->pid != pid) continue;
    if (a == p->final) return p->temp;
    if (a.size() > p->final.size() && a.compare(0, p->final.size(), p->final) == 0 &&
        a[p->final.size()] == '/')
      return p->temp + a.substr(p->final.size());
  }
  return path;
}

bool arc_marked_deleted(const std::string& final) {
  for (auto& f : store().arc_deleted)
    if (f == final) return true;
  return false;
}

void arc_mark_deleted(const std::string& final, bool on) {
  auto& v = store().arc_deleted;
  for (auto it = v.begin(); it != v.end(); ++it) {
    if (*it == final) {
      if (!on) v.erase(it);
      return;
    }
  }
  if (on) v.push_back(final);
}

}  // namespace mofeat_impl
