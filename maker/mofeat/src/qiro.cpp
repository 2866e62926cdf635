// QIRO tables: names, handles, opening and defining, items, records, closing and erasing.
#include "mofeat/qiro.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "mobase/mem.h"
#include "mobase/slots.h"
#include "mofeat/feat.h"
#include "qtab.h"
#include "trust.h"

namespace mofeat_impl {

namespace {

// Serves QIRO tables through integer handles into one block shared by the whole process. VIVIRU
// opens a stored table and INFDEF starts a new one; items and records then go through the handle,
// and INFCLS frees it. Changes are written to a temporary file and reach the directory, or a
// pending coverage's list, only at INFCLS, so a changed table must be closed to be kept. Temporary
// names are recorded with the process id, so that a forked child does not erase its parent's
// tables.
struct TempTable {
  std::string dir_abs, word, table;
  int pid;
};

// QIRO block: the open tables by handle and the temporary table names of the process.
// Allocated once and never destroyed, so the end-of-process cleanup can use it.
struct QiroBlock {
  // Entry 0 is left out of use, so handle 0 can mean no table.
  QHandle h[mofeat::kMaxHandles + 1];
  std::vector<TempTable> temps;
};
QiroBlock& qiro() {
  static QiroBlock* block = new QiroBlock;
  return *block;
}

const char* const kWord = "ZEM";

std::string word_of(Fstr word) {
  std::string w = upper(word.str());
  return w.empty() ? kWord : w;
}

// The three names of a table, normalised; false when the table or the directory is blank. A
// qualified table name (holding "@") is placed by feature slot 1, whatever directory and word
// the caller gave; false when it cannot be placed.
bool names(Fstr table, Fstr dir, Fstr word, std::string& t, std::string& d, std::string& dabs,
           std::string& w) {
  if (table.trim().find('@') != std::string_view::npos) {
    std::string qd, qw, qt;
    if (!place_qualified(table.str(), qd, qw, qt)) return false;
    t = lower(qt);
    d = qd;
    w = word_of(Fstr(qw));
  } else {
    t = lower(table.str());
    d = dir.str();
    w = word_of(word);
  }
  // Longer names would not fit the 32-byte name field of a directory record.
  if (t.empty() || d.empty() || t.size() > 32) return false;
  dabs = absolute(d);
  return true;
}

int32_t free_handle() {
  for (int32_t i = 1; i <= mofeat::kMaxHandles; ++i)
    if (!qiro().h[i].used) return i;
  return 0;
}

// A text that is too long leaves the output blank rather than cut, so a shortened name is not
// taken for a real one.
bool set_if_fits(Fstr out, const std::string& s) {
  if (static_cast<int32_t>(s.size()) > out.len()) {
    out.clear();
    return false;
  }
  out.set(s);
  return true;
}

// Splits "<path>/<name>" into the QIRO directory of the path's workspace and the name; a
// name without a path belongs to the current directory's workspace.
void split(Fstr name, Fstr dir, Fstr word, Fstr last) {
  // The name /w/Roads gives the directory /w/qiro and the name roads; plain Roads gives the
  // directory qiro.
  std::string n = name.str();
  size_t k = n.rfind('/');
  std::string d = "qiro", base = n;
  if (k != std::string::npos) {
    std::string path = n.substr(0, k);
    d = path.empty() ? "/qiro" : join(path, "qiro");
    base = n.substr(k + 1);
  }
  set_if_fits(dir, d);
  set_if_fits(word, kWord);
  base = lower(base);
  // A name that is too long becomes blank, which callers such as INFCAT test for.
  if (base.size() > 32) base.clear();
  set_if_fits(last, base);
}

bool good_item_name(const std::string& n) {
  if (n.empty() || n.size() > 16) return false;
  for (char c : n)
    if (c == ' ' || c < 33 || c > 126) return false;
  return true;
}

bool name_taken(const Table& t, const std::string& n) {
  // Blank alternate names may repeat; any other name must differ from all three names of every
  // item.
  if (n.empty()) return false;
  for (auto& it : t.items)
    if (it.name == n || it.alt1 == n || it.alt2 == n) return true;
  return false;
}

// Rewrites the records of a table whose items changed into a new hidden file of the new items:
// each old record (`oldlen` bytes from `old_at`) lands at byte `shift` of an empty record of
// the new layout.
bool relayout(QHandle& h, int32_t oldlen, uint64_t old_at, int32_t shift) {
  // On entry the items and record length are already the new ones, while the store still holds the
  // old records. The store is exchanged only after every record is copied, so a failure leaves the
  // old file in use.
  Table& t = h.t;
  FileStore out;
  if (!new_table_file(t, h.dir_abs, out)) return false;
  std::vector<char> rec = t.empty_record();
  for (int32_t r = 1; r <= t.nrec; ++r) {
    const char* in = t.store.view(old_at + static_cast<uint64_t>(r - 1) * static_cast<uint64_t>(oldlen),
                                  static_cast<size_t>(oldlen));
    if (!in) return false;
    // One buffer serves all records: only the old bytes are overwritten, so those of the new item
    // stay empty.
    std::memcpy(rec.data() + shift, in, static_cast<size_t>(oldlen));
    if (!out.append(rec.data(), rec.size())) return false;
  }
  t.store = std::move(out);
  // The head's size depends on the items and not on the count, so 0 serves for measuring where the
  // records begin.
  t.data_at = table_head(t, 0).size();
  return true;
}

}  // namespace

bool table_writable(QHandle& h) {
  Table& t = h.t;
  // A store that has failed once is refused from then on, so a damaged file is not finished and
  // stored.
  if (t.store.is_temp()) return !t.store.failed();
  if (t.store.is_open()) {  // an update: continues on a copy, its count marked incomplete
    const int32_t incomplete = -1;
    return t.store.make_writable(h.dir_abs, "zemtab") && t.store.write_at(12, &incomplete, 4);
  }
  // A table just defined: its file starts with its first record.
  if (!new_table_file(t, h.dir_abs, t.store)) return false;
  t.data_at = t.store.size();
  return true;
}

// Gives null for a handle out of range or not in use. The pointer is to the slot itself, which
// INFCLS empties.
QHandle* qhandle(int32_t handle) {
  if (handle < 1 || handle > mofeat::kMaxHandles || !qiro().h[handle].used) return nullptr;
  return &qiro().h[handle];
}

void erase_temp_tables() {
  auto& temps = qiro().temps;
  int pid = ::getpid();
  for (auto& t : temps) {
    if (t.pid != pid) continue;
    // The table may be kept back for a pending coverage or already committed, so both places are
    // cleared.
    drop_deferred(t.dir_abs, t.word, t.table);
    erase_table(t.dir_abs, t.word, t.table);
  }
  temps.clear();
}

}  // namespace mofeat_impl

