// SALVIN worker: label points and PAT records from the data cells, then the PAT, BND and TIC.
#include <cstring>
#include <string>

#include "mobase/chr.h"
#include "mobase/mes.h"
#include "mofeat/cover.h"
#include "projectsys/prjcrs.h"
#include "salvin/gpt.h"
#include "salvin/pat.h"
#include "salvin/salvin.h"

void SALWRK(Fstr grid, Fstr cover, Fstr item, int32_t& status) {
  int32_t st = 0;
  COVCRE(cover, mofeat::kCovNew, st);
  if (st != 0) {
    MESCHR(cover, LENCHR(cover), -1);
    FATAL("Unable to create %1% output coverage file.", -1);
  }

  // "NULL" and "#" name no item, like a blank argument.
  const int32_t want = pat_item_wanted(item) ? 1 : 0;
  int32_t type = 0;
  GPTOPN(grid, want, type, st);
  const int32_t ktype = want == 0 ? kPatPlain : (type == 1 ? kPatInteger : kPatFloat);

  int32_t unit = 0;
  PATCRE(unit, cover, ktype, item, st);
  if (st != 0) {
    MESCHR(cover, LENCHR(cover), -1);
    FATAL("Unable to create %1% output PAT file ", -1);
  }

  int32_t n = 0, end = 0;
  GptCell cell;
  for (;;) {
    GPTNXT(cell, end);
    if (end == 1) break;
    ++n;
    PatRecord rec;
    rec.number = n;
    rec.id = n;
    if (ktype == kPatInteger) {
      rec.value = cell.ivalue;
    } else if (ktype == kPatFloat) {
      static_assert(sizeof(float) == sizeof(int32_t));
      std::memcpy(&rec.value, &cell.value, sizeof rec.value);
    }
    PATWRT(unit, rec, n);
    PUTLAB(n, n, cell.x, cell.y, 0.0, 1.0);
  }

  COVCLS();
  GPTCLS();
  PATCLS(unit, st);
  if (st == 0) PATDEF(cover, ktype, st);
  if (st != 0) FATAL("Unable to define PAT.", -1);

  EXTCOV(cover, mofeat::kExtBndTic, st);
  if (st != 0) {
    MESCHR(cover, LENCHR(cover), -1);
    FATAL("Unable to external BND and TIC.", -1);
  }
  // The coverage gets the grid's projection file.
  PRJOUT(grid, cover, 0, st);
  if (st != 0) {
    MESCHR(cover, LENCHR(cover), -1);
    FATAL("Unable to give %1% its projection file.", -1);
  }
  status = 0;
}
