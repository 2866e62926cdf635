// The scan-line sweep: segments enter an active table when the sweep reaches their upper end,
// are measured in every cell of the current row they pass, and leave after the last row
// they reach.
#include "tovran/tovswp.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "mobase/mem.h"
#include "mobase/mes.h"
#include "mobase/scr.h"
#include "tovran/cell.h"

TovActiveBlock tovact;

namespace {

// The column of an x' (truncated toward zero), kept within -1 .. ncols + 1 so that points far
// outside the grid convert safely.
int32_t column_of(float x, int32_t ncols) {
  double lim = static_cast<double>(ncols) + 1.0;
  double v = x;
  if (!(v > -1.0)) return -1;
  if (v > lim) v = lim;
  return static_cast<int32_t>(v);
}

// The cell value of a record as a double.
double value_of(const TovSegment& s, int32_t type) {
  if (type == 1) return static_cast<double>(s.value);
  float f;
  std::memcpy(&f, &s.value, 4);
  return static_cast<double>(f);
}

// Cohen-Sutherland clipping of a segment (cell-local coordinates) to the unit cell, in single
// precision. The clipped piece's length, 0 when the segment misses the cell or the piece lies
// on the cell's upper edge (it belongs to the row above). Each round moves the first point
// whose outcode is not 0 onto the first boundary its outcode names (left, right, below,
// above); the round is written without branches on the boundary, since which one it is
// changes from cell to cell.
[[gnu::always_inline]] inline int32_t outcode(float u, float v) {
  return (u < 0.0f) + 2 * (u > 1.0f) + 4 * (v < 0.0f) + 8 * (v > 1.0f);
}

[[gnu::always_inline]] inline float clipped_length(float u1, float v1, float u2, float v2) {
  // Rounding can make a point clipped at a corner fall just outside again; after a few rounds
  // it is simply pulled onto the cell.
  for (int32_t round = 0;; ++round) {
    const int32_t c1 = outcode(u1, v1), c2 = outcode(u2, v2);
    if ((c1 | c2) == 0) break;
    if ((c1 & c2) != 0) return 0.0f;
    if (round == 8) {
      u1 = std::clamp(u1, 0.0f, 1.0f);
      v1 = std::clamp(v1, 0.0f, 1.0f);
      u2 = std::clamp(u2, 0.0f, 1.0f);
      v2 = std::clamp(v2, 0.0f, 1.0f);
      break;
    }
    const bool first = c1 != 0;
    const int32_t c = first ? c1 : c2;
    const float u = first ? u1 : u2, v = first ? v1 : v2;
    const float du = (first ? u2 : u1) - u, dv = (first ? v2 : v1) - v;
    const float bu = (c & 1) ? 0.0f : 1.0f;  // the side boundary, when the point is beside
    const float bv = (c & 4) ? 0.0f : 1.0f;  // the lower or upper boundary otherwise
    const bool side = (c & 3) != 0;
    // Only the formula of the boundary taken is kept; the other may divide by zero.
    const float nv = v + (bu - u) * dv / du;
    const float nu = u + (bv - v) * du / dv;
    const float ru = side ? bu : nu, rv = side ? nv : bv;
    if (first) {
      u1 = ru;
      v1 = rv;
    } else {
      u2 = ru;
      v2 = rv;
    }
  }
  if (v1 == 1.0f && v2 == 1.0f) return 0.0f;
  const float dv = v2 - v1, du = u2 - u1;
  return std::sqrt(dv * dv + du * du);
}

using Derived = TovDerived;

Derived derive(const TovSegment& s, int32_t type, int32_t ncols) {
  Derived d;
  d.value = value_of(s, type);
  d.first = std::max(column_of(std::min(s.ux, s.lx), ncols), 1);
  d.last = std::min(column_of(std::max(s.ux, s.lx), ncols), ncols);
  const double dx = static_cast<double>(s.ux) - s.lx, dy = static_cast<double>(s.uy) - s.ly;
  d.slope = dy == 0.0 ? 0.0 : dx / dy;
  // The single-precision clipping places a crossing within about 5e-7 of the segment's extent
  // (in cells) of its exact place; eight times that margin keeps every cell the clipping can
  // reach in the columns measured.
  d.slack = 4e-6 * (std::max(std::fabs(dx), std::fabs(dy)) + 2.0);
  return d;
}

// The columns of row r that the segment's part within the row reaches: between the x' at
// which it enters and leaves the row, widened by the slack, within its whole column range.
// Cells outside them add nothing: the clipping misses them.
void row_columns(const TovSegment& s, const Derived& d, int64_t r, int32_t& first, int32_t& last) {
  double xa, xb;
  if (s.uy == s.ly) {
    xa = s.ux;
    xb = s.lx;
  } else {
    double ylo = std::max(static_cast<double>(s.ly), static_cast<double>(r));
    double yhi = std::min(static_cast<double>(s.uy), static_cast<double>(r) + 1.0);
    xa = s.lx + (ylo - s.ly) * d.slope;
    xb = s.lx + (yhi - s.ly) * d.slope;
  }
  if (xa > xb) std::swap(xa, xb);
  // Column c covers c <= x' < c + 1; the bounds are positive wherever they narrow the range,
  // so truncation is the floor there.
  const double lo = xa - d.slack, hi = xb + d.slack;
  first = d.first;
  last = d.last;
  if (lo > first) first = lo >= last + 1.0 ? last + 1 : static_cast<int32_t>(lo);
  if (hi < last + 1.0) last = hi < first ? first - 1 : static_cast<int32_t>(hi);
}

}  // namespace