using namespace mofeat_impl;

// ---- Names -------------------------------------------------------------------------------

void INFPTH(Fstr name, Fstr dir, Fstr word, Fstr table) { split(name, dir, word, table); }

void INFARC(Fstr cover, Fstr dir, Fstr word, Fstr prefix) {
  // Without this /w/roads/ would split into the path /w/roads and a blank name.
  std::string c = cover.str();
  while (!c.empty() && c.back() == '/') c.pop_back();
  split(Fstr(c), dir, word, prefix);
}

void INFNAM(Fstr prefix, const int32_t& kind, Fstr table, int32_t& status) {
  // Indexed by kind. The null entries are refused just like kinds outside 1 to 11.
  static const char* const kSuffix[] = {nullptr, ".pat", ".aat", ".nat",  ".bnd", ".tic",
                                        nullptr, nullptr, nullptr, nullptr, ".trn", ".add"};
  table.clear();
  std::string p = lower(prefix.str());
  if (kind < 1 || kind > 11 || !kSuffix[kind] || p.empty()) {
    status = kRefused;
    return;
  }
  std::string t = p + kSuffix[kind];
  status = (t.size() <= 32 && set_if_fits(table, t)) ? kOk : kRefused;
}

void INFCOV(Fstr prefix, const int32_t& fclass, Fstr subclass, Fstr table) {
  table.clear();
  std::string p = lower(prefix.str()), sub = lower(subclass.str()), suffix;
  switch (fclass) {
    case 1:
    case 3:
      suffix = ".pat";
      break;
    case 2:
      suffix = ".aat";
      break;
    case 4:
      suffix = ".nat";
      break;
    case 5:
      suffix = ".tic";
      break;
    case 6:
      suffix = ".bnd";
      break;
    case 7:
      suffix = ".sec" + sub;
      break;
    case 8:
      suffix = ".rat" + sub;
      break;
    case 11:
      suffix = ".pat" + sub;
      break;
    default:
      return;
  }
  // There is no status, so a blank table tells the caller of failure. Classes 7, 8 and 11 need a
  // subclass: prefix roads, class 7 and subclass a give roads.seca.
  if ((fclass >= 7 && sub.empty()) || p.empty()) return;
  std::string t = p + suffix;
  if (t.size() <= 32) set_if_fits(table, t);
}

