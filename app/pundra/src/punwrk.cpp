// The PUNDRA worker: the shared steps up to the output grid, then the point sort, which writes
// the grid.
#include "pundra/punwrk.h"

#include "gridsys/celwrt.h"
#include "gridsys/output.h"
#include "mobase/mes.h"
#include "mofeat/label.h"

namespace {

// The point attribute table gives the cell values.
constexpr GrsSource kPoints{.feature_class = 3, .table = "point", .first = 1, .values = true, .not_numeric = -9,
                            .warn = true, .article = "An", .features = "labels"};

// The coverage's LAB file, open while the worker reads it.
struct LabFile {
  int32_t unit = 0;
  ~LabFile() {
    if (unit != 0) LABCLS(unit);
  }
};

}  // namespace

void PUNWRK(Fstr cover, Fstr item, Fstr lookup, Fstr lookup_item, Fstr weight, Fstr grid, double origin[2],
            const double cell[2], int32_t& nrows, int32_t& ncols, const int32_t& background, int32_t& status) {
  status = 0;
  // A given grid moves points on its right or upper edge inward by a ten-thousandth of a cell.
  const double shift = nrows == 0 ? 0.0 : cell[0] * static_cast<double>(0.0001f);
  double box[4] = {0, 0, 0, 0};
  if (!grsbox(cover, "Warning - There are no points in the grid.", origin, cell, nrows, ncols, box, status)) return;
  double upper[2];
  grscorner(origin, cell, nrows, ncols, upper);

  LabFile lab;
  int32_t st = 0;
  LABOPN(lab.unit, cover, 1, 1, st);
  if (st != 0) {
    lab.unit = 0;
    NONFTL("Cannot open input coverage LAB file.", -1);
    status = -4;
    return;
  }
  GrsOutput out;
  if (item.blank()) LABREC(lab.unit, out.features);
  if (!grsopn(kPoints, cover, item, lookup, lookup_item, weight, grid, origin, cell, nrows, ncols, background, out,
              status))
    return;

  PUNSRT(lab.unit, item.blank() ? nullptr : &out.values, out.type, origin, cell, nrows, ncols, shift, upper[0],
         upper[1], st);
  if (st != 0) {
    status = st;
    return;
  }
  // The closing record completed the grid with its bottom row; a write failure there leaves
  // no grid.
  out.grid = false;
  if (celgrd.failed) {
    NONFTL("Cannot write output grid file.", -1);
    status = -3;
  }
}
