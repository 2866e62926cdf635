// Spatial index existence test: the coverage must exist; the index file must open.
#include "binsys/binsys.h"
#include "mobase/chr.h"
#include "mobase/lun.h"
#include "mobase/mes.h"
#include "mobase/vfile.h"
#include "mofeat/box.h"

// Answers whether a feature class has an index by building the file's name from coverage and kind
// and trying to open it, so a file that is present but does not open counts as absent.
void BINEX2(Fstr cover, Fstr word, const int32_t& kind, int32_t& exists, int32_t& status) {
  double box[4];
  int32_t st = 0;
  BOXGET(cover, box, st);
  if (st != 0) {
    const int32_t zero = 0;
    MESCHR(cover, LENCHR(cover), zero);
    NONFTL("Coverage %1% does not exist.", -1);
    status = -1;
    return;
  }
  status = 0;
  exists = 0;
  if (kind < 1 || kind > 5) {
    status = -2;
    return;
  }
  Ftext<128> name;
  if (kind <= 3) {
    // Kinds 1, 2 and 3 give name codes 46, 47 and 48; word plays no part in them.
    const int32_t code = 45 + kind;
    ANAME(cover, name, code);
  } else {
    const int32_t code = kind == 4 ? 49 : 93;
    FNAME(cover, word, name, code);
  }
  if (Fstr(name).blank()) return;
  int32_t unit = 0;
  const int32_t read = 1;
  VOPEN(unit, name, read, st);
  if (st == 0) {
    exists = 1;
    VCLOSE(unit);
  }
}
