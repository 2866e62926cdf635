// The TOVRAN worker: the shared steps up to the output grid, then the segment sort and the
// sweep.
#include "tovran/tovwrk.h"

#include "gridsys/celwrt.h"
#include "gridsys/output.h"
#include "gridsys/sort.h"
#include "mobase/mes.h"
#include "mofeat/arc.h"
#include "tovran/tovswp.h"

namespace {

// The arc attribute table gives the cell values.
constexpr GrsSource kLines{.feature_class = 2, .table = "arc", .first = 1, .values = false, .not_numeric = -9,
                           .warn = true, .article = "A", .features = "polygons"};

}  // namespace

void TOVWRK(Fstr cover, Fstr item, Fstr lookup, Fstr lookup_item, Fstr weight, Fstr grid,
            double origin[2], const double cell[2], int32_t& nrows, int32_t& ncols,
            const int32_t& background, int32_t& status) {
  status = 0;
  double box[4] = {0, 0, 0, 0};
  if (!grsbox(cover, "Warning - There are no lines within the grid.", origin, cell, nrows, ncols, box, status))
    return;

  GrsArcFile arcs;
  if (!arcs.open(cover, status)) return;
  GrsOutput out;
  if (item.blank()) ARCREC(arcs.unit, out.features);
  if (!grsopn(kLines, cover, item, lookup, lookup_item, weight, grid, origin, cell, nrows, ncols, background, out,
              status))
    return;

  if (!grsscr(out, status)) return;
  int32_t st = 0;
  TOVSRT(arcs.unit, out.channel, out.type, origin, cell, nrows, ncols, box, out.scratch, st);
  if (st != 0) {
    status = st;
    return;
  }
  if (!grsrwd(out.scratch, kTovUnsorted, status)) return;
  out.close_channel();
  arcs.close();

  TOVSWP(out.scratch, out.type, nrows, ncols, cell, st);
  // The grid was completed with its bottom row; a write failure leaves no grid.
  if (celgrd.failed) {
    NONFTL("Cannot write output grid file.", -1);
    status = -3;
    return;
  }
  if (st != 0) {
    status = st - 5;
    return;
  }
  out.grid = false;
}