void TOVCEL(const float upper[2], const float lower[2], const float& col, const float& row,
            const double& value, int32_t& status) {
  status = 0;
  float length = clipped_length(upper[0] - col, upper[1] - row, lower[0] - col, lower[1] - row);
  int32_t st = 0;
  celadd_(static_cast<int32_t>(col), length, value, st);
  if (st != 0) status = -1;
}

void TOVSWP(const int32_t& unit, const int32_t& type, const int32_t& nrows, const int32_t& ncols,
            const double cell[2], int32_t& status) {
  status = 0;
  int32_t st = 0;
  celini_(ncols, cell, st);
  if (st != 0) {
    status = st;
    return;
  }
  TovActiveBlock& a = tovact;
  INIMAP(a.map, kTovMapWords);
  TovSegment ahead{};
  int32_t end = 0;
  BREAD(unit, 5, reinterpret_cast<int32_t*>(&ahead), end);
  bool have = end == 0;

  // Rows above the grid are swept (segments enter and leave there) but never measured or
  // written; the sweep jumps over rows in which nothing enters.
  int64_t r = nrows;
  if (have) {
    double top = std::trunc(static_cast<double>(ahead.uy));
    if (top > static_cast<double>(nrows)) r = top > 4.0e18 ? int64_t{4000000000000000000} : static_cast<int64_t>(top);
  }
  bool jumped = false;
  while (r >= 1) {
    const bool inside = r <= nrows;
    if (inside) celrst();
    if (jumped) {
      // Segments that ended in the rows jumped over leave now, as they would have there.
      for (int32_t s = 0;;) {
        NXTMAP(a.map, kTovMapWords, s + 1, s);
        if (s == 0) break;
        if (static_cast<double>(a.seg[s].ly) > static_cast<double>(r) + 1.0) SETMAP(a.map, s, 0);
      }
      jumped = false;
    }
    // Activate the segments whose upper end the sweep has reached.
    while (have && static_cast<double>(ahead.uy) >= static_cast<double>(r)) {
      int32_t slot = 0;
      LOWMAP(a.map, kTovMapWords, slot);
      if (slot == 0) {
        NONFTL("Segment scratch space full./&Regrid with a narrower grid.", -1);
        status = -3;
        return;
      }
      SETMAP(a.map, slot, 1);
      a.seg[slot] = ahead;
      a.derived[slot] = derive(ahead, type, ncols);
      BREAD(unit, 5, reinterpret_cast<int32_t*>(&ahead), end);
      have = end == 0;
    }
    // Measure every active segment in the cells of this row, in slot order; free those that
    // reach no lower row. A segment whose lower end lies on the row's lower edge stays.
    const float rowf = static_cast<float>(r);
    for (int32_t s = 0;;) {
      NXTMAP(a.map, kTovMapWords, s + 1, s);
      if (s == 0) break;
      const TovSegment& seg = a.seg[s];
      if (inside) {
        const Derived& d = a.derived[s];
        int32_t first = d.first, last = d.last;
        if (first < last) row_columns(seg, d, r, first, last);
        const float v1 = seg.uy - rowf, v2 = seg.ly - rowf;
        for (int32_t c = first; c <= last; ++c) {
          const float colf = static_cast<float>(c);
          const float length = clipped_length(seg.ux - colf, v1, seg.lx - colf, v2);
          if (length == 0.0f) continue;
          celadd_(c, length, d.value, st);
          if (st != 0) {
            status = -3;
            return;
          }
        }
      }
      if (static_cast<double>(seg.ly) > static_cast<double>(r)) SETMAP(a.map, s, 0);
    }
    if (inside) {
      celflu_(static_cast<int32_t>(r));
      --r;
    } else {
      // Next row: where the next segment enters, but not below the grid's top row.
      int64_t next = nrows;
      if (have) {
        double t = std::trunc(static_cast<double>(ahead.uy));
        if (t > static_cast<double>(next)) next = static_cast<int64_t>(t);
      }
      if (next >= r) next = r - 1;
      jumped = next < r - 1;
      r = next;
    }
  }
}