void FATITM(Fstr cover, const int32_t& kind, Fstr item) {
  item.clear();
  std::string c = cover.str();
  while (!c.empty() && c.back() == '/') c.pop_back();
  std::string base = upper(base_of(c));
  const char* suffix = kind == 1 ? "#" : kind == 2 ? "-ID" : nullptr;
  if (!suffix || base.empty()) return;
  // The base name is cut to make room, so the item still ends in its full suffix.
  size_t room = static_cast<size_t>(mofeat::kItemName) - std::strlen(suffix);
  if (base.size() > room) base.resize(room);
  item.set(base + suffix);
}

void INFTMP(Fstr table, Fstr dir, Fstr word, int32_t& status) {
  std::string t, d, dabs, w;
  if (!names(table, dir, word, t, d, dabs, w) || table.len() < 32) {
    status = kRefused;
    return;
  }
  // 25 characters, the $ and 6 random ones make 32, the longest name allowed.
  if (t.size() > 25) t.resize(25);
  for (int tries = 0; tries < 64; ++tries) {
    std::string name = t + "$" + random_text(6);
    // Only the name is chosen and recorded here; no table is created, so the caller has yet to
    // define it.
    if (table_exists(dabs, w, name)) continue;
    hook_exit();
    qiro().temps.push_back({dabs, w, name, ::getpid()});
    table.set(name);
    status = kOk;
    return;
  }
  status = kRefused;
}

void INFFTI(const int32_t& handle, Fstr name, int32_t& status) {
  name.clear();
  QHandle* h = qhandle(handle);
  if (!h) {
    status = kMissing;
    return;
  }
  // The closing qiro is removed but its slash kept: directory /w/qiro with table roads.pat gives
  // /w/roads.pat. A directory that does not end in qiro has no such name and is refused.
  std::string full;
  if (h->dir == "qiro")
    full = h->table;
  else if (h->dir.size() > 5 && h->dir.compare(h->dir.size() - 5, 5, "/qiro") == 0)
    full = h->dir.substr(0, h->dir.size() - 4) + h->table;
  else {
    status = kRefused;
    return;
  }
  status = set_if_fits(name, full) ? kOk : kRefused;
}

// ---- Tables ------------------------------------------------------------------------------

