// The segment sort: every arc becomes segments in cell units, upper end first, sorted from the
// top of the grid down by the base library's external sort into a scratch file.
#include <cmath>
#include <cstring>
#include <new>

#include "getsys/getsys.h"
#include "mobase/mes.h"
#include "mobase/scr.h"
#include "mobase/srt.h"
#include "mofeat/arc.h"
#include "tovran/tovswp.h"
#include "tovran/tovwrk.h"

TovSortBlock tovscm;

namespace {

float word_float(int32_t w) {
  float f;
  std::memcpy(&f, &w, 4);
  return f;
}

int32_t float_word(float f) {
  int32_t w;
  std::memcpy(&w, &f, 4);
  return w;
}

// Reads the next arc into the sort block: its cell value and its vertices in cell units.
// False at the end of the arcs, or after a failure (recorded in the block and reported).
bool next_arc() {
  TovSortBlock& b = tovscm;
  int32_t* rec = reinterpret_cast<int32_t*>(b.arc.data());
  int32_t st = 0;
  ARCRD(b.arc_unit, rec, b.maxpts, st);
  if (st == -1) return false;
  if (st != 0) {
    NONFTL("Cannot read input coverage ARC file.", -1);
    b.failure = -4;
    return false;
  }
  const int32_t number = rec[mofeat::kArcNumber];
  const int32_t n = rec[mofeat::kArcCount];
  if (b.channel != 0) {
    double v = 0.0;
    st = -1;
    if (number >= 1) GETVAL(b.channel, number, v, st);
    if (st != 0 || !tovfit(b.type, v)) {
      MESINT(number);
      NONFTL("Cannot read the cell value of arc %1%.", -1);
      b.failure = -5;
      return false;
    }
    b.value = b.type == 1 ? static_cast<int32_t>(v) : float_word(static_cast<float>(v));
  } else {
    b.value = number;
  }
  try {
    b.pts.resize(2 * static_cast<size_t>(n > 0 ? n : 0));
    b.edge.resize(static_cast<size_t>(n > 0 ? n : 0));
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
    b.pts[2 * static_cast<size_t>(i)] = (x - b.origin[0]) / b.cell[0] + 1.0;
    b.pts[2 * static_cast<size_t>(i) + 1] = (y - b.origin[1]) / b.cell[1] + 1.0;
    b.edge[static_cast<size_t>(i)] = static_cast<uint8_t>((x == b.box_xmax ? 1 : 0) | (y == b.box_ymax ? 2 : 0));
  }
  b.vertex = 0;
  b.left = n > 1 ? n - 1 : 0;
  return true;
}

}  // namespace

void TOVRDS(int32_t* rec, int32_t& end) {
  TovSortBlock& b = tovscm;
  for (;;) {
    if (b.left == 0) {
      if (b.failure != 0 || !next_arc()) {
        end = 1;
        return;
      }
      continue;
    }
    const double* p = &b.pts[2 * static_cast<size_t>(b.vertex)];
    const uint8_t edges = b.edge[static_cast<size_t>(b.vertex)] & b.edge[static_cast<size_t>(b.vertex) + 1];
    ++b.vertex;
    --b.left;
    double x1 = p[0], y1 = p[1], x2 = p[2], y2 = p[3];
    // A segment along the coverage box's right or top edge moves inward by a thousandth of a
    // cell, into the column left of the edge or the row below it: the grid of the entire
    // coverage ends just beyond the box there, and a box edge on a cell boundary would
    // otherwise put the line into the extra column or row. Only segments along the edge move:
    // moving a vertex would bend the lines that end there off the cell corners they pass.
    if (edges & 1) x1 -= b.shift, x2 -= b.shift;
    if (edges & 2) y1 -= b.shift, y2 -= b.shift;
    // Segments wholly outside the grid (a margin of one cell on the left and bottom sides),
    // of zero length, or with a coordinate that is not a number are dropped.
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) continue;
    if ((x1 < 0.0 && x2 < 0.0) || (x1 > b.xlim && x2 > b.xlim) || (y1 < 0.0 && y2 < 0.0) ||
        (y1 > b.ylim && y2 > b.ylim))
      continue;
    if (x1 == x2 && y1 == y2) continue;
    TovSegment s;
    if (y1 > y2 || (y1 == y2 && x1 < x2)) s = TovSegment{x1, y1, x2, y2, b.value, 0};
    else s = TovSegment{x2, y2, x1, y1, b.value, 0};
    std::memcpy(rec, &s, sizeof s);
    end = 0;
    return;
  }
}

// The sign of the single-precision difference b - a of two floats is that of comparing them
// (a difference is 0 only between equal values, and a NaN compares neither way in both), so
// the comparison is made directly, without branches of its own.
int32_t TOVCMP(const int32_t* a, const int32_t* b) {
  const float ay = word_float(a[1]), by = word_float(b[1]);
  const float ax = word_float(a[0]), bx = word_float(b[0]);
  const int32_t y = static_cast<int32_t>(by > ay) - static_cast<int32_t>(by < ay);
  const int32_t x = static_cast<int32_t>(ax > bx) - static_cast<int32_t>(ax < bx);
  return y != 0 ? y : x;
}

// The same order for the double-precision records of TOVRAN's own segments.
int32_t TOVCMD(const int32_t* a, const int32_t* b) {
  double ax, ay, bx, by;
  std::memcpy(&ax, a, 8);
  std::memcpy(&ay, a + 2, 8);
  std::memcpy(&bx, b, 8);
  std::memcpy(&by, b + 2, 8);
  const int32_t y = static_cast<int32_t>(by > ay) - static_cast<int32_t>(by < ay);
  const int32_t x = static_cast<int32_t>(ax > bx) - static_cast<int32_t>(ax < bx);
  return y != 0 ? y : x;
}

void TOVWRS(const int32_t* rec) {
  int32_t st = 0;
  BWRITE(tovscm.scratch, kTovWords, rec, st);
  if (st != 0) tovscm.write_failed = true;
}

void TOVSRT(const int32_t& arc_unit, const int32_t& channel, const int32_t& type,
            const double origin[2], const double cell[2], const int32_t& nrows, const int32_t& ncols,
            const double box[4], const int32_t& scratch, int32_t& status) {
  TovSortBlock& b = tovscm;
  status = 0;
  b.arc_unit = arc_unit;
  b.channel = channel;
  b.type = type;
  b.scratch = scratch;
  b.origin[0] = origin[0];
  b.origin[1] = origin[1];
  b.cell[0] = cell[0];
  b.cell[1] = cell[1];
  b.xlim = ncols + 1.0;
  b.ylim = nrows + 1.0;
  b.box_xmax = box[2];
  b.box_ymax = box[3];
  b.shift = 0.001;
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
    b.edge.reserve(static_cast<size_t>(b.maxpts));
  } catch (const std::bad_alloc&) {
    NONFTL("Cannot read input coverage ARC file.", -1);
    status = -4;
    return;
  }
  int32_t st = 0;
  SRTFIL(TOVRDS, TOVCMD, TOVWRS, kTovWords, 1000, st);
  if (b.failure != 0) {
    status = b.failure;
  } else if (st != 0 || b.write_failed) {
    NONFTL("Unable to sort the line segments.", -1);
    status = -8;
  }
  b.arc.clear();
  b.arc.shrink_to_fit();
  b.pts.clear();
  b.pts.shrink_to_fit();
  b.edge.clear();
  b.edge.shrink_to_fit();
}
