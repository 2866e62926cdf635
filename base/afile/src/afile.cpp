// Text files on logical units.
#include "afile/afile.h"

#include "mobase/lun.h"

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

// Takes a unit and opens the file on it in the mode; the unit is given back on failure.
bool open_on_unit(int32_t& unit, Fstr full, int32_t mode) {
  LUNGET(unit);
  if (unit < 0) return false;
  int32_t st = -1;
  MOPEN(unit, full, mode, st);
  if (st != 0) {
    LUNGIV(unit);
    return false;
  }
  return true;
}

}  // namespace

void AOPEN(int32_t& unit, Fstr name, int32_t& status) {
  status = -1;
  Ftext<128> full;
  if (!full_name(name, full) || !is_file(full)) return;
  if (!open_on_unit(unit, full, kRead)) return;
  MREWND(unit);
  ISOPENFILE(kOwner, full, 1, 0, unit);
  status = 0;
}

void ACREAT(int32_t& unit, Fstr name, int32_t& status) {
  status = -1;
  Ftext<128> full;
  if (!full_name(name, full) || is_directory(full)) return;
  // The create truncates an existing file in place and refuses a symbolic link, so a link
  // planted under the name cannot redirect the write.
  if (!open_on_unit(unit, full, kCreate)) return;
  int32_t st = -1;
  SETACL(full, st);
  if (st != 0) {
    MCLOSE(unit);
    LUNGIV(unit);
    return;
  }
  ISOPENFILE(kOwner, full, 2, 0, unit);
  status = 0;
}

void AAPPEN(int32_t& unit, Fstr name, int32_t& status) {
  status = -1;
  Ftext<128> full;
  if (!full_name(name, full) || !is_file(full)) return;
  // Opened for appending: the next line written follows the last one, also in an empty file.
  if (!open_on_unit(unit, full, kAppend)) return;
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
