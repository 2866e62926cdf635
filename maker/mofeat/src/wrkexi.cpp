// Workspaces of the feature library: the workspace test, QIRO directories set up for new
// workspaces and for datasets registered with a workspace, and the tests EXTERNAL asks.
#include <sys/stat.h>

#include <string>

#include "mobase/wsnames.h"
#include "mofeat/cover.h"
#include "mofeat/wrk.h"
#include "qtab.h"

using namespace mofeat_impl;

void WRKEXI(Fstr dir, int32_t& flags) {
  std::string q = join(dir.str().empty() ? "." : dir.str(), "qiro");
  // A "qiro" directory alone is not enough: the directory file of either convention must be there.
  flags = is_file(dir_file(q, Conv::New)) || is_file(dir_file(q, Conv::Pre)) ? 1 : 0;
}

int32_t creiftC(const char* path) {
  std::string p = path ? path : "";
  if (p.empty()) return kMissing;
  // The path names a dataset, so its parent is the workspace: "/a/b/c" sets up "/a/b".
  return ensure_qdir(dir_of(absolute(p)), conv_of(wsn_session()));
}

void CREIFT(Fstr path, int32_t& status) { status = creiftC(path.str().c_str()); }

void EXQIRO(Fstr path, int32_t& status) {
  std::string p = path.str();
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  // Trailing slashes are gone by now, so dir_of gives the parent of "w/roads/" and not the dataset
  // itself; a lone "/" is kept.
  if (p.empty() || !is_dir(p)) {
    status = kMissing;
    return;
  }
  const std::string dataset = absolute(p), workspace = dir_of(dataset), q = join(workspace, "qiro");
  const Conv own = conv_of(wsn_dataset(dataset));
  if (!is_file(dir_file(q, Conv::New)) && !is_file(dir_file(q, Conv::Pre))) {
    // A workspace without a directory file takes the convention of its first dataset; later ones
    // of the other convention are refused below.
    status = ensure_qdir(workspace, own);
    return;
  }
  if (conv_of(wsn_qiro(q)) != own) {
    report("Dataset of the other file-name convention than its workspace", dataset);
    status = kRefused;
    return;
  }
  QDir d;
  // Taken before the load and held until return, so the directory file is not read while another
  // holder of the lock rewrites it. The records are dropped; only the load's status is wanted.
  DirLock lock(q);
  status = load_qdir(q, d);
}

void RESETQIRO83() {}

int32_t cexistC(const char* cover) {
  CoverRef ref;
  // A directory that exists but has precision 0 has no TIC marker and does not count.
  return cover && cover_ref(std::string(cover), ref) && ref.exists && ref.precision != 0 ? 1 : 0;
}

void CEXIST(Fstr cover, int32_t& exists) { exists = cexistC(cover.str().c_str()); }

int32_t infexfC(const char* table, const char* dir, const char* word) {
  std::string t = lower(table ? table : ""), d = dir ? dir : "", w = upper(word ? word : "");
  if (t.find('@') != std::string::npos) {
    std::string qt;
    // Gets the name as the caller wrote it, not the lower-case copy. The directory and owner it
    // yields replace those passed in.
    if (!place_qualified(table, d, w, qt)) return 0;
    t = lower(qt);
    w = upper(w);
  }
  // Checked after placing, so the limit of 32 applies to the table name alone and a qualified name
  // may be longer.
  if (t.empty() || t.size() > 32 || d.empty()) return 0;
  return table_exists(absolute(d), w.empty() ? "ZEM" : w, t) ? 1 : 0;
}

void INFEXF(Fstr table, Fstr dir, Fstr word, int32_t& exists) {
  exists = infexfC(table.str().c_str(), dir.str().c_str(), word.str().c_str());
}

void BLDEXS(Fstr cover, Fstr, const int32_t&, Fstr, Fstr, Fstr, int32_t& status) {
  const int32_t both = mofeat::kExtBndTic;
  EXTCOV(cover, both, status);
}

int32_t qdirlockC(const char* qiro) {
  if (!qiro || !*qiro) return -1;
  const int fd = ::open(qiro, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Waits until any other holder lets go. The lock belongs to the open descriptor, so the caller
  // must keep the returned handle and pass it to qdirfreeC, whose close releases it.
  if (fd >= 0) ::flock(fd, LOCK_EX);
  return fd;
}

void qdirfreeC(int32_t handle) {
  // Accepts the -1 of a failed qdirlockC, so callers need not test the handle first.
  if (handle >= 0) ::close(handle);
}
