// Opening and closing menu files, and the parts of a menu file handle.
#include "afile/afile.h"
#include "mobase/mes.h"
#include "qex/encsys.h"
#include "qex/mnfile.h"

namespace qex {

namespace {

void report(const char* tmpl, Fstr file) {
  MESCHR(file, file.lenchr(), 0);
  NONFTL(Fstr(tmpl), -1);
}

}  // namespace

void MNOPEN(Fstr file, int32_t& handle, int32_t& status) {
  handle = 0;
  int32_t unit = 0, st = 0;
  AOPEN(unit, file, st);
  if (st != 0) {
    report("Cannot open menu file %1%", file);
    status = st;
    return;
  }
  int32_t code = 0;
  const int32_t menu_files = 2;
  ENCOPN(file, menu_files, unit, code, st);
  if (st != 0) {
    // The test closes the file when it cannot read the header; otherwise it is closed here.
    if (unit != 0) ACLOSE(unit);
    report("Cannot read encoded menu file %1%", file);
    status = st;
    return;
  }
  handle = code == 0 ? unit : -(1000 * code + unit);
  status = 0;
}

void MNUNIT(const int32_t& handle, int32_t& unit, int32_t& code) {
  if (handle < 0) {
    code = handle / -1000;
    unit = (handle / 1000) * 1000 - handle;
  } else {
    code = 0;
    unit = handle;
  }
}

void MNCLOS(const int32_t& handle) {
  int32_t unit = 0, code = 0;
  MNUNIT(handle, unit, code);
  if (unit > 0) ACLOSE(unit);
}

}  // namespace qex
