// QIRO tables as the macro functions reach them: full names, dataset attribute tables, item
// ordinals and index names, and directory walks.
#include "mofeat/qiroat.h"

#include <cstring>
#include <string>
#include <vector>

#include "mofeat/qiro.h"
#include "qtab.h"

namespace mofeat_impl {
namespace {

// The extended item lookup switch of INFXTD.
int32_t g_extended = 1;

// Open directory walks by handle (index + 1).
constexpr int32_t kMaxWalks = 16;
// A walk owns the directory records moved into it when it is opened, so reads come from that
// snapshot and later changes to the directory file do not show in it.
struct Walk {
  bool used = false;
  std::vector<DirRec> recs;
};
// The slots are allocated on first use and never freed. The index counts from 0 and is not checked
// here, so callers test the handle against 1 to kMaxWalks first and pass handle - 1.
Walk& walk(int32_t i) {
  static Walk* walks = new Walk[kMaxWalks];
  return walks[i];
}

// The table name of a dataset's table of `code`, from its prefix; empty when none.
std::string dataset_table(const std::string& prefix, int32_t code, const std::string& sub) {
  // Code 6 is the only one that puts the subclass straight into the name: prefix "roads" with sub
  // "x" gives "roads.tatx".
  if (code == 6) return prefix + ".tat" + sub;
  if (code == mofeat::kTabVat) return prefix + ".vat";
  if (code == mofeat::kTabStack) return prefix + ".index";
  // The codes answered above never reach this range test. What passes it is 1 to 5, 7, 8 and 11,
  // and INFCOV names those tables.
  if (code < 1 || code > 11 || code == 9 || code == 10) return "";
  char table[33];
  INFCOV(Fstr(prefix), code, Fstr(sub), Fstr(table, 32));
  return lower(Fstr(table, 32).str());
}

}  // namespace
}  // namespace mofeat_impl

using namespace mofeat_impl;

void QIROPN(Fstr name, const int32_t& mode, int32_t& handle, int32_t& nrec, int32_t& reclen, int32_t& status) {
  // The outputs are zeroed before the mode is looked at, so a refused call still leaves handle 0.
  // Only mode 1 is accepted.
  handle = nrec = reclen = 0;
  if (mode != 1) {
    status = kRefused;
    return;
  }
  char dir[129], word[9], table[33];
  // INFPTH splits the full name into directory, word and table, the three parts VIVIRU needs to
  // open it. Each buffer has one byte more than the length given to its Fstr.
  INFPTH(name, Fstr(dir, 128), Fstr(word, 8), Fstr(table, 32));
  VIVIRU(Fstr(table, 32), Fstr(dir, 128), Fstr(word, 8), 1, handle, nrec, reclen, status);
}

void QIROAT(int32_t& handle, Fstr dataset, const int32_t& code, Fstr subclass, const int32_t& mode,
            int32_t& status) {
  // Unlike QIROPN, the table name is derived here from the dataset's prefix and the table code.
  // The record count and length that VIVIRU returns are dropped.
  handle = 0;
  char dir[129], word[9], prefix[33];
  INFARC(dataset, Fstr(dir, 128), Fstr(word, 8), Fstr(prefix, 32));
  std::string p = lower(Fstr(prefix, 32).str());
  std::string table = p.empty() ? "" : dataset_table(p, code, lower(subclass.str()));
  // An empty table name means that the dataset gave no prefix or that the code has no table. A
  // name over 32 characters is refused, not cut, since a cut name could match another table.
  if (mode != 1 || table.empty() || table.size() > 32) {
    status = kRefused;
    return;
  }
  int32_t nrec = 0, reclen = 0;
  VIVIRU(Fstr(table), Fstr(dir, 128), Fstr(word, 8), 1, handle, nrec, reclen, status);
}

void INFXTD(const int32_t& on) { g_extended = on != 0 ? 1 : 0; }
int32_t QIROXT() { return g_extended; }

void INFORD(const int32_t& handle, Fstr item, int32_t& ordinal) {
  // The ordinal is the item's position counted from 1, and 0 stands for both a bad handle and an
  // unknown item. Empty alternate names are skipped so that they cannot match.
  ordinal = 0;
  QHandle* h = qhandle(handle);
  if (h == nullptr) return;
  std::string n = upper(item.str());
  for (size_t i = 0; i < h->t.items.size(); ++i) {
    const Item& it = h->t.items[i];
    if (it.name == n || (!it.alt1.empty() && it.alt1 == n) || (!it.alt2.empty() && it.alt2 == n)) {
      ordinal = static_cast<int32_t>(i) + 1;
      return;
    }
  }
}

