// The polygon segment sort: every arc that separates two values becomes segments in cell
// units, upper end first, carrying the values on both sides, sorted from the top of the grid
// down by the base library's external sort into a scratch file.
#include <cmath>
#include <cstring>
#include <new>

#include "meskil/meswrk.h"
#include "mobase/mes.h"
#include "mobase/scr.h"
#include "mobase/srt.h"
#include "mofeat/arc.h"
#include "tovran/tovwrk.h"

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
  int32_t* rec = reinterpret_cast<int32_t*>(b.arc.data());
  for (;;) {
    int32_t st = 0;
    ARCRD(b.arc_unit, rec, b.maxpts, st);
    if (st == -1) return false;
    if (st != 0) {
      NONFTL("Cannot read input coverage ARC file.", -1);
      b.failure = -4;
      return false;
    }
    if (!polygon_value(rec[mofeat::kArcLeft], b.lvalue) || !polygon_value(rec[mofeat::kArcRight], b.rvalue)) {
      b.failure = -5;
      return false;
    }
    // An arc between two polygons of one value separates nothing.
    if (b.lvalue != b.rvalue) break;
  }
  const int32_t n = rec[mofeat::kArcCount];
  try {
    b.pts.resize(2 * static_cast<size_t>(n > 0 ? n : 0));
  } catch (const std::bad_alloc&) {
    NONFTL("Cannot read input coverage ARC file.", -1);
    b.failure = -4;
    return false;
  }
  const char* xy = reinterpret_cast<const char*>(rec + mofeat::kArcHead);
  for (int32_t i = 0; i < n; ++i) {
    double x, y;
    std::memcpy(&x, xy + 16 * static_cast<size_t>(i), 8);
    std::memcpy(&y, xy + 16 * static_cast<size_t>(i) + 8, 8);
    // A vertex on the polygon box's upper or right edge moves inward by a thousandth of a cell.
    if (x == b.box_xmax) x -= b.shift[0];
    if (y == b.box_ymax) y -= b.shift[1];
    b.pts[2 * static_cast<size_t>(i)] = static_cast<float>((x - b.origin[0]) / b.cell[0] + 1.0);
    b.pts[2 * static_cast<size_t>(i) + 1] = static_cast<float>((y - b.origin[1]) / b.cell[1] + 1.0);
  }
  b.vertex = 0;
  b.left = n > 1 ? n - 1 : 0;
  return true;
}

}  // namespace

void MESRDS(int32_t* rec, int32_t& end) {
  MesSortBlock& b = messcm;
  for (;;) {
    if (b.left == 0) {
      if (b.failure != 0 || !next_arc()) {
        end = 1;
        return;
      }
      continue;
    }
    const float* p = &b.pts[2 * static_cast<size_t>(b.vertex)];
    ++b.vertex;
    --b.left;
    float x1 = p[0], y1 = p[1], x2 = p[2], y2 = p[3];
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) continue;
    // Segments left of the grid (beyond a margin of one cell), right of it or below it, and
    // those of zero length, are dropped; segments above the grid are kept, because they tell
    // which values lie along the grid's top edge.
    if ((x1 < 0.0f && x2 < 0.0f) || (x1 > b.xlim && x2 > b.xlim) || (y1 < 0.0f && y2 < 0.0f)) continue;
    if (x1 == x2 && y1 == y2) continue;
    MesSegment s;
    if (y1 > y2 || (y1 == y2 && x1 < x2)) s = MesSegment{x1, y1, x2, y2, b.lvalue, b.rvalue};
    else s = MesSegment{x2, y2, x1, y1, b.rvalue, b.lvalue};
    std::memcpy(rec, &s, sizeof s);
    end = 0;
    return;
  }
}

void MESWRS(const int32_t* rec) {
  int32_t st = 0;
  BWRITE(messcm.scratch, 6, rec, st);
  if (st != 0) messcm.write_failed = true;
}

void MESSRT(const int32_t& arc_unit, const std::vector<int32_t>* values, const int32_t& npolys,
            const int32_t& type, const double origin[2], const double cell[2], const int32_t& nrows,
            const int32_t& ncols, const double box[4], const int32_t& scratch, int32_t& status) {
  (void)nrows;  // segments above the grid are kept: the sort has no row bound
  MesSortBlock& b = messcm;
  status = 0;
  b.arc_unit = arc_unit;
  b.values = values;
  b.npolys = npolys;
  b.type = type;
  b.scratch = scratch;
  b.origin[0] = origin[0];
  b.origin[1] = origin[1];
  b.cell[0] = cell[0];
  b.cell[1] = cell[1];
  b.xlim = static_cast<float>(ncols + 1.0);
  b.box_xmax = box[2];
  b.box_ymax = box[3];
  b.shift[0] = cell[0] * static_cast<double>(0.001f);
  b.shift[1] = cell[1] * static_cast<double>(0.001f);
  b.vertex = 0;
  b.left = 0;
  b.failure = 0;
  b.write_failed = false;
  int32_t maxpts = 0;
  ARCMAX(arc_unit, maxpts);
  b.maxpts = maxpts > 1 ? maxpts : 1;
  try {
    b.arc.assign((static_cast<size_t>(mofeat::arc_words(b.maxpts)) + 1) / 2, 0);
    b.pts.reserve(2 * static_cast<size_t>(b.maxpts));
  } catch (const std::bad_alloc&) {
    NONFTL("Cannot read input coverage ARC file.", -1);
    status = -4;
    return;
  }
  int32_t st = 0;
  SRTFIL(MESRDS, TOVCMP, MESWRS, 6, 1000, st);
  if (b.failure != 0) {
    status = b.failure;
  } else if (st != 0 || b.write_failed) {
    NONFTL("Unable to sort the polygon segments.", -1);
    status = -8;
  }
  b.arc.clear();
  b.arc.shrink_to_fit();
  b.pts.clear();
  b.pts.shrink_to_fit();
  b.values = nullptr;
}
