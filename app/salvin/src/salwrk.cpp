// SALVIN worker: the coverage's precision from the grid, label points and PAT records from the
// data cells, then the PAT, BND and TIC.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "mobase/chr.h"
#include "mobase/mes.h"
#include "mobase/temps.h"
#include "mofeat/cover.h"
#include "mofeat/precision.h"
#include "mogridio/gread.h"
#include "projectsys/prjcrs.h"
#include "salvin/gpt.h"
#include "salvin/pat.h"
#include "salvin/salvin.h"
#include "mobase/wsnames.h"

namespace {

// Refuses, before any point is written, a coverage that its file system's free space cannot
// hold or whose points a coverage cannot number. Its points are estimated from the share of
// data cells in the grid, over the window the session gives; each takes a label record of the
// coverage's precision and a PAT record of its kind.
void check_size(Fstr grid, Fstr cover, int32_t ktype) {
  char layer[1024], spec[64];
  int64_t data = 0, cells = 0;
  if (ParseEvalueExp(grid.str().c_str(), layer, sizeof layer, spec, sizeof spec) != 0 ||
      StaGetCount(layer, &data, &cells) != 0 || cells <= 0)
    return;
  const double window = static_cast<double>(gptcmn.rows) * static_cast<double>(gptcmn.cols);
  const double points = window * static_cast<double>(data) / static_cast<double>(cells);
  const std::string size = "Coverage of about " + BASE_CountText(static_cast<uint64_t>(points)) + " points";
  if (points > 2147483647.0) {
    std::string text = size + " is more than a coverage can hold (" + BASE_CountText(2147483647u) + " points).";
    meschrC(text.c_str(), 0);
    fatalC("%1%", -1);
  }
  std::string name = cover.str(), dir = ".";
  size_t slash = name.rfind('/');
  if (slash != std::string::npos) dir = slash == 0 ? "/" : name.substr(0, slash);
  int32_t precision = 1;
  CTYPE(cover, precision);
  const double per_point = 8.0 + 4.0 * (precision == 2 ? 8 : 4) + (ktype == kPatPlain ? 24.0 : 28.0);
  const double bytes = points * per_point;
  const int64_t free = BASE_FreeBytes(dir);
  if (free >= 0 && bytes > static_cast<double>(free)) {
    char* real = ::realpath(dir.c_str(), nullptr);
    const std::string shown = real ? real : dir;
    std::free(real);
    std::string text = size + " (" + BASE_SizeText(bytes) + ") is larger than the free space of " + shown + " (" +
                       BASE_SizeText(static_cast<double>(free)) + ").";
    meschrC(text.c_str(), 0);
    fatalC("%1%", -1);
  }
}

}  // namespace

void SALWRK(Fstr grid, Fstr cover, Fstr item, int32_t& status) {
  int32_t st = 0;
  // The grid first: its window and cells decide the coverage's precision. Its points lie a
  // cell apart; where single precision cannot keep them apart the coverage is double.
  // "NULL" and "#" name no item, like a blank argument.
  const int32_t want = pat_item_wanted(item) ? 1 : 0;
  int32_t type = 0;
  GPTOPN(grid, want, type, st);
  const int32_t ktype = want == 0 ? kPatPlain : (type == 1 ? kPatInteger : kPatFloat);
  const GptBlock& g = gptcmn;
  const double magnitude =
      std::max({std::fabs(g.x0 - g.width / 2), std::fabs(g.x0 + (g.cols - 0.5) * g.width), std::fabs(g.y0 + g.height / 2),
                std::fabs(g.y0 - (g.rows - 0.5) * g.height)});
  int32_t precision = 0;
  CPRCHO(cover, magnitude, std::min(g.width, g.height), precision);

  COVCRE(cover, mofeat::kCovNew, st);
  if (st != 0) {
    wsn_give_cause(cover.str(), "coverage", true);
    MESCHR(cover, LENCHR(cover), -1);
    FATAL("Unable to create %1% output coverage file.", -1);
  }
  check_size(grid, cover, ktype);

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