void VIVIRU(Fstr table, Fstr dir, Fstr word, const int32_t& access, int32_t& handle, int32_t& nrec,
            int32_t& reclen, int32_t& status) {
  handle = nrec = reclen = 0;
  std::string t, d, dabs, w;
  if (access != 1 && access != 2) {
    status = kRefused;
    return;
  }
  if (!names(table, dir, word, t, d, dabs, w)) {
    status = kMissing;
    return;
  }
  int32_t slot = free_handle();
  if (!slot) {
    status = kMissing;
    return;
  }
  std::string path;
  // A table kept back for a pending coverage is read from its temporary file, ahead of a directory
  // record of the same name.
  if (DeferredTable* df = find_deferred(dabs, w, t)) {
    path = df->temp;
  } else {
    if (!is_dir(dabs)) {
      status = kMissing;
      return;
    }
    QDir qd;
    if ((status = load_qdir(dabs, qd)) != kOk) return;
    int i = find_rec(qd, w, t);
    if (i < 0) {
      status = kMissing;
      return;
    }
    const DirRec& r = qd.recs[static_cast<size_t>(i)];
    if (r[78] == 'X' && r[79] == 'X') {
      report("External table data is not supported", join(dabs, t));
      status = kCorrupt;
      return;
    }
    path = table_path(qd, rec_number(qd, r));
  }
  QHandle h;
  if ((status = open_table_file(path, h.t)) != kOk) {
    // The table is known at this point, so a file that is not there counts as kCorrupt, whereas a
    // table that is not listed gives kMissing.
    if (status == kMissing || !h.t.store.is_open()) {
      report(status == kMissing ? "Missing table file" : unreadable_text().c_str(), path);
      status = kCorrupt;
    }
    return;
  }
  h.used = true;
  h.access = access;
  h.dir = d;
  h.dir_abs = dabs;
  h.word = w;
  h.table = t;
  // The slot is filled only after every check has passed, so the early returns have no handle to
  // release.
  qiro().h[slot] = std::move(h);
  handle = slot;
  nrec = qiro().h[slot].t.nrec;
  reclen = qiro().h[slot].t.reclen;
  status = kOk;
}

void INFDEF(Fstr table, Fstr dir, Fstr word, const int32_t& tmpl, int32_t& handle, int32_t& status) {
  handle = 0;
  std::string t, d, dabs, w;
  if (!names(table, dir, word, t, d, dabs, w) || (tmpl != 0 && !qhandle(tmpl))) {
    status = kRefused;
    return;
  }
  if (!is_dir(dabs) && ::mkdir(dabs.c_str(), 0777) != 0 && !is_dir(dabs)) {  // the umask decides
    status = kMissing;
    return;
  }
  int32_t slot = free_handle();
  if (!slot) {
    status = kMissing;
    return;
  }
  QHandle h;
  // The template lends its items only; its records are not copied.
  if (tmpl) h.t.items = qhandle(tmpl)->t.items;
  h.t.layout();
  h.used = true;
  h.access = 3;
  h.dir = d;
  h.dir_abs = dabs;
  h.word = w;
  h.table = t;
  // Dirty from the start, so INFCLS stores even a table without records. Until then no file
  // exists, and a stored table of the same name stays as it was.
  h.dirty = true;
  qiro().h[slot] = std::move(h);
  handle = slot;
  status = kOk;
}

void INFCAT(Fstr cover, Fstr name, int32_t& handle, int32_t& status) {
  Ftext<128> dir;
  Ftext<8> word;
  Ftext<32> prefix;
  INFARC(cover, dir, word, prefix);
  std::string n = lower(name.str());
  // Cover /w/roads with the name PAT defines roads.pat in /w/qiro.
  std::string t = prefix.str() + "." + n;
  if (prefix.str().empty() || n.empty() || t.size() > 32) {
    handle = 0;
    status = kRefused;
    return;
  }
  INFDEF(Fstr(t), dir, word, 0, handle, status);
}

