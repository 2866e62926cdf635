// Graphic-file numbering.
#include "driver/picexi.h"

#include <cctype>
#include <string>

#include "mobase/chr.h"
#include "mobase/dirs.h"
#include "mobase/lun.h"
#include "mobase/names.h"

namespace {

// Characters 2 to 5 of the base name read as a four-character integer (blanks allowed before
// the digits, a sign before the first digit); false when they are not one.
bool number_of(const std::string& base, int32_t* out) {
  // The caller has already checked for five characters, so there is text from index 1 on: "E0012"
  // gives "0012".
  std::string field = base.substr(1, 4);
  size_t i = 0;
  while (i < field.size() && field[i] == ' ') ++i;
  bool negative = false;
  // One sign may follow the blanks, and digits must follow at once: " -12" reads as -12, while "-
  // 12" fails at the blank.
  if (i < field.size() && (field[i] == '+' || field[i] == '-')) negative = field[i++] == '-';
  if (i == field.size()) return false;
  int32_t n = 0;
  for (; i < field.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(field[i]))) return false;
    n = n * 10 + (field[i] - '0');
  }
  *out = negative ? -n : n;
  return true;
}

}  // namespace

void PICEXI(Fstr directory, int32_t& highest, int32_t& status) {
  highest = 0;
  status = 1;
  char path[129];
  Fstr full(path, 128);
  ANAME(directory, full, 0);
  int32_t reader = 0, opened = 0;
  DOPEN(full, reader, opened);
  // highest is still 0 and status still 1 here, and no reader has been opened that would need
  // DCLOSE.
  if (opened != 0) return;
  bool graphic = false, foreign = false;
  for (;;) {
    char entry[129];
    Fstr name(entry, 128);
    int32_t kind = 0, got = 0;
    DENTRY(reader, name, kind, got);
    if (got != 0) break;
    if (name.trim() == "." || name.trim() == "..") continue;
    char baseField[33], extField[5];
    Fstr base(baseField, 32), ext(extField, 4);
    ENAME(name, base);
    EEXTSN(name, ext);
    CHRCAS(base);
    CHRCAS(ext);
    int32_t length = LENCHR(base);
    std::string b(base.trim()), e(ext.trim());
    int32_t number = 0;
    // The length test must stand before number_of, which relies on five characters. "E0012.PLT"
    // counts as 12, and a negative number marks a graphic without raising highest.
    if ((e == ".PLT" || e == ".GRA") && length == 5 && b[0] == 'E' && number_of(b, &number)) {
      if (number > highest) highest = number;
      graphic = true;
    } else if (length > 0 && b != "ENV" && b != "LAYOUT") {
      foreign = true;
    }
  }
  DCLOSE(reader);
  status = graphic && !foreign ? 0 : 1;
}
