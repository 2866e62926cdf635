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
  // A name that resolves to blank skips WRKEXI and leaves flags at 0, so it ends in the same -1 as
  // a directory that is no workspace.
  if (resolved(workspace, path)) WRKEXI(path, flags);
  if (!(flags & 1)) {
    status = -1;
    return;
  }
  // The filter decides which entries are listed; the kind is tested first, so cexistC runs only on
  // directories.
  dbatchC(path, batch, position, names, Fstr(), count, status, [](const std::string& full, int32_t kind, std::string&) {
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
  // This filter also fills the type text that goes with each name, which the coverage and TIN
  // listers leave unused by passing an empty types field.
  dbatchC(path, batch, position, names, types, count, status, [](const std::string& full, int32_t kind, std::string& type) {
    // An image may be a file or a directory, so both go on to IMGEXI; other kinds are refused
    // without a test.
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
  // TINEXI does the test here, so a directory is listed when either of the two header files is
  // present.
  dbatchC(path, batch, position, names, Fstr(), count, status, [](const std::string& full, int32_t kind, std::string&) {
    if (kind != kEntryDir) return false;
    int32_t exists = 0;
    TINEXI(Fstr(full), exists);
    return exists != 0;
  });
}

void WRKGET(int32_t& record) { record = 0; }

void TINEXI(Fstr name, int32_t& exists) {
  exists = 0;
  // The headers are tried in this order and the first one found settles the answer.
  for (int32_t code : {kTinHeader, kTinHeader60}) {
    Ftext<256> header;
    ANAME(name, header, code);
    // The status starts at -1 on each pass, so a header name that resolves to blank counts as
    // absent.
    int32_t st = -1;
    if (!header.f().blank()) AEXIST(header, st);
    if (st == 0) {
      exists = 1;
      return;
    }
  }
}