void INFCST(Fstr cover, Fstr name, Fstr table, int32_t& handle, int32_t& status) {
  handle = 0;
  table.clear();
  Ftext<128> dir;
  Ftext<8> word;
  Ftext<32> prefix;
  INFARC(cover, dir, word, prefix);
  std::string n = lower(name.str());
  std::string stem = prefix.str() + "." + n + "$";
  // The stem must leave room for 4 random characters: roads.pat$ has 10, giving a name of 14.
  if (prefix.str().empty() || n.empty() || stem.size() + 4 > 32 || table.len() < 32) {
    status = kRefused;
    return;
  }
  std::string dabs = absolute(dir.str());
  for (int tries = 0; tries < 64; ++tries) {
    std::string t = stem + random_text(4);
    if (table_exists(dabs, kWord, t)) continue;
    INFDEF(Fstr(t), dir, word, 0, handle, status);
    if (status != kOk) return;
    qiro().temps.push_back({dabs, kWord, t, ::getpid()});
    table.set(t);
    return;
  }
  status = kRefused;
}

void INFADI(const int32_t& handle, Fstr name, Fstr alt1, Fstr alt2, const int32_t* def, const int32_t& where,
            int32_t& status) {
  QHandle* h = qhandle(handle);
  if (!h) {
    status = kMissing;
    return;
  }
  Item it;
  it.name = upper(name.str());
  it.alt1 = upper(alt1.str());
  it.alt2 = upper(alt2.str());
  std::copy(def, def + mofeat::kItemDef, it.def);
  Table& t = h->t;
  // Everything is checked before the table is touched, so a refused item leaves the handle as it
  // was.
  if (!h->writable() || (where != mofeat::kAddLast && where != mofeat::kAddFirst) ||
      !good_item_name(it.name) || it.alt1.size() > 16 || it.alt2.size() > 16 || !valid_def(it.def) ||
      name_taken(t, it.name) || name_taken(t, it.alt1) || name_taken(t, it.alt2)) {
    status = kRefused;
    return;
  }
  // Taken before the layout changes, since relayout needs the old length and offset to read the
  // old records. With 8-byte records, a 4-byte item put first makes them 12 bytes long and moves
  // the old bytes to position 4; put last, it leaves them at 0.
  const int32_t oldlen = t.reclen;
  const uint64_t old_at = t.data_at;
  const std::vector<Item> old_items = t.items;
  bool first = where == mofeat::kAddFirst;
  if (first)
    t.items.insert(t.items.begin(), std::move(it));
  else
    t.items.push_back(std::move(it));
  t.layout();
  // Records held already grow by the new item: its bytes empty, the rest kept in place.
  if (t.store.is_open() &&
      !relayout(*h, oldlen, old_at, first ? t.items.front().width() : 0)) {
    // The store still holds the old records after a failed relayout, so the items must go back to
    // match it.
    t.items = old_items;
    t.layout();
    status = kWriteFailed;
    return;
  }
  h->dirty = true;
  status = kOk;
}

void INFHCP(const int32_t& from, const int32_t& to, int32_t& status) {
  QHandle* a = qhandle(from);
  QHandle* b = qhandle(to);
  if (!a || !b) {
    status = kMissing;
    return;
  }
  // Items are copied only into a table that has neither items nor records, so there is never old
  // data to convert.
  if (!b->writable() || !b->t.items.empty() || b->t.nrec != 0) {
    status = kRefused;
    return;
  }
  b->t.items = a->t.items;
  b->t.layout();
  // A table opened from a file has a head without items. Rewriting the file gives it the new head,
  // and with no records the old length of 0 is never used.
  if (b->t.store.is_open() && !relayout(*b, 0, b->t.data_at, 0)) {
    b->t.items.clear();
    b->t.layout();
    status = kWriteFailed;
    return;
  }
  b->dirty = true;
  status = kOk;
}

void INFITM(const int32_t& handle, const int32_t& n, Fstr name, int32_t* def, int32_t& status) {
  name.clear();
  QHandle* h = qhandle(handle);
  // Items count from 1, and a number past the last gives kMissing, so a caller can step through
  // until then.
  if (!h || n < 1 || static_cast<size_t>(n) > h->t.items.size()) {
    status = kMissing;
    return;
  }
  const Item& it = h->t.items[static_cast<size_t>(n) - 1];
  name.set(it.name);
  std::copy(it.def, it.def + mofeat::kItemDef, def);
  status = kOk;
}

