// Kelvarn archives: the log, the kind, deleting one, and the closed transactions.
#include "kllib/klarchive.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/text.h"
#include "mobase/dirs.h"
#include "mobase/mem.h"
#include "mobase/mes.h"
#include "mofeat/qiro.h"
#include "mofeat/wrk.h"

namespace {

using base::lower;

std::string with(std::string text, const std::string& one, const std::string& two = "") {
  if (const size_t at = text.find("%1%"); at != std::string::npos) text.replace(at, 3, one);
  if (const size_t at = text.find("%2%"); at != std::string::npos) text.replace(at, 3, two);
  return text;
}

void nonfatal(const char* tmpl, const std::string& path) {
  MESCHR(Fstr(path), static_cast<int32_t>(path.size()), -1);
  NONFTL(Fstr(tmpl), -1);
}

// A QIRO table of owner zem open for reading, with items decoded by name; closed when it goes.
struct Table {
  int32_t handle = 0, nrec = 0, reclen = 0;
  bool open = false;
  std::vector<int32_t> rec;
  Table(const std::string& dir, const char* table) {
    int32_t st = 0;
    VIVIRU(Fstr(table), Fstr(dir), Fstr("zem"), 1, handle, nrec, reclen, st);
    open = st == 0;
  }
  ~Table() {
    if (open) INFCLS(handle);
  }
  // A copy would close the same handle a second time in its destructor.
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;
  // An item's description; false when the table has no such item.
  bool item(const char* name, int32_t* desc) const {
    int32_t found = 0;
    INFEXI(handle, Fstr(name), static_cast<int32_t>(std::strlen(name)), desc, found);
    return found != 0;
  }
  bool read(int32_t r) {
    // Room for the record in 4-byte words plus one: a reclen of 10 gives 10 / 4 + 1 = 3 words.
    // Refilling with zeros clears the bytes of the previous record before the next one is read.
    rec.assign(static_cast<size_t>(reclen > 0 ? reclen : 0) / 4 + 1, 0);
    int32_t st = 0;
    INFGET(handle, r, rec.data(), st);
    return st == 0;
  }
  int32_t number(const int32_t* desc) const {
    double v = 0;
    Ftext<8> text;
    int32_t st = 0;
    INFDEC(rec.data(), desc, v, text, st);
    // The range is tested before the cast, which would be undefined for a value int32_t cannot
    // hold. The fraction is cut toward zero, 3.9 to 3 and -3.9 to -3; a value that cannot be
    // decoded counts as 0.
    if (st != 0 || !std::isfinite(v) || std::fabs(v) > 2147483647.0) return 0;
    return static_cast<int32_t>(std::trunc(v));
  }
  std::string text(const int32_t* desc) const {
    double v = 0;
    Ftext<256> t;
    int32_t st = 0;
    INFDEC(rec.data(), desc, v, t, st);
    return st == 0 ? t.str() : std::string();
  }
};

// The QIRO directory and table name of a table path "<dir>/<table>".
void split(const std::string& path, std::string& dir, std::string& table) {
  Ftext<128> d;
  Ftext<8> word;
  Ftext<32> t;
  INFPTH(Fstr(path), d, word, t);
  dir = d.str();
  table = t.str();
}

bool is_file(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

const KlStatus& kl_read_archive_log(const char* archive, KlArchiveLog& log) {
  static KlStatus status;
  // Cleared first, so a failed read leaves the defaults and no values of an earlier archive.
  log = KlArchiveLog{};
  const std::string path = std::string(archive ? archive : "") + "/archive.log";
  std::string dir, name;
  split(path, dir, name);
  Table t(dir, name.c_str());
  if (dir.empty() || name.empty() || !t.open) {
    status = {-40, with("Unable to open %1%", path)};
    return status;
  }
  int32_t id[mofeat::kItemDesc], db[mofeat::kItemDesc], object[mofeat::kItemDesc], library[mofeat::kItemDesc],
      type[mofeat::kItemDesc], purge[mofeat::kItemDesc], start[mofeat::kItemDesc], end[mofeat::kItemDesc];
  // The order matters: all eight items are looked up and the table is known to have a record
  // before read(1) runs, and the decoding below works on that buffer with these descriptions.
  if (!t.item("id", id) || !t.item("db_id", db) || !t.item("object", object) || !t.item("library", library) ||
      !t.item("type", type) || !t.item("purge_t", purge) || !t.item("start_t", start) || !t.item("end_t", end) ||
      t.nrec < 1 || !t.read(1)) {
    status = {-17, with("Unable to read %1%", path)};
    return status;
  }
  log.id = t.number(id);
  log.db_id = t.number(db);
  log.object = t.text(object);
  log.library = t.text(library);
  log.type = t.number(type);
  log.purge_t = t.number(purge);
  log.start_t = t.number(start);
  log.end_t = t.number(end);
  status = {0, ""};
  return status;
}

int32_t kl_archive_kind(const char* archive, int32_t wanted, int32_t& kind) {
  const std::string path(archive ? archive : "");
  KlArchiveLog log;
  if (kl_read_archive_log(path.c_str(), log).code == 0) {
    kind = log.type;
    return wanted == -2 || wanted == kind ? 1 : 0;
  }
  std::string dir, name;
  split(path + "/archive.log", dir, name);
  // Tells a log that is not there from one that is there but could not be read; only the first
  // ends here with -2.
  if (dir.empty() || name.empty() || infexfC(name.c_str(), dir.c_str(), "zem") != 1) {
    kind = -2;
    return 0;
  }
  // A log that cannot be read: the kind the scheme file tells.
  kind = is_file(path + "/tiles.ts") ? (wanted == 1 ? 1 : 2) : 0;
  // With tiles.ts present, wanted 1 gives kind 1 and answer 1, wanted 3 gives kind 2 and answer 0,
  // and wanted -2 gives kind 2 and answer 1.
  return wanted == -2 || wanted == kind ? 1 : 0;
}

int32_t kl_delete_archive(const char* archive) {
  const std::string path(archive ? archive : "");
  int32_t kind = 0;
  // Asking for any kind makes 0 mean that no log was found. An archive whose log exists but cannot
  // be read still passes and can be deleted.
  if (path.empty() || kl_archive_kind(path.c_str(), -2, kind) == 0) {
    nonfatal("Archive %1% not found.", path);
    return -33;
  }
  // Exactly the directory that was checked: never through a link, never another spelling.
  struct stat st;
  // lstat looks at the path itself, where stat would follow a link and report the directory behind
  // it. ddeletC runs only once both tests have passed.
  if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || ddeletC(path.c_str()) != 0) {
    nonfatal("Unable to delete archive %1%.", path);
    return -15;
  }
  return 0;
}

void kl_free_transactions(KlTransactions* list) {
  if (!list) return;
  std::free(list->ids);
  std::free(list);
}

const KlStatus& kl_closed_transactions(const char* archive, int32_t type, const char* name, const char* name2,
                                       const char* library, int32_t from, int32_t to, KlTransactions*& list) {
  static KlStatus status;
  list = nullptr;
  const std::string path(archive ? archive : "");
  // Zeroed memory serves as count 0 and null ids, which realloc below takes as a first allocation.
  // It comes from calloc because kl_free_transactions gives it back with free.
  auto* out = static_cast<KlTransactions*>(std::calloc(1, sizeof(KlTransactions)));
  if (!out) {
    status = {-57, "Error allocating memory."};
    return status;
  }
  const std::string qiro = path + "/qiro";
  Table trans(qiro, "transactions.closed"), sources(qiro, "data_sources.closed");
  int32_t t_id[mofeat::kItemDesc], t_lib[mofeat::kItemDesc], t_done[mofeat::kItemDesc], s_id[mofeat::kItemDesc],
      s_type[mofeat::kItemDesc], s_name[mofeat::kItemDesc], s_name2[mofeat::kItemDesc];
  const char* missing = nullptr;
  if (!trans.open || !trans.item("id", t_id) || !trans.item("library", t_lib) || !trans.item("completed", t_done))
    missing = "transactions.closed";
  else if (!sources.open || !sources.item("id", s_id) || !sources.item("type", s_type) ||
           !sources.item("name", s_name) || !sources.item("name2", s_name2))
    missing = "data_sources.closed";
  if (missing) {
    std::free(out);
    status = {-40, with("Unable to open %1% table for archive %2% .", missing, path)};
    return status;
  }
  const std::string want_name = lower(name ? name : ""), want_name2 = lower(name2 ? name2 : ""),
                    want_library = lower(library ? library : "");
  const bool every_source = want_name.empty() || want_name[0] == '*';
  const bool every_library = want_library.empty() || want_library[0] == '*';
  // Equal limits switch the window off, whatever their value. With from 500 and to 0 only the
  // lower limit applies.
  const bool window = from != to;
  // The transactions that touched the data source.
  int32_t marked = 0, st = 0;
  if (!every_source) {
    BITCRE(marked, st);
    if (st != 0) {
      std::free(out);
      status = {-57, "Error allocating memory."};
      return status;
    }
    for (int32_t r = 1; r <= sources.nrec; ++r) {
      if (!sources.read(r) || lower(sources.text(s_name)) != want_name) continue;
      // Stored types above 1 fall together: 3 becomes 1, while 0 and -1 stay as they are.
      const int32_t kind = std::min(sources.number(s_type), 1);
      if (kind != type || (type == -1 && lower(sources.text(s_name2)) != want_name2)) continue;
      const int32_t id = sources.number(s_id);
      // number gives 0 for an id it cannot decode, so such a record marks nothing. Several records
      // for one id set the same bit.
      if (id > 0) BITSET(marked, id, 1);
    }
  }
  bool ok = true;
  for (int32_t r = 1; ok && r <= trans.nrec; ++r) {
    if (!trans.read(r)) continue;
    if (!every_library && lower(trans.text(t_lib)) != want_library) continue;
    const int32_t id = trans.number(t_id);
    if (!every_source && (id < 1 || BITTST(marked, id) == 0)) continue;
    const int32_t done = trans.number(t_done);
    // Both limits belong to the window: with from 100 and to 200, 100 and 200 stay, 99 and 201 go.
    if (window && ((from != 0 && done < from) || (to != 0 && done > to))) continue;
    // realloc leaves the old block in place when it fails. Keeping its answer apart from out->ids
    // lets kl_free_transactions still release the ids gathered so far.
    auto* grown = static_cast<int32_t*>(std::realloc(out->ids, sizeof(int32_t) * static_cast<size_t>(out->count + 1)));
    if (!grown) {
      ok = false;
      break;
    }
    out->ids = grown;
    out->ids[out->count++] = id;
  }
  // Released before the outcome is looked at, so success and failure both pass here; marked is
  // still 0 when every source was wanted.
  if (marked > 0) BITCLS(marked);
  if (!ok) {
    kl_free_transactions(out);
    status = {-57, "Error allocating memory."};
    return status;
  }
  // The caller gets the list only once it is complete. No match is still a success: a list with
  // count 0 and null ids.
  list = out;
  status = {0, ""};
  return status;
}
