// QIRO table files and QIRO directories: reading and checking, writing, entering and erasing
// tables, and the tables kept back for coverages being built.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>

#include "mobase/wsnames.h"
#include "qtab.h"
#include "trust.h"

namespace mofeat_impl {

namespace {

// Reads, checks and writes two binary formats: table files, made of a head, item entries and
// fixed-length records, and directory files that tie a word and a table name to a numbered table
// file. Committing, erasing and renaming each load the directory under a DirLock, change its
// records and save it whole. store_table keeps a table back when a pending coverage claims it and
// commits it otherwise, so table_names and table_exists look in both places.
const int32_t kMagicTable = magic_word("MFQT");
const int32_t kMagicDir = magic_word("MFQD");
constexpr int32_t kTableVersion = 1;
constexpr int32_t kDirVersion = 1;
// Three 16-byte names, the definition and a 4-byte position; open_table_file and table_head must
// agree on this size.
constexpr size_t kItemBytes = 96;
constexpr int32_t kMaxItems = 4096;

int32_t corrupt(const char* what, const std::string& path) {
  report(what, path);
  return kCorrupt;
}

// Strips trailing blanks and NULs, so that fixed-width text compares equal to plain strings.
std::string field(const char* p, size_t n) {
  std::string s(p, n);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}


// The limit follows the digits make_rec writes: four under Conv::New, otherwise three.
int max_number(Conv c) { return c == Conv::New ? 9999 : 999; }

// Lays out a live record: table name in bytes 0 to 31, file stem in 32 to 39, word in 40 to 47,
// zero in byte 63. Number 7 gives the stem ZEM0007 under Conv::New and ZEM007 otherwise, padded
// with blanks to eight bytes.
DirRec make_rec(const QDir& d, const std::string& word, const std::string& table, int number) {
  DirRec r;
  r.fill('\0');
  std::string name = table.substr(0, 32);
  std::fill(r.begin(), r.begin() + 32, ' ');
  std::copy(name.begin(), name.end(), r.begin());
  char stem[16];
  if (d.conv == Conv::New)
    std::snprintf(stem, sizeof stem, "ZEM%04d ", number);
  else
    std::snprintf(stem, sizeof stem, "ZEM%03d  ", number);
  std::copy(stem, stem + 8, r.begin() + 32);
  std::fill(r.begin() + 40, r.begin() + 48, ' ');
  std::copy(word.begin(), word.begin() + std::min<size_t>(word.size(), 8), r.begin() + 40);
  r[78] = r[79] = ' ';
  return r;
}

bool same(const std::string& a, const std::string& b) { return a == b; }

}  // namespace

// ---- Tables ------------------------------------------------------------------------------

bool valid_def(const int32_t* def) {
  // The first two words are the type and the width, and each type admits its own widths: type 5
  // with width 4 passes, with width 3 it is refused.
  int32_t t = def[0], w = def[1];
  if (def[2] < 1 || def[2] > 1024 || def[3] < -1 || def[3] > 30) return false;
  switch (t) {
    case 1:
      return w == 8;
    case 2:
      return w >= 1 && w <= 320;
    case 3:
      return w >= 1 && w <= 16;
    case 4:
      return w >= 1 && w <= 32;
    case 5:
      return w == 1 || w == 2 || w == 4;
    case 6:
      return w == 4 || w == 8;
    default:
      return false;
  }
}

// Items of types 1 to 4 are filled with blanks and the others with zero bytes. The positions must
// be current, so layout() has to run first.
std::vector<char> Table::empty_record() const {
  std::vector<char> r(static_cast<size_t>(reclen), '\0');
  for (auto& it : items)
    if (it.type() <= 4) std::fill(r.begin() + it.pos, r.begin() + it.pos + it.width(), ' ');
  return r;
}

// Packs the items without gaps: widths 4, 8 and 2 get positions 0, 4 and 12 and a record length of
// 14. It must run after each change to the items.
void Table::layout() {
  int32_t at = 0;
  for (auto& it : items) {
    it.pos = at;
    at += it.width();
  }
  reclen = at;
}

int32_t open_table_file(const std::string& path, Table& t) {
  t = Table{};
  int32_t st = t.store.open_read(path);
  if (st != kOk) return st;
  const uint64_t size = t.store.size();
  if (size < 32) return corrupt("Truncated file", path);
  std::string head(t.store.view(0, 32), 32);
  Reader r(head);
  int32_t magic = r.i32(), version = r.i32(), reclen = r.i32(), nrec = r.i32(), nitems = r.i32();
  if (magic != kMagicTable) return corrupt("Bad magic word in file", path);
  if (version != kTableVersion) return corrupt("Unknown format version of file", path);
  // new_table_file writes -1 as the count and finish_table_file replaces it, so -1 marks a file
  // whose writing never ended.
  if (nrec == -1) return corrupt("Incomplete file", path);
  if (nitems < 0 || nitems > kMaxItems || reclen < 0 || nrec < 0)
    return corrupt("Negative length in file", path);
  // Three items end at 32 + 3 * 96 = 320, where the records begin.
  const uint64_t items_end = 32 + static_cast<uint64_t>(nitems) * kItemBytes;
  if (items_end > size) return corrupt("Item count past the end of file", path);
  std::string entries(t.store.view(32, items_end - 32), items_end - 32);
  Reader e(entries);
  int32_t at = 0;
  for (int32_t i = 0; i < nitems; ++i) {
    char names[48];
    Item it;
    e.take(names, sizeof names);
    e.take(it.def, sizeof it.def);
    it.pos = e.i32();
    it.name = field(names, 16);
    it.alt1 = field(names + 16, 16);
    it.alt2 = field(names + 32, 16);
    // Positions must be exactly the packed ones layout() would give; a gap or an overlap is
    // refused.
    if (it.name.empty() || !valid_def(it.def) || it.pos != at)
      return corrupt("Bad item definition in file", path);
    at += it.width();
    t.items.push_back(std::move(it));
  }
  // With a zero record length any record count would pass the size checks below, so only a count
  // of 0 is accepted.
  if (at != reclen || (reclen == 0 && nrec != 0)) return corrupt("Bad record length in file", path);
  // Two non-negative 32-bit factors cannot overflow 64 bits. The records must fill the rest of the
  // file exactly, neither more nor less.
  uint64_t need = static_cast<uint64_t>(nrec) * static_cast<uint64_t>(reclen);
  if (need > size - items_end) return corrupt("Record count past the end of file", path);
  if (need < size - items_end) return corrupt("Bytes after the last record of file", path);
  t.reclen = reclen;
  t.nrec = nrec;
  t.data_at = items_end;
  return kOk;
}

// The count is a parameter rather than t.nrec, so a head can be written with -1 while the records
// are still to come.
std::string table_head(const Table& t, int32_t nrec) {
  Writer w;
  w.i32(kMagicTable);
  w.i32(kTableVersion);
  w.i32(t.reclen);
  w.i32(nrec);
  w.i32(static_cast<int32_t>(t.items.size()));
  w.zeros(12);
  for (auto& it : t.items) {
    w.text(it.name, 16);
    w.text(it.alt1, 16);
    w.text(it.alt2, 16);
    w.bytes(it.def, sizeof it.def);
    w.i32(it.pos);
  }
  return std::move(w.b);
}

bool new_table_file(const Table& t, const std::string& dir, FileStore& out) {
  std::string head = table_head(t, -1);
  return out.create(dir, "zemtab") && out.append(head.data(), head.size());
}

// Magic word, version and record length take bytes 0 to 11, so the count sits at byte 12. Writing
// it is the last change before the file is finished, and from then on open_table_file accepts it.
bool finish_table_file(Table& t, std::string& temp) {
  return t.store.is_temp() && t.store.write_at(12, &t.nrec, 4) && t.store.finish(temp);
}

// ---- Directories -------------------------------------------------------------------------

bool save_qdir(const QDir& d) {
  Writer w;
  w.i32(kMagicDir);
  w.i32(kDirVersion);
  // The record size; load_qdir refuses a file that states another.
  w.i32(380);
  w.i32(static_cast<int32_t>(d.recs.size()));
  for (auto& r : d.recs) w.bytes(r.data(), r.size());
  return write_atomic(dir_file(d.dir, d.conv), w.b);
}


std::string dir_file(const std::string& dir, Conv conv) { return join(dir, wsn_qiro_file(names_of(conv))); }

// Table names come back in lower case and words in upper case. find_rec compares exactly, so its
// callers must pass names normalised the same way.
std::string rec_table(const DirRec& r) { return lower(field(r.data(), 32)); }
std::string rec_word(const DirRec& r) { return upper(field(r.data() + 40, 8)); }

// Reads the number back from the stem, or gives -1 when it does not fit the convention. ZEM012
// followed by two blanks is 12 with three digits, but -1 under Conv::New, where the fourth digit
// would be a blank.
int rec_number(const QDir& d, const DirRec& r) {
  const char* s = r.data() + 32;
  if (s[0] != 'Z' || s[1] != 'E' || s[2] != 'M') return -1;
  int digits = d.conv == Conv::New ? 4 : 3;
  int n = 0;
  for (int i = 0; i < digits; ++i) {
    char c = s[3 + i];
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  for (int i = 3 + digits; i < 8; ++i)
    if (s[i] != ' ') return -1;
  return n;
}

std::string table_path(const QDir& d, int number) {
  return join(d.dir, wsn_table_file(names_of(d.conv), number, "dat"));
}

int32_t load_qdir(const std::string& dir_abs, QDir& d) {
  d = QDir{};
  d.dir = dir_abs;
  // The directory file of its convention; a QIRO directory without one takes the session's.
  d.conv = conv_of(wsn_qiro(dir_abs));
  std::string path = dir_file(dir_abs, d.conv);
  std::string bytes;
  int32_t st = read_file(path, bytes);
  // No directory file counts as an empty directory, so a first table can be committed there.
  if (st == kMissing) return kOk;
  if (st != kOk) return corrupt(unreadable_text().c_str(), path);
  Reader r(bytes);
  int32_t magic = r.i32(), version = r.i32(), size = r.i32(), count = r.i32();
  if (r.bad) return corrupt("Truncated file", path);
  if (magic != kMagicDir) return corrupt("Bad magic word in file", path);
  if (version != kDirVersion || size != 380) return corrupt("Unknown format version of file", path);
  if (count < 0) return corrupt("Negative record count in file", path);
  // Multiplied in 64 bits, so a huge count cannot wrap round and pass. Three records need exactly
  // 1140 bytes.
  if (static_cast<uint64_t>(count) * 380 > r.left())
    return corrupt("Record count past the end of file", path);
  if (static_cast<uint64_t>(count) * 380 < r.left())
    return corrupt("Bytes after the last record of file", path);
  d.recs.resize(static_cast<size_t>(count));
  for (auto& rec : d.recs) {
    r.take(rec.data(), rec.size());
    // Byte 63 is 0 for a live record and 1 for an erased one. Only live records need a name and a
    // valid number; erased slots are just kept for reuse.
    if (rec[63] != 0 && rec[63] != 1) return corrupt("Bad directory record in file", path);
    if (rec[63] == 0 && (rec_table(rec).empty() || rec_number(d, rec) < 0))
      return corrupt("Bad directory record in file", path);
  }
  return kOk;
}

int32_t ensure_qdir(const std::string& workspace, Conv conv) {
  if (!is_dir(workspace)) return kMissing;
  const std::string q = join(workspace, "qiro");
  // Looking again after a failed mkdir accepts a directory that another process made in the
  // meantime.
  if (!is_dir(q) && ::mkdir(q.c_str(), 0777) != 0 && !is_dir(q)) return kMissing;
  DirLock lock(q);
  // A directory file of either convention is enough. The test is made under the lock, so an
  // existing directory is not overwritten with an empty one.
  if (is_file(dir_file(q, Conv::New)) || is_file(dir_file(q, Conv::Pre))) return kOk;
  QDir d;
  d.dir = q;
  d.conv = conv;
  return save_qdir(d) ? kOk : kWriteFailed;
}

int find_rec(const QDir& d, const std::string& word, const std::string& table) {
  for (size_t i = 0; i < d.recs.size(); ++i) {
    const DirRec& r = d.recs[i];
    // Erased records keep their old names, so they must be skipped here.
    if (r[63] == 0 && same(rec_table(r), table) && same(rec_word(r), word)) return static_cast<int>(i);
  }
  return -1;
}

int32_t commit_table(const std::string& dir_abs, const std::string& word, const std::string& table,
                     const std::string& temp) {
  DirLock lock(dir_abs);
  QDir d;
  if (load_qdir(dir_abs, d) != kOk) {
    ::unlink(temp.c_str());
    transient_forget(temp);
    return kCorrupt;
  }
  // A table already listed keeps its number and has its file replaced; a new one takes the lowest
  // free number.
  int i = find_rec(d, word, table);
  if (i >= 0) {
    DirRec& r = d.recs[static_cast<size_t>(i)];
    r[78] = r[79] = ' ';  // the table's data is its own file from now on
    std::string path = table_path(d, rec_number(d, r));
    if (!commit_file(temp, path)) return kWriteFailed;
    return save_qdir(d) ? kOk : kWriteFailed;
  }
  std::set<int> used;
  for (auto& r : d.recs)
    if (r[63] == 0) used.insert(rec_number(d, r));
  int number = 0;
  for (int n = 1; n <= max_number(d.conv); ++n) {
    // The disk is checked as well as the records, so a stray table file that no record names is
    // not overwritten.
    if (!used.count(n) && !exists(table_path(d, n))) {
      number = n;
      break;
    }
  }
  if (number == 0) {
    ::unlink(temp.c_str());
    transient_forget(temp);
    report("No free table number in QIRO directory", dir_abs);
    return kWriteFailed;
  }
  std::string path = table_path(d, number);
  // The file is put in place before the directory is saved, so a saved record does not name a file
  // that has yet to arrive.
  if (!commit_file(temp, path)) return kWriteFailed;
  DirRec rec = make_rec(d, word, table, number);
  // An erased slot is filled first, which keeps the directory from growing with each erase and
  // commit.
  auto slot = std::find_if(d.recs.begin(), d.recs.end(), [](const DirRec& r) { return r[63] == 1; });
  if (slot != d.recs.end())
    *slot = rec;
  else
    d.recs.push_back(rec);
  // If the record cannot be saved, the new file is removed again, since nothing would refer to it
  // and it would block its number.
  if (!save_qdir(d)) {
    ::unlink(path.c_str());
    return kWriteFailed;
  }
  return kOk;
}

int32_t erase_table(const std::string& dir_abs, const std::string& word, const std::string& table) {
  if (!is_dir(dir_abs)) return kMissing;
  DirLock lock(dir_abs);
  QDir d;
  if (load_qdir(dir_abs, d) != kOk) return kCorrupt;
  int i = find_rec(d, word, table);
  if (i < 0) return kMissing;
  DirRec& r = d.recs[static_cast<size_t>(i)];
  std::string path = table_path(d, rec_number(d, r));
  r[63] = 1;
  // Saved before the file is unlinked: when saving fails, the table is still listed and its data
  // still there.
  if (!save_qdir(d)) return kWriteFailed;
  ::unlink(path.c_str());
  return kOk;
}

int32_t rename_table(const std::string& dir_abs, const std::string& word, const std::string& from,
                     const std::string& to) {
  if (!is_dir(dir_abs)) return kMissing;
  DirLock lock(dir_abs);
  QDir d;
  if (load_qdir(dir_abs, d) != kOk) return kCorrupt;
  int i = find_rec(d, word, from);
  if (i < 0) return kMissing;
  std::string gone;
  int j = find_rec(d, word, to);
  // A table already holding the new name is replaced: its record is marked erased now, but its
  // file goes only after the directory is saved. The test j != i protects a table renamed to its
  // own name.
  if (j >= 0 && j != i) {
    gone = table_path(d, rec_number(d, d.recs[static_cast<size_t>(j)]));
    d.recs[static_cast<size_t>(j)][63] = 1;
  }
  DirRec& r = d.recs[static_cast<size_t>(i)];
  // Only the name field changes; the number stays, so the data file need not move.
  std::fill(r.begin(), r.begin() + 32, ' ');
  std::copy(to.begin(), to.begin() + static_cast<long>(std::min<size_t>(to.size(), 32)), r.begin());
  if (!save_qdir(d)) return kWriteFailed;
  if (!gone.empty()) ::unlink(gone.c_str());
  return kOk;
}

// The pointer leads into a pending coverage's own list, so adding or dropping entries there may
// invalidate it. Look the table up again after such a change, as INFRNF does.
DeferredTable* find_deferred(const std::string& dir_abs, const std::string& word, const std::string& table) {
  for (Pending* p : live_pendings())
    for (auto& t : p->tables)
      if (t.dir == dir_abs && t.word == word && t.table == table) return &t;
  return nullptr;
}

bool drop_deferred(const std::string& dir_abs, const std::string& word, const std::string& table) {
  for (Pending* p : live_pendings()) {
    for (auto it = p->tables.begin(); it != p->tables.end(); ++it) {
      if (it->dir == dir_abs && it->word == word && it->table == table) {
        ::unlink(it->temp.c_str());
        transient_forget(it->temp);
        p->tables.erase(it);
        // Returning at once also keeps the loop from advancing the erased iterator.
        return true;
      }
    }
  }
  return false;
}

int32_t store_table(const std::string& dir_abs, const std::string& word, const std::string& table,
                    const std::string& temp) {
  if (Pending* p = pending_for_table(dir_abs, table)) {
    // An earlier table of the same name is dropped with its temporary file, so the latest one
    // stored is the one kept.
    drop_deferred(dir_abs, word, table);
    p->tables.push_back({dir_abs, word, table, temp});
    return kOk;
  }
  return commit_table(dir_abs, word, table, temp);
}

void erase_cover_tables(const std::string& dir_abs, const std::string& prefix,
                        const std::vector<std::string>& keep) {
  if (!is_dir(dir_abs)) return;
  // The lock covers only the reading, because erase_table takes its own lock and loads the
  // directory afresh for each table.
  QDir d;
  {
    DirLock lock(dir_abs);
    if (load_qdir(dir_abs, d) != kOk) return;
  }
  for (auto& r : d.recs) {
    if (r[63] != 0) continue;
    std::string name = rec_table(r);
    // Only names of the form prefix, dot and one more part match: for roads, roads.pat does, while
    // roads2.pat and roads.a.b do not.
    if (name.size() <= prefix.size() + 1 || name.compare(0, prefix.size(), prefix) != 0 ||
        name[prefix.size()] != '.' || name.find('.', prefix.size() + 1) != std::string::npos)
      continue;
    if (std::find(keep.begin(), keep.end(), name) != keep.end()) continue;
    erase_table(dir_abs, rec_word(r), name);
  }
}

std::vector<std::string> table_names(const std::string& dir_abs, const std::string& word) {
  std::vector<std::string> names;
  QDir d;
  // A directory that cannot be loaded just adds no names; the tables kept back are still listed.
  if (is_dir(dir_abs) && load_qdir(dir_abs, d) == kOk)
    for (auto& r : d.recs)
      if (r[63] == 0 && rec_word(r) == word) names.push_back(rec_table(r));
  for (Pending* p : live_pendings())
    for (auto& t : p->tables)
      if (t.dir == dir_abs && t.word == word && std::find(names.begin(), names.end(), t.table) == names.end())
        names.push_back(t.table);
  std::sort(names.begin(), names.end());
  return names;
}

bool table_exists(const std::string& dir_abs, const std::string& word, const std::string& table) {
  if (find_deferred(dir_abs, word, table)) return true;
  QDir d;
  return is_dir(dir_abs) && load_qdir(dir_abs, d) == kOk && find_rec(d, word, table) >= 0;
}

}  // namespace mofeat_impl