void INFCLS(const int32_t& handle) {
  QHandle* h = qhandle(handle);
  if (!h) return;
  // The slot is emptied before anything is stored, so the handle is free again whatever happens
  // next. No status is returned; a failure is only reported.
  QHandle done = std::move(*h);
  *h = QHandle{};
  if (done.selection != 0) BITCLS(done.selection);
  if (!done.writable() || !done.dirty || done.erased) return;  // a file being written goes
  std::string temp;
  // The order matters: the file must exist, even for a table without records, then get its final
  // count, and only then be handed to store_table.
  if (!table_writable(done) || !finish_table_file(done.t, temp) ||
      store_table(done.dir_abs, done.word, done.table, temp) != kOk) {
    report("Cannot store QIRO table", join(done.dir_abs, done.table));
    // An attribute table of a coverage being built is part of it: without the table the
    // coverage is not complete, and it is never put in place.
    if (Pending* p = pending_for_table(done.dir_abs, done.table)) p->spoiled = true;
  }
}

void INFERS(Fstr table, Fstr dir, Fstr word, int32_t& status) {
  std::string t, d, dabs, w;
  if (!names(table, dir, word, t, d, dabs, w)) {
    status = kMissing;
    return;
  }
  // Open handles on the table are marked, or their INFCLS would store it again.
  for (int32_t i = 1; i <= mofeat::kMaxHandles; ++i) {
    QHandle& h = qiro().h[i];
    if (h.used && h.dir_abs == dabs && h.word == w && h.table == t) h.erased = true;
  }
  bool dropped = drop_deferred(dabs, w, t);
  int32_t st = erase_table(dabs, w, t);
  auto& temps = qiro().temps;
  temps.erase(
      std::remove_if(temps.begin(), temps.end(),
                     [&](const TempTable& x) { return x.dir_abs == dabs && x.word == w && x.table == t; }),
      temps.end());
  // Removing the table from either place counts as success.
  status = (dropped || st == kOk) ? kOk : st;
}

void INFRNF(Fstr from, Fstr to, Fstr dir, Fstr word, int32_t& status) {
  std::string f, t, d, dabs, w, d2, dabs2, w2;
  // Both names must lie in one directory of one word (a qualified name may place either).
  if (!names(from, dir, word, f, d, dabs, w) || !names(to, dir, word, t, d2, dabs2, w2) || dabs != dabs2 ||
      w != w2) {
    status = kRefused;
    return;
  }
  if (f == t) {
    status = table_exists(dabs, w, f) ? kOk : kMissing;
    return;
  }
  if (DeferredTable* df = find_deferred(dabs, w, f)) {
    // Dropping the target may move the entries of the list, so the source is looked up again
    // before its name is changed.
    drop_deferred(dabs, w, t);
    if ((df = find_deferred(dabs, w, f))) df->table = t;
    status = kOk;
  } else {
    status = rename_table(dabs, w, f, t);
    // A table kept back under the new name is dropped only after the rename succeeded, so a failed
    // rename loses nothing.
    if (status == kOk) drop_deferred(dabs, w, t);
  }
  if (status != kOk) return;
  for (int32_t i = 1; i <= mofeat::kMaxHandles; ++i) {
    QHandle& h = qiro().h[i];
    // Open handles follow the rename, so a later INFCLS stores under the new name and does not
    // bring the old one back.
    if (h.used && h.dir_abs == dabs && h.word == w && h.table == f) h.table = t;
  }
  auto& temps = qiro().temps;
  // A renamed table is no longer temporary, so erase_temp_tables will leave it alone.
  temps.erase(
      std::remove_if(temps.begin(), temps.end(),
                     [&](const TempTable& x) { return x.dir_abs == dabs && x.word == w && x.table == f; }),
      temps.end());
}

