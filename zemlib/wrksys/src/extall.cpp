// EXTERNAL: one dataset by name (EXTERNL, EXTWRK), its log line (EXTLOG), and every dataset
// below a directory (EXTALL).
#include <sys/stat.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "afile/afile.h"
#include "mobase/chr.h"
#include "mobase/dirs.h"
#include "mobase/lun.h"
#include "mobase/mes.h"
#include "mofeat/qiro.h"
#include "mofeat/wrk.h"
#include "mogridio/grid.h"
#include "mogridio/gread.h"
#include "mogridio/stack.h"
#include "wrksys/external.h"

ExternalBlock extcmn;

namespace {

constexpr int32_t kUserName = 0;
constexpr int32_t kLogFile = 31;
constexpr size_t kBatch = 199;  // datasets externalled together

void with_name(Fstr name) {
  MESCHR(name, LENCHR(name), 0);
}

// The two small adapters through which EXTALL's NUL-terminated paths reach EXTWRK and EXTERNL.
int32_t extwrk_text(const std::string& path, const char* history) {
  int32_t st = 0;
  EXTWRK(Fstr(path), Fstr(history), st);
  return st;
}

int32_t externl_text(const std::string& path) {
  int32_t st = 0;
  EXTERNL(Fstr(path), st);
  return st;
}

// The walk of EXTALL: the two pending lists, and what the runs gave.
struct Walk {
  std::vector<std::string> covers, grids;
  std::set<std::pair<dev_t, ino_t>> visited;
  int32_t last = 0;  // the status of the last dataset run at the end of the walk

  int32_t record(int32_t st) {
    if (st != 0) ++extcmn.failed;
    return st;
  }
  // Runs a list; the runs of a full list in the middle of the walk keep no status.
  void run_covers(bool keep) {
    if (covers.empty()) return;
    extcmn.batches.push_back(static_cast<int32_t>(covers.size()));
    for (const auto& c : covers) {
      const int32_t st = record(extwrk_text(c, "externalall"));
      if (keep) last = st;
    }
    covers.clear();
  }
  void run_grids(bool keep) {
    if (grids.empty()) return;
    extcmn.batches.push_back(static_cast<int32_t>(grids.size()));
    for (const auto& g : grids) {
      const int32_t st = record(externl_text(g));
      if (keep) last = st;
    }
    grids.clear();
  }
  // A path longer than the dataset routines' fields is reported by EXTWRK as missing, under
  // its path, and counted.
  void add_cover(const std::string& path) {
    covers.push_back(path);
    if (covers.size() >= kBatch) run_covers(false);
  }
  void add_grid(const std::string& path) {
    grids.push_back(path);
    if (grids.size() >= kBatch) run_grids(false);
  }

  void walk(const std::string& dir) {
    struct stat st;
    if (::stat(dir.c_str(), &st) != 0 || !visited.insert({st.st_dev, st.st_ino}).second) return;
    std::vector<DirEntry> entries;
    if (dentriesC(dir.c_str(), entries) != 0) return;
    for (const auto& e : entries) {
      if (e.kind != kEntryDir || e.name[0] == '.') continue;
      const std::string path = dir == "/" ? "/" + e.name : dir + "/" + e.name;
      if (cexistC(path.c_str()))
        add_cover(path);
      else if (CellLyrExists(path.c_str()) > 0 || StackExists(path.c_str()) > 0)
        add_grid(path);
      else
        walk(path);
    }
  }
};

}  // namespace

void EXTLOG(Fstr path, Fstr history, int32_t& status) {
  int32_t date = 0, time = 0;
  GETIME(date, time);
  Ftext<128> log;
  ANAME(path, log, kLogFile);
  int32_t unit = 0;
  AAPPEN(unit, log, status);
  if (status != 0) ACREAT(unit, log, status);
  if (status != 0) return;
  static const int32_t widths[5] = {8, 4, 4, 6, 6};
  const int32_t values[5] = {date, time, 0, 0, 0};
  const int32_t n = 5, length = LENCHR(history);
  AWRINT(unit, n, widths, values, history, length, status);
  ACLOSE(unit);
}

void EXTWRK(Fstr name, Fstr history, int32_t& status) {
  Ftext<128> path;
  ANAME(name, path, kUserName);
  int32_t is = 0;
  if (!path.f().blank()) {
    CEXIST(path, is);
    const bool cover = is != 0;
    if (!cover) GRDEXI(path, is);
    if (!is) STKEXI(path, is);
    if (is && cover) {
      // A coverage has its TIC and BND tables.
      Ftext<128> dir;
      Ftext<8> word;
      Ftext<32> prefix, table;
      INFARC(path, dir, word, prefix);
      int32_t st = 0, exists = 0;
      INFNAM(prefix, mofeat::kTabTic, table, st);
      if (st == 0) INFEXF(table, dir, word, exists);
      if (!exists) {
        INFORM(Fstr("No TIC or BND QIRO templates found. Generating them."), -1);
        Ftext<16> work;
        const int32_t both = 4;
        BLDEXS(path, path, both, prefix, table, work, st);
        if (st != 0) NONFTL(Fstr("Cannot generate TIC and BND QIRO templates."), -1);
      }
    }
  }
  if (!is) {
    with_name(name);
    NONFTL(Fstr("Geo_dataset %1% does not exist"), -1);
    status = -1;
    return;
  }
  int32_t st = 0;
  EXQIRO(path, st);
  if (st != 0) {
    status = -10;
    return;
  }
  EXTLOG(path, history, st);
  if (st != 0) {
    Ftext<128> log;
    ANAME(path, log, kLogFile);
    with_name(log);
    WARN(Fstr("Cannot write the log file %1%"), -1);
  }
  with_name(name);
  INFORM(Fstr("Externalled geo_dataset %1%"), -1);
  status = 0;
}

void EXTERNL(Fstr name, int32_t& status) {
  std::string history = "external " + name.str();
  if (history.size() > 128) history.resize(128);
  EXTWRK(name, Fstr(history), status);
}

void EXTALL(Fstr dir, int32_t& status) {
  extcmn = ExternalBlock{};
  char path[4096];
  anameC(dir.str().c_str(), path, static_cast<int32_t>(sizeof path), kUserName);
  Walk w;
  if (path[0]) w.walk(path);
  w.run_covers(true);
  w.run_grids(true);
  status = w.last;
  if (extcmn.failed > 0) {
    MESINT(extcmn.failed);
    WARN(Fstr("%1% geo_datasets could not be externalled."), -1);
  }
}
