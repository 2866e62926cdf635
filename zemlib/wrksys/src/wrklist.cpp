// The batch listers of coverages, images and TINs, the TIN test, and the QIRO listing's
// record counter.
#include <functional>
#include <string>

#include "imginf/imginf.h"
#include "mobase/dirs.h"
#include "mobase/lun.h"
#include "mofeat/wrk.h"
#include "wrksys/wrksys.h"

namespace {

constexpr int32_t kUserName = 0;
constexpr int32_t kTinHeader = 75, kTinHeader60 = 88;

// Field i of a caller's array whose first field is `first`.
Fstr field(Fstr first, int32_t i) { return Fstr(first.data() + static_cast<size_t>(i) * first.len(), first.len()); }

// One batch of a listing of the directory at `path`: the test takes the entry's full path and
// kind and gives true for a hit (with its second text, when there is one).
void list(Fstr path, const int32_t& batch, int32_t& position, Fstr names, Fstr seconds, int32_t& count,
          int32_t& status, bool scan, const std::function<bool(const std::string&, int32_t, std::string&)>& test) {
  int32_t reader = 0;
  DOPEN(path, reader, status);
  if (status != 0) return;
  const std::string dir = path.str();
  Ftext<256> entry;
  int32_t kind = 0, st = 0;
  for (int32_t i = 1; count < batch; ++i) {
    if (scan)
      DENTSC(reader, entry, kind, st);
    else
      DENTRY(reader, entry, kind, st);
    if (st != 0) break;
    if (i < position) continue;
    ++position;
    std::string second;
    if (!test(dir + "/" + entry.str(), kind, second)) continue;
    field(names, count).set(entry.trim());
    if (seconds.len() > 0) field(seconds, count).set(second);
    ++count;
  }
  DCLOSE(reader);
  status = st == -1 ? 0 : st;
}

bool resolved(Fstr name, Fstr path) {
  ANAME(name, path, kUserName);
  return !path.blank();
}

bool dir_exists(Fstr path) {
  int32_t st = -1;
  DEXIST(path, st);
  return st == 0;
}

}  // namespace

void WRKCOV(Fstr workspace, const int32_t& batch, int32_t& position, Fstr names, int32_t& count,
            int32_t& status) {
  count = 0;
  Ftext<128> path;
  int32_t flags = 0;
  if (resolved(workspace, path)) WRKEXI(path, flags);
  if (!(flags & 1)) {
    status = -1;
    return;
  }
  list(path, batch, position, names, Fstr(), count, status, false, [](const std::string& full, int32_t kind, std::string&) {
    return kind == kEntryDir && cexistC(full.c_str()) != 0;
  });
}

void WRKIMG(Fstr dir, const int32_t& batch, int32_t& position, Fstr names, Fstr types, int32_t& count,
            int32_t& status) {
  count = 0;
  Ftext<128> path;
  if (!resolved(dir, path) || !dir_exists(path)) {
    status = -1;
    return;
  }
  list(path, batch, position, names, types, count, status, true, [](const std::string& full, int32_t kind, std::string& type) {
    if (kind != kEntryFile && kind != kEntryDir) return false;
    Ftext<128> type_name;
    int32_t exists = 0;
    IMGEXI(Fstr(full), type_name, exists);
    type = type_name.str();
    return exists > 0;
  });
}

void WRKTIN(Fstr dir, const int32_t& batch, int32_t& position, Fstr names, int32_t& count, int32_t& status) {
  count = 0;
  Ftext<128> path;
  if (!resolved(dir, path) || !dir_exists(path)) {
    status = -1;
    return;
  }
  list(path, batch, position, names, Fstr(), count, status, false, [](const std::string& full, int32_t kind, std::string&) {
    if (kind != kEntryDir) return false;
    int32_t exists = 0;
    TINEXI(Fstr(full), exists);
    return exists != 0;
  });
}

void WRKGET(int32_t& record) { record = 0; }

void TINEXI(Fstr name, int32_t& exists) {
  exists = 0;
  for (int32_t code : {kTinHeader, kTinHeader60}) {
    Ftext<256> header;
    ANAME(name, header, code);
    int32_t st = -1;
    if (!header.f().blank()) AEXIST(header, st);
    if (st == 0) {
      exists = 1;
      return;
    }
  }
}
