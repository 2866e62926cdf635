// The segment sort: every arc becomes segments in cell units, upper end first, sorted from the
// top of the grid down by the base library's external sort into a scratch file.
#include <cmath>
#include <cstring>

#include "getsys/getsys.h"
#include "gridsys/output.h"
#include "gridsys/sort.h"
#include "mobase/mes.h"
#include "tovran/tovswp.h"
#include "tovran/tovwrk.h"

TovSortBlock tovscm;

namespace {

int32_t float_word(float f) {
  int32_t w;
  std::memcpy(&w, &f, 4);
  return w;
}

// Reads the next arc into the sort block: its cell value and its vertices in cell units.
// False at the end of the arcs, or after a failure (recorded in the block and reported).
bool next_arc() {
  TovSortBlock& b = tovscm;
  if (!b.arcs.read()) return false;
  const int32_t number = b.arcs.rec()[mofeat::kArcNumber];
  const int32_t n = b.arcs.count();
  if (b.channel != 0) {
    double v = 0.0;
    int32_t st = -1;
    if (number >= 1) GETVAL(b.channel, number, v, st);
    if (st != 0 || !grsfit(b.type, v)) {
      MESINT(number);
      NONFTL("Cannot read the cell value of arc %1%.", -1);
      b.arcs.failure = -5;
      return false;
    }
    b.value = b.type == 1 ? static_cast<int32_t>(v) : float_word(static_cast<float>(v));
  } else {
    b.value = number;
  }
  if (!grsroom(b.arcs, b.pts, 2) || !grsroom(b.arcs, b.edge, 1)) return false;
  for (int32_t i = 0; i < n; ++i) {
    double x, y;
    b.arcs.xy(i, x, y);
    b.pts[2 * static_cast<size_t>(i)] = b.frame.x(x);
    b.pts[2 * static_cast<size_t>(i) + 1] = b.frame.y(y);
    b.edge[static_cast<size_t>(i)] = static_cast<uint8_t>((x == b.box_xmax ? 1 : 0) | (y == b.box_ymax ? 2 : 0));
  }
  return true;
}

}  // namespace

void TOVRDS(int32_t* rec, int32_t& end) {
  TovSortBlock& b = tovscm;
  int32_t i = 0;
  while (b.arcs.segment(i, next_arc)) {
    const double* p = &b.pts[2 * static_cast<size_t>(i)];
    const uint8_t edges = b.edge[static_cast<size_t>(i)] & b.edge[static_cast<size_t>(i) + 1];
    double x1 = p[0], y1 = p[1], x2 = p[2], y2 = p[3];
    // A segment along the coverage box's right or top edge moves inward by a thousandth of a
    // cell, into the column left of the edge or the row below it: the grid of the entire
    // coverage ends just beyond the box there, and a box edge on a cell boundary would
    // otherwise put the line into the extra column or row. Only segments along the edge move:
    // moving a vertex would bend the lines that end there off the cell corners they pass.
    if (edges & 1) x1 -= b.shift, x2 -= b.shift;
    if (edges & 2) y1 -= b.shift, y2 -= b.shift;
    // Segments wholly outside the grid (a margin of one cell on the left and bottom sides)
    // are dropped.
    if (!grsseg(x1, y1, x2, y2)) continue;
    if ((x1 < 0.0 && x2 < 0.0) || (x1 > b.xlim && x2 > b.xlim) || (y1 < 0.0 && y2 < 0.0) ||
        (y1 > b.ylim && y2 > b.ylim))
      continue;
    const TovSegment s = grsup(x1, y1, x2, y2) ? TovSegment{x1, y1, x2, y2, b.value, 0}
                                               : TovSegment{x2, y2, x1, y1, b.value, 0};
    std::memcpy(rec, &s, sizeof s);
    end = 0;
    return;
  }
  end = 1;
}

// The sweep order of TOVRAN's own records, whose coordinates are doubles.
int32_t TOVCMD(const int32_t* a, const int32_t* b) { return grsupper<double>(a, b); }

void TOVSRT(const int32_t& arc_unit, const int32_t& channel, const int32_t& type,
            const double origin[2], const double cell[2], const int32_t& nrows, const int32_t& ncols,
            const double box[4], const int32_t& scratch, int32_t& status) {
  TovSortBlock& b = tovscm;
  b.channel = channel;
  b.type = type;
  b.frame.set(origin, cell);
  b.xlim = ncols + 1.0;
  b.ylim = nrows + 1.0;
  b.box_xmax = box[2];
  b.box_ymax = box[3];
  b.shift = 0.001;
  status = grsarcsrt(b.arcs, arc_unit, scratch, kTovWords, TOVRDS, TOVCMD, kTovUnsorted);
  b.pts = {};
  b.edge = {};
}
