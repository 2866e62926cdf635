// The MESKIL worker: the grid's extent from the polygons, the shared steps up to the output
// grid, then the polygon segment sort and the area-weighted sweep.
#include "meskil/meswrk.h"

#include <new>

#include "gridsys/celwrt.h"
#include "gridsys/output.h"
#include "gridsys/sort.h"
#include "meskil/messwp.h"
#include "mobase/mes.h"
#include "mobase/wsnames.h"
#include "mofeat/box.h"
#include "mofeat/pal.h"

namespace {

// The polygon attribute table gives the cell values; its first record, the universe polygon
// (the outside), is not checked.
constexpr GrsSource kPolygons{.feature_class = 1, .table = "polygon", .first = 2, .values = true, .not_numeric = -10,
                              .warn = false, .article = "A", .features = "polygons"};

}  // namespace

void MESBOX(Fstr cover, double origin[2], const double cell[2], int32_t& nrows, int32_t& ncols, double box[4],
            int32_t& status) {
  status = 0;
  int32_t unit = 0, st = 0;
  PALOPN(unit, cover, 1, 1, st);
  std::vector<int32_t> ipart;
  double rpart[mofeat::kPalReal] = {0, 0, 0, 0};
  if (st == 0) {
    try {
      ipart.assign(mofeat::kPalInt, 0);
      PALRD(unit, ipart.data(), rpart, st);
    } catch (const std::bad_alloc&) {
      st = -1;
    }
    PALCLS(unit);
  }
  if (st != 0) {
    wsn_give_cause(cover.str(), "coverage", false);
    NONFTL("The input coverage has no polygon topology.", -1);
    status = -1;
    return;
  }
  for (int i = 0; i < 4; ++i) box[i] = rpart[i];
  if (nrows == 0) {
    // The entire coverage: the grid starts at the box's lower-left corner and ends on the
    // first cell boundary at or beyond its upper-right corner.
    origin[0] = box[0];
    origin[1] = box[1];
    ncols = grscover(box[0], box[2], cell[0]);
    nrows = grscover(box[1], box[3], cell[1]);
    return;
  }
  double grid[4] = {origin[0], origin[1], 0, 0};
  grscorner(origin, cell, nrows, ncols, grid + 2);
  int32_t result = 0;
  BOXCMP(grid, box, result);
  if (result == 2) {
    WARN("Warning - There are no polygons within the grid.", -1);
    status = -2;
  }
}

void MESWRK(Fstr cover, Fstr item, Fstr lookup, Fstr lookup_item, Fstr weight, Fstr grid, double origin[2],
            const double cell[2], int32_t& nrows, int32_t& ncols, int32_t& status) {
  status = 0;
  if (!grscell(cell, status)) return;
  double box[4] = {0, 0, 0, 0};
  int32_t st = 0;
  MESBOX(cover, origin, cell, nrows, ncols, box, st);
  if (nrows < 1 || ncols < 1 || nrows > 2147483646 || ncols > 2147483646) {
    NONFTL("Bad number of rows or columns.", -1);
    status = -2;
    return;
  }
  if (st == -1) {
    status = -9;
    return;
  }
  // A grid off the polygons is still made (the warning stands): it is all NODATA.
  grssize(nrows, ncols);

  GrsArcFile arcs;
  if (!arcs.open(cover, status)) return;
  GrsOutput out;
  if (item.blank()) {
    int32_t unit = 0;
    PALOPN(unit, cover, 1, 1, st);
    if (st != 0) {
      status = -11;
      return;
    }
    PALREC(unit, out.features);
    PALCLS(unit);
  }
  // The outside value is written as NODATA.
  const int32_t nodata = 1;
  if (!grsopn(kPolygons, cover, item, lookup, lookup_item, weight, grid, origin, cell, nrows, ncols, nodata, out,
              status))
    return;
  // The universe polygon's value: the outside word in the cells, -9999 (with an item) or its
  // number 1 for the weight table.
  if (out.values.size() > 1) out.values[1] = mesout(out.type);
  const double outside = item.blank() ? 1.0 : -9999.0;

  if (!grsscr(out, status)) return;
  MESSRT(arcs.unit, item.blank() ? nullptr : &out.values, out.features, out.type, origin, cell, nrows, ncols, box,
         out.scratch, st);
  if (st != 0) {
    status = st;
    return;
  }
  if (!grsrwd(out.scratch, kMesUnsorted, status)) return;
  arcs.close();
  out.values = {};

  MESSWP(out.scratch, out.type, nrows, ncols, outside, st);
  if (st != 0) {
    status = st - 5;
    return;
  }
  // The grid was completed with its bottom row; a write failure there leaves no grid.
  out.grid = false;
  if (celgrd.failed) {
    NONFTL("Cannot write output grid file.", -1);
    status = -3;
  }
}
