// The catalogue of map libraries.
#include "ldsys/ldsys.h"

#include <vector>

#include "mobase/chr.h"
#include "mobase/maplib.h"
#include "mofeat/qiro.h"

// Finds a library's location by a linear search through the records of a QIRO table. LDREAD opens
// the table, gets the descriptors of two items, compares names record by record and closes the
// handle. LDEXIS runs the same search and reduces its status to 1 or 0, so it too can issue the
// cannot-open message.
void LDREAD(Fstr name, Fstr location, int32_t& status) {
  Ftext<128> dir;
  MLNAME(Fstr(" "), Fstr(" "), 101, dir);
  int32_t handle = 0, nrec = 0, reclen = 0, st = 0;
  if (!dir.f().blank()) VIVIRU(Fstr("LIBRARIES"), dir, Fstr("ZEM"), 1, handle, nrec, reclen, st);
  // A blank directory skips the open and leaves st at 0, so it has to be tested again here.
  if (dir.f().blank() || st != 0) {
    CANTMS(Fstr("LIBRARIES"), 1);
    status = -1;
    return;
  }
  int32_t name_desc[mofeat::kItemDesc], location_desc[mofeat::kItemDesc], found_name = 0, found_location = 0;
  INFEXI(handle, Fstr("NAME"), 4, name_desc, found_name);
  INFEXI(handle, Fstr("LOCATION"), 8, location_desc, found_location);
  Ftext<32> wanted(name.trim().substr(0, 32));
  CHRCAS(wanted);
  std::vector<int32_t> rec(static_cast<size_t>(reclen) / 4 + 1);
  status = -2;
  for (int32_t r = 1; found_name && found_location && r <= nrec; ++r) {
    INFGET(handle, r, rec.data(), st);
    if (st != 0) continue;
    Ftext<32> library;
    double value = 0;
    INFDEC(rec.data(), name_desc, value, library, st);
    CHRCAS(library);
    if (st != 0 || !(library.f() == wanted.f())) continue;
    Ftext<128> text;
    INFDEC(rec.data(), location_desc, value, text, st);
    if (st == 0 && text.f().lenchr() <= location.len()) {
      UNIX2WIN(text, location);
      status = 0;
    }
    // The first matching record decides: if its location cannot be decoded or is too long, status
    // stays -2 and later duplicates are not tried.
    break;
  }
  INFCLS(handle);
}

void LDEXIS(Fstr name, int32_t& exists) {
  Ftext<128> location;
  int32_t status = 0;
  LDREAD(name, location, status);
  exists = status == 0 ? 1 : 0;
}
