// Workspace operations: create, make current, copy (with EXTERNAL and the conversion to the
// session's file-name convention), rename and delete.
#include "mobase/dirs.h"
#include "mobase/lun.h"
#include "mobase/names.h"
#include "mobase/prog.h"
#include "mobase/wsnames.h"
#include "mofeat/wrk.h"
#include "wrksys/convert.h"
#include "wrksys/external.h"
#include "wrksys/wrksys.h"

namespace {

constexpr int32_t kUserName = 0;

// The name resolved into a path; false when it resolves to nothing (blank, or too long).
bool resolve(Fstr name, Fstr path) {
  ANAME(name, path, kUserName);
  return !path.blank();
}

bool is_workspace(Fstr path) {
  int32_t flags = 0;
  WRKEXI(path, flags);
  return (flags & 1) != 0;
}

bool dir_exists(Fstr path) {
  int32_t st = -1;
  DEXIST(path, st);
  return st == 0;
}

}  // namespace

void WRKCRE(Fstr name, int32_t& status) {
  Ftext<128> path;
  if (!resolve(name, path)) {
    status = -1;
    return;
  }
  if (is_workspace(path)) {
    status = -1;
    return;
  }
  if (!dir_exists(path)) {
    DCREAT(path, status);
    if (status != 0) return;
  }
  DPUSH(path, status);
  if (status != 0) return;
  Ftext<128> dummy;
  ANAME(Fstr("DUMMY"), dummy, kUserName);
  CREIFT(dummy, status);
  DPOP();
}

void WRKSET(Fstr name, int32_t& status) {
  const bool workspace = is_workspace(name);
  Ftext<128> path;
  int32_t st = -1;
  if (resolve(name, path)) DSET(path, st);
  if (st != 0) DSET(name, st);
  if (st != 0) {
    status = -2;
    return;
  }
  status = workspace ? 0 : -1;
}

void WRKCPY(Fstr from, Fstr to, int32_t& status) {
  Ftext<128> source, target;
  if (!resolve(from, source) || !is_workspace(source)) {
    status = -1;
    return;
  }
  if (!resolve(to, target) || is_workspace(target) || dir_exists(target)) {
    status = -2;
    return;
  }
  int32_t st = 0;
  DDCOPY(source, target, st);
  if (st != 0) {
    status = -3;  // the copy removed what it made
    return;
  }
  // From here on a failure keeps the copy as it stands: its messages say what is in it.
  EXTALL(target, st);
  if (st != 0) {
    status = -4;
    return;
  }
  // The copy takes the session's file-name convention.
  Ftext<128> test;
  EJOIN(target, Fstr("TEST"), test, st);
  const bool session_new = YES83ISON() != 0, copy_new = IS83WORKSPACE(test) != 0;
  const int32_t direction = session_new && !copy_new ? 2 : !session_new && copy_new ? 1 : 0;
  if (direction != 0) {
    int32_t converted = 0;
    wrkcnvC(direction, target, converted);
    RESETQIRO83();
    RESET83();
    if (converted != 0) {
      status = -4;
      return;
    }
  }
  status = 0;
}

void WRKRNM(Fstr from, Fstr to, int32_t& status) {
  status = -1;
  Ftext<128> old_path, new_path;
  if (!resolve(from, old_path) || !is_workspace(old_path)) return;
  if (!resolve(to, new_path) || is_workspace(new_path) || dir_exists(new_path)) return;
  int32_t st = 0;
  DRENAM(old_path, new_path, st);
  if (st != 0) return;
  EXTALL(new_path, status);
}

void WRKDEL(Fstr name, int32_t& status) {
  Ftext<128> path;
  if (!resolve(name, path) || !is_workspace(path)) {
    status = -1;
    return;
  }
  DDELET(path, status);
}