void INFINF(const int32_t& handle, const int32_t& code, int32_t& value) {
  QHandle* h = qhandle(handle);
  // Stays -1 for a bad handle or an unknown code.
  value = -1;
  if (!h) return;
  switch (code) {
    case 1:
      value = static_cast<int32_t>(h->t.items.size());
      break;
    case 2:
      value = h->t.reclen;
      break;
    case 6:
      value = h->t.nrec;
      break;
    case 16:
      value = 0;
      break;
    default:
      break;
  }
}

void INFOPT(const int32_t&, const int32_t&, const int32_t&) {}

// ---- Records -----------------------------------------------------------------------------

namespace {

// The selection of an open table, asked of feature slot 4 at the first use.
int32_t selection_of(QHandle& h) {
  if (!h.selection_asked) {
    // Set before asking, so the slot is asked once per handle even when it has no routine or gives
    // no selection; 0 means none.
    h.selection_asked = true;
    h.selection = 0;
    if (SlotRoutine select = FEAT_Slot(4)) {
      Ftext<32> table(h.table);
      Ftext<128> dir(h.dir_abs);
      Ftext<8> word(h.word);
      slot_as<void(Fstr, Fstr, Fstr, int32_t&)>(select)(table, dir, word, h.selection);
    }
  }
  return h.selection;
}

}  // namespace

void INFSEL(const int32_t& handle, int32_t& selected) {
  QHandle* h = qhandle(handle);
  selected = h && selection_of(*h) != 0 ? 1 : 0;
}

void INFGET(const int32_t& handle, const int32_t& recno, int32_t* rec, int32_t& status) {
  QHandle* h = qhandle(handle);
  if (!h) {
    status = kMissing;
    return;
  }
  // Record number 0 steps through the table. After record 4 the next is 5, or whatever BITNXT
  // makes of it when there is a selection, and status 1 marks the end.
  if (recno == 0) {
    const int32_t set = selection_of(*h);
    const int32_t after = h->selection_last + 1;
    int32_t next = after;
    if (set != 0) BITNXT(set, after, next);
    if (next < 1 || next > h->t.nrec) {
      status = 1;
      return;
    }
    // Moved on before the read, so a record that cannot be read does not stop the next call from
    // going further.
    h->selection_last = next;
    INFGET(handle, next, rec, status);
    return;
  }
  if (recno < 1 || recno > h->t.nrec) {
    status = kRefused;
    return;
  }
  const char* p = h->t.rec(recno);
  if (!p) {
    status = kCorrupt;
    return;
  }
  // Copies reclen bytes, so the caller's buffer must hold at least that many.
  std::memcpy(rec, p, static_cast<size_t>(h->t.reclen));
  status = kOk;
}

void INFPUT(const int32_t& handle, const int32_t& recno, const int32_t* rec, int32_t& status) {
  QHandle* h = qhandle(handle);
  if (!h) {
    status = kMissing;
    return;
  }
  Table& t = h->t;
  if (!h->writable() || recno < 1 || t.reclen == 0) {
    status = kRefused;
    return;
  }
  h->dirty = true;
  const size_t len = static_cast<size_t>(t.reclen);
  // Must come before data_at is used, because for a new table it creates the file and sets that
  // offset.
  bool ok = table_writable(*h);
  if (ok && recno <= t.nrec) {
    // Record 3 of 14-byte records lies 28 bytes after data_at.
    ok = t.store.write_at(t.data_at + static_cast<uint64_t>(recno - 1) * len, rec, len);
  } else if (ok) {
    // Records in between are empty.
    if (recno > t.nrec + 1) {
      std::vector<char> empty = t.empty_record();
      // With 2 records held, putting record 5 first appends empty records 3 and 4. Each is counted
      // as it is written, so the count still matches the file if one fails.
      while (ok && t.nrec < recno - 1) {
        ok = t.store.append(empty.data(), len);
        if (ok) ++t.nrec;
      }
    }
    ok = ok && t.store.append(rec, len);
    if (ok) t.nrec = recno;
  }
  status = ok ? kOk : kWriteFailed;
}
