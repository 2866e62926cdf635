// The checks of a value typed in place of a pick of a data-set, item, distinct-value, file,
// library or catalogue list, against the source that the list builder reads.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "body.h"
#include "mobase/chr.h"
#include "mobase/dirs.h"
#include "mobase/dte.h"
#include "mobase/lun.h"
#include "mobase/names.h"
#include "mobase/tok.h"
#include "mobase/wsnames.h"
#include "mofeat/qiro.h"
#include "mofeat/qiroat.h"
#include "mofeat/wrk.h"
#include "qex/funbuild.h"
#include "qex/funcheck.h"
#include "qex/fundset.h"
#include "qex/funitem.h"

namespace qex {

namespace {

std::string trim_right(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

std::string full_path(const std::string& name) {
  Ftext<256> full;
  ANAME(Fstr(name), full.f(), -17);
  return full.str();
}

std::string directory_of(const std::string& path) {
  Ftext<256> dir;
  EDIR(Fstr(path), dir.f());
  return dir.str();
}

std::string entry_of(const std::string& path) {
  Ftext<256> entry;
  EFILE(Fstr(path), entry.f());
  return entry.str();
}

std::string joined(const std::string& dir, const std::string& name) {
  Ftext<256> out;
  int32_t st = 0;
  EJOIN(Fstr(dir), Fstr(name), out.f(), st);
  return st == 0 ? out.str() : std::string();
}

bool exists(const std::string& name, const std::string& cls, int32_t kind, int32_t subkind) {
  int32_t found = 0;
  FUNEXI(Fstr(name), Fstr(cls), kind, subkind, found);
  return found == 1;
}

// A dataset path: the dataset's name (its last component) lower-cased, the directories above
// it as they are.
std::string dataset_path(const std::string& name) {
  return wsn_lower_dataset(full_path(name));
}

// Closes a table handle when it goes out of scope.
struct Table {
  int32_t handle = 0;
  ~Table() {
    if (handle != 0) INFCLS(handle);
  }
};

bool passes_type(int32_t filter, int32_t type) { return filter == 0 || filter == type || (filter == 7 && type > 2); }

// The extension of a file pattern (".txt"), ".*" when it has none.
std::string pattern_extension(const std::string& pattern) {
  Ftext<32> ext;
  EEXTSN(Fstr(entry_of(pattern)), ext.f());
  const std::string e = ext.str();
  return e.empty() ? ".*" : e;
}

// The entry of a directory of the listing subkind (1 files, 2 directories, 3 anything but
// files) whose name without its extension is the typed name, or that matches the typed name
// followed by the extension. Empty when none.
std::string entry_without_extension(const std::string& dir, const std::string& typed, const std::string& ext,
                                    int32_t subkind) {
  std::vector<DirEntry> entries;
  if (dentriesC(dir.c_str(), entries) != 0) return {};
  const std::string wild = typed + ext;
  for (const DirEntry& e : entries) {
    const bool file = e.kind == kEntryFile;
    if (subkind == 1 ? !file : subkind == 2 ? e.kind != kEntryDir : file) continue;
    Ftext<256> stem;
    ENAME(Fstr(e.name), stem.f());
    if (stem.str() == typed || CHRMWD(Fstr(wild), Fstr(e.name)) == 0) return e.name;
  }
  return {};
}

// The table of a QIRO directory whose name is the typed one or matches it followed by ".*"
// (names compared in lower case, as tables are stored). Empty when none.
std::string qiro_table_without_extension(const std::string& workspace, const std::string& typed) {
  Ftext<128> qdir;
  INFBD0(Fstr(workspace), Fstr("ZEM"), qdir.f());
  int32_t handle = 0, st = 0;
  QIROD0(qdir.f(), 1, handle, st);
  if (st != 0) return {};
  const std::string name = lower_case(typed), wild = name + ".*";
  std::string found;
  char rec[mofeat::kDirRecord];
  for (int32_t n = 1; found.empty(); ++n) {
    IRDDIR(handle, n, rec, st);
    if (st != 0) break;
    if (IRDDEL(rec) == 1) continue;
    const std::string table = Fstr(rec, 32).str();
    if (table == name || CHRMWD(Fstr(wild), Fstr(table)) == 0) found = table;
  }
  ICLOSE(handle);
  return found;
}

}  // namespace

void FUNVCV(std::string& text, const std::string& directory, const std::string& cls, int32_t kind, int32_t subkind,
            int32_t& status) {
  status = -1;
  std::string name = Fstr(text).str();
  if (name.empty()) return;
  if (!directory.empty() && name.find('/') == std::string::npos) name = joined(directory, name);
  if (name.empty() || !exists(name, cls, kind, subkind)) return;
  text = dataset_path(name);
  status = 0;
}

void FUNVIT(std::string& text, const std::string& dataset, const std::string& cls, int32_t kind, int32_t subkind,
            int32_t mode, int32_t type_filter, int32_t flags, int32_t& status) {
  Table t;
  FUNOIT(Fstr(dataset), Fstr(cls), kind, subkind, t.handle, status);
  if (status != 0) return;
  const std::string item = upper_case(Fstr(text).str());
  int32_t desc[mofeat::kItemDesc] = {}, found = 0;
  INFEXI(t.handle, Fstr(item), static_cast<int32_t>(item.size()), desc, found);
  status = -1;
  if (found != 1 || !passes_type(type_filter, desc[2])) return;
  // Every item of the feature library is ordinary: only -OTHER lets one pass the redefined mode.
  if ((flags & kChoiceOther) == 0 && mode == 2) return;
  text = item;
  status = 0;
}

void FUNVUN(std::string& text, const std::string& dataset, const std::string& cls, int32_t kind, int32_t subkind,
            const std::string& item, int32_t& status) {
  Table t;
  int32_t st = 0;
  FUNOIT(Fstr(dataset), Fstr(cls), kind, subkind, t.handle, st);
  if (st != 0) {
    status = 1;
    return;
  }
  int32_t desc[mofeat::kItemDesc] = {}, found = 0;
  const std::string item_name = Fstr(item).str();
  INFEXI(t.handle, Fstr(item_name), static_cast<int32_t>(item_name.size()), desc, found);
  if (found != 1) {
    status = 3;
    return;
  }
  const int32_t type = desc[2], decimals = desc[4];
  std::string typed = text.substr(0, std::min<size_t>(text.size(), 320));
  if (type != mofeat::kItemChar) typed = Fstr(typed).str();
  else typed = trim_right(typed);
  // The typed value in the form it is compared in.
  double number = 0;
  std::string printed;
  status = -1;
  switch (type) {
    case mofeat::kItemChar:
      break;
    case mofeat::kItemDate: {
      char format[6];
      MESRDF(Fstr(format, 6));
      DTENUM(Fstr(typed), Fstr(format, 6), number, st);
      if (st != 0) return;
      break;
    }
    case mofeat::kItemInt:
    case mofeat::kItemBinInt: {
      int32_t value = 0;
      DECINT(Fstr(typed), static_cast<int32_t>(typed.size()), value, st);
      if (st != 0) return;
      number = value;
      break;
    }
    default: {
      DECSTR(Fstr(typed), static_cast<int32_t>(typed.size()), number, st);
      if (st != 0) return;
      if (decimals >= 0) {
        char out[64];
        int32_t n = 0;
        CHRNUM(number, decimals, Fstr(out, 64), n);
        printed = Fstr(out, n).str();
      }
      break;
    }
  }
  int32_t nrec = 0, reclen = 0;
  INFINF(t.handle, 6, nrec);
  INFINF(t.handle, 2, reclen);
  std::vector<int32_t> rec(static_cast<size_t>(std::max(reclen, 0)) / 4 + 2, 0);
  bool match = false;
  for (int32_t r = 1; r <= nrec && !match; ++r) {
    INFGET(t.handle, r, rec.data(), st);
    if (st != 0) continue;
    double value = 0;
    Ftext<320> value_text;
    INFDEC(rec.data(), desc, value, value_text.f(), st);
    if (st != 0) continue;
    if (type == mofeat::kItemChar) match = trim_right(value_text.str()) == typed;
    else if ((type == mofeat::kItemNum || type == mofeat::kItemBinFloat) && decimals >= 0)
      match = value_text.str() == printed;
    else
      match = value == number;
  }
  if (!match) return;
  if (!printed.empty()) typed = printed;
  if (type != mofeat::kItemChar) {
    const size_t width = static_cast<size_t>(std::max(desc[3], 1));
    if (typed.size() < width) typed.insert(0, width - typed.size(), ' ');
  }
  text = typed;
  status = 0;
}

void FUNVFL(std::string& text, const std::string& pattern, int32_t kind, int32_t subkind, bool no_extension,
            int32_t& status) {
  status = -1;
  const std::string typed = Fstr(text).str();
  const std::string given = pattern.empty() ? "*" : pattern;
  if (kind == 60) {
    if (subkind == 4) {
      status = 0;
      return;
    }
    if (typed.empty()) return;
    const std::string dir = directory_of(full_path(given));
    std::string name = joined(dir, typed);
    if (no_extension) {
      const std::string entry = entry_without_extension(directory_of(name), entry_of(name), pattern_extension(given),
                                                        subkind);
      if (entry.empty()) return;
      name = joined(directory_of(name), entry);
    }
    const std::string full = full_path(name);
    int32_t st = -1;
    if (subkind == 1) AEXIST(Fstr(full), st);
    else if (subkind == 2) DEXIST(Fstr(full), st);
    else st = exists(full, "", 60, 3) ? 0 : -1;
    if (st != 0) return;
    // File names keep their case: the file system tells them apart.
    text = full;
    status = 0;
    return;
  }
  // QIRO tables: "directory!owner!table".
  if (typed.empty()) return;
  Ftext<128> dir;
  Ftext<8> word;
  Ftext<32> table;
  if (no_extension) {
    const std::string workspace = directory_of(full_path(given));
    const std::string found = qiro_table_without_extension(workspace, typed);
    if (found.empty()) return;
    INFBD0(Fstr(workspace), Fstr("ZEM"), dir.f());
    word.f().set("ZEM");
    table.f().set(found);
  } else {
    INFPTH(Fstr(typed), dir.f(), word.f(), table.f());
    if (given != "*" && typed.find('/') == std::string::npos) {
      Ftext<128> pdir;
      Ftext<8> pword;
      Ftext<32> ptable;
      INFPTH(Fstr(given), pdir.f(), pword.f(), ptable.f());
      dir.f().set(pdir.str());
    }
    int32_t found = 0;
    INFEXF(table.f(), dir.f(), word.f(), found);
    if (found != 1) return;
  }
  Ftext<128> full;
  ANAME(dir.f(), full.f(), 0);
  text = full.str() + "!" + std::string(word.c, 8) + "!" + lower_case(table.str());
  status = 0;
}

// A typed library (kind 10), tile (11) or layer (21 to 24) of a map library: accepted upper-cased
// when it exists; a layer of kind 22 to 24 must also hold a data set of kind - 20.
void FUNVLB(std::string& text, const std::string& library, int32_t kind, int32_t subkind, int32_t& status) {
  const std::string name = upper_case(Fstr(text).str());
  status = -1;
  if (name.empty()) return;
  int32_t exists = 0;
  if (kind == 10) {
    FUNEXI(Fstr(name), Fstr(""), 10, 1, exists);
  } else if (!library.empty()) {
    Ftext<128> path;
    int32_t st = -1;
    FUNLNM(Fstr(library), Fstr(name), kind == 11 ? 2 : 1, path.f(), st);
    exists = st == 0 ? 1 : 0;
    if (exists && kind > 21) FUNEXI(path.f(), Fstr(""), kind - 20, subkind, exists);
  }
  if (exists == 0) return;
  text = name;
  status = 0;
}

void FUNVDB(std::string&, const std::string&, int32_t, int32_t, int32_t& status) { status = -1; }

void FUNVTN(std::string& text, const std::string& directory, int32_t& status) {
  status = -1;
  const std::string typed = Fstr(text).str();
  if (typed.empty()) return;
  const std::string path = joined(directory, typed);
  if (path.empty() || !exists(path, "", 30, 1)) return;
  text = dataset_path(path);
  status = 0;
}

}  // namespace qex