void INFCNM(const int32_t& handle, const int32_t& ordinal, Fstr name, int32_t& status) {
  name.clear();
  QHandle* h = qhandle(handle);
  if (h == nullptr || ordinal < 1 || ordinal > static_cast<int32_t>(h->t.items.size())) {
    status = kMissing;
    return;
  }
  // The directory is loaded again to get the table's file number. A failed load leaves rec at -1,
  // so it ends in the same kMissing as a table that is not listed.
  QDir d;
  int rec = -1;
  if (load_qdir(h->dir_abs, d) == kOk) rec = find_rec(d, h->word, h->table);
  int number = rec < 0 ? -1 : rec_number(d, d.recs[static_cast<size_t>(rec)]);
  if (number < 0) {
    status = kMissing;
    return;
  }
  // The index name is the table's path with the ordinal added: ordinal 3 gives the path followed
  // by ".i3". The file is not opened or looked for.
  std::string path = table_path(d, number) + ".i" + std::to_string(ordinal);
  // A path that does not fit is refused, and the name stays blank from the clear above, so the
  // caller never gets a shortened path.
  if (static_cast<int32_t>(path.size()) > name.len()) {
    status = kRefused;
    return;
  }
  name.set(path);
  status = kOk;
}

void INFBD0(Fstr workspace, Fstr user, Fstr dir) {
  (void)user;
  // Trailing slashes are dropped before the join, but a lone "/" is kept so that the root stays
  // the root. A blank workspace gives the relative name "qiro".
  std::string w = workspace.str();
  while (w.size() > 1 && w.back() == '/') w.pop_back();
  std::string d = w.empty() ? "qiro" : join(w, "qiro");
  if (static_cast<int32_t>(d.size()) > dir.len())
    dir.clear();
  else
    dir.set(d);
}

void QIROD0(Fstr dir, const int32_t& mode, int32_t& handle, int32_t& status) {
  handle = 0;
  if (mode != 1 || dir.str().empty()) {
    status = kRefused;
    return;
  }
  std::string dabs = absolute(dir.str());
  QDir d;
  status = load_qdir(dabs, d);
  if (status != kOk) return;
  // A good status from load_qdir is not enough here: the directory file itself must exist, or the
  // walk is reported as missing.
  if (!is_file(dir_file(dabs, d.conv))) {
    status = kMissing;
    return;
  }
  // The lowest free slot is taken and the records are moved, not copied, so d must not be used for
  // them afterwards. With all slots in use the loop falls through to kMissing and the handle stays
  // 0.
  for (int32_t i = 0; i < kMaxWalks; ++i) {
    if (walk(i).used) continue;
    walk(i).used = true;
    walk(i).recs = std::move(d.recs);
    handle = i + 1;
    return;
  }
  status = kMissing;
}

void IRDDIR(const int32_t& handle, const int32_t& n, char* record, int32_t& status) {
  if (handle < 1 || handle > kMaxWalks || !walk(handle - 1).used) {
    status = kMissing;
    return;
  }
  const auto& recs = walk(handle - 1).recs;
  // Records count from 1. The two failures differ: kMissing means no open walk, while kRefused
  // means n is outside it, as when a caller steps past the last record.
  if (n < 1 || n > static_cast<int32_t>(recs.size())) {
    status = kRefused;
    return;
  }
  std::memcpy(record, recs[static_cast<size_t>(n - 1)].data(), mofeat::kDirRecord);
  status = kOk;
}

int32_t IRDDEL(const char* record) {
  // The cast to unsigned char keeps bytes of 128 and above from turning negative. The two bytes
  // are read high byte first: 1 and 2 give 258.
  auto b = [&](int i) { return static_cast<int32_t>(static_cast<unsigned char>(record[i])); };
  return (b(62) << 8) | b(63);
}

void ICLOSE(const int32_t& handle) {
  // A handle out of range is ignored, and closing a slot twice changes nothing. The overload that
  // also takes a status closes raw data files, not walks.
  if (handle < 1 || handle > kMaxWalks) return;
  walk(handle - 1).used = false;
  walk(handle - 1).recs.clear();
}
