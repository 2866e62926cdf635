// The polygon segment sort: every arc that separates two values becomes segments in cell
// units, upper end first, carrying the values on both sides, sorted from the top of the grid
// down by the base library's external sort into a scratch file.
#include <cmath>
#include <cstring>

#include "gridsys/sort.h"
#include "meskil/meswrk.h"
#include "mobase/mes.h"

MesSortBlock messcm;

namespace {

// The value word of a polygon; false (reported) when the arc names a polygon the coverage does
// not have.
bool polygon_value(int32_t poly, int32_t& word) {
  const MesSortBlock& b = messcm;
  if (poly < 1 || poly > b.npolys) {
    MESINT(poly);
    NONFTL("Cannot read the cell value of polygon %1%.", -1);
    return false;
  }
  if (b.values) word = (*b.values)[static_cast<size_t>(poly)];
  else word = poly == 1 ? mesout(b.type) : poly;
  return true;
}

// Reads the next arc that separates two values into the sort block: its values and its
// vertices in cell units. False at the end of the arcs, or after a failure (recorded in the
// block and reported).
bool next_arc() {
  MesSortBlock& b = messcm;
  for (;;) {
    if (!b.arcs.read()) return false;
    const int32_t* rec = b.arcs.rec();
    if (!polygon_value(rec[mofeat::kArcLeft], b.lvalue) || !polygon_value(rec[mofeat::kArcRight], b.rvalue)) {
      b.arcs.failure = -5;
      return false;
    }
    // An arc between two polygons of one value separates nothing.
    if (b.lvalue != b.rvalue) break;
  }
  const int32_t n = b.arcs.count();
  if (!grsroom(b.arcs, b.pts, 2)) return false;
  for (int32_t i = 0; i < n; ++i) {
    double x, y;
    b.arcs.xy(i, x, y);
    // A vertex on the polygon box's upper or right edge moves inward by a thousandth of a cell.
    if (x == b.box_xmax) x -= b.shift[0];
    if (y == b.box_ymax) y -= b.shift[1];
    b.pts[2 * static_cast<size_t>(i)] = static_cast<float>(b.frame.x(x));
    b.pts[2 * static_cast<size_t>(i) + 1] = static_cast<float>(b.frame.y(y));
  }
  return true;
}

}  // namespace

void MESRDS(int32_t* rec, int32_t& end) {
  MesSortBlock& b = messcm;
  while (const float* p = b.arcs.segment(b.pts, next_arc)) {
    const float x1 = p[0], y1 = p[1], x2 = p[2], y2 = p[3];
    // Segments left of the grid (beyond a margin of one cell), right of it or below it are
    // dropped; segments above the grid are kept, because they tell which values lie along the
    // grid's top edge.
    if (!grsseg(x1, y1, x2, y2)) continue;
    if ((x1 < 0.0f && x2 < 0.0f) || (x1 > b.xlim && x2 > b.xlim) || (y1 < 0.0f && y2 < 0.0f)) continue;
    const MesSegment s = grsup(x1, y1, x2, y2) ? MesSegment{x1, y1, x2, y2, b.lvalue, b.rvalue}
                                               : MesSegment{x2, y2, x1, y1, b.rvalue, b.lvalue};
    std::memcpy(rec, &s, sizeof s);
    end = 0;
    return;
  }
  end = 1;
}

void MESSRT(const int32_t& arc_unit, const std::vector<int32_t>* values, const int32_t& npolys,
            const int32_t& type, const double origin[2], const double cell[2], const int32_t& nrows,
            const int32_t& ncols, const double box[4], const int32_t& scratch, int32_t& status) {
  (void)nrows;  // segments above the grid are kept: the sort has no row bound
  MesSortBlock& b = messcm;
  b.values = values;
  b.npolys = npolys;
  b.type = type;
  b.frame.set(origin, cell);
  b.xlim = static_cast<float>(ncols + 1.0);
  b.box_xmax = box[2];
  b.box_ymax = box[3];
  b.shift[0] = cell[0] * static_cast<double>(0.001f);
  b.shift[1] = cell[1] * static_cast<double>(0.001f);
  status = grsarcsrt(b.arcs, arc_unit, scratch, kMesWords, MESRDS, TOVCMP, kMesUnsorted);
  b.pts = {};
  b.values = nullptr;
}
