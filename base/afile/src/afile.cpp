// Text files on logical units.
#include "afile/afile.h"

#include "mobase/lun.h"
#include "mobase/unit.h"

namespace {

constexpr int32_t kFullName = -17;
constexpr int32_t kRead = 1, kWrite = 2, kCreate = 3, kAppend = 4;
const char kOwner[] = "AFILE";

// The file's full name; false when the name is blank.
bool full_name(Fstr name, Fstr full) {
  if (name.blank()) return false;
  ANAME(name, full, kFullName);
  return !full.blank();
}

bool is_directory(Fstr full) {
  int32_t st = -1;
  DEXIST(full, st);
  return st == 0;
}

bool is_file(Fstr full) {
  int32_t st = -1;
  MEXIST(full, st);
  return st == 0 && !is_directory(full);
}

// A unit with the file open on it in the mode; the handle owns nothing when the open fails.
UnitHandle open_on_unit(Fstr full, int32_t mode) {
  UnitHandle unit = UnitHandle::take();
  if (!unit) return unit;
  int32_t st = -1;
  MOPEN(unit.get(), full, mode, st);
  if (st != 0) unit.reset();
  return unit;
}

}  // namespace

void AOPEN(int32_t& unit, Fstr name, int32_t& status) {
  status = -1;
  unit = 0;
  Ftext<128> full;
  if (!full_name(name, full) || !is_file(full)) return;
  UnitHandle held = open_on_unit(full, kRead);
  if (!held) return;
  unit = held.release();
  MREWND(unit);
  ISOPENFILE(kOwner, full, 1, 0, unit);
  status = 0;
}

void ACREAT(int32_t& unit, Fstr name, int32_t& status) {
  status = -1;
  unit = 0;
  Ftext<128> full;
  if (!full_name(name, full) || is_directory(full)) return;
  // The create truncates an existing file in place and refuses a symbolic link, so a link
  // planted under the name cannot redirect the write.
  UnitHandle held = open_on_unit(full, kCreate);
  if (!held) return;
  int32_t st = -1;
  SETACL(full, st);
  if (st != 0) return;
  unit = held.release();
  ISOPENFILE(kOwner, full, 2, 0, unit);
  status = 0;
}

void AAPPEN(int32_t& unit, Fstr name, int32_t& status) {
  status = -1;
  unit = 0;
  Ftext<128> full;
  if (!full_name(name, full) || !is_file(full)) return;
  // Opened for appending: the next line written follows the last one, also in an empty file.
  UnitHandle held = open_on_unit(full, kAppend);
  if (!held) return;
  unit = held.release();
  ISOPENFILE(kOwner, full, 2, 0, unit);
  status = 0;
}

void ACLOSE(const int32_t& unit) {
  Ftext<128> name;
  MUNAME(unit, name);
  MCLOSE(unit);
  ISCLOSEDFILE(kOwner, name, unit);
  LUNGIV(unit);
}
