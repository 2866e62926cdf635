// The scan-line sweep: segments enter an active table when the sweep reaches their upper end,
// are measured in every cell of the current row they pass, and leave after the last row
// they reach.
#include "tovran/tovswp.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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
// above): a side boundary b gives v + (b - u) * dv / du, a lower or upper one u + (b - v) *
// du / dv. The round picks the operands of its formula first and evaluates one formula, without
// branches on the boundary, since which one it is changes from cell to cell; the vector form
// below does exactly the same in every lane.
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
    const float q = ((side ? bu - u : bv - v) * (side ? dv : du)) / (side ? du : dv);
    const float moved = (side ? v : u) + q;
    const float ru = side ? bu : moved, rv = side ? moved : bv;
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

#if defined(__x86_64__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"  // the helpers are inlined into clip_lanes
// The vector form is built for AVX2 whatever the build's base instruction set; it runs only
// where the processor has it (have_avx2).
#define TOV_AVX2 __attribute__((target("avx2")))
// Clippings eight at a time, lane by lane the operations of clipped_length: every operation
// is an exactly rounded single-precision one (no fused multiply-add), comparisons are
// ordered, and a lane stops changing once it is decided. kGroups groups of eight go through
// the rounds together, so that the chains of dependent operations overlap.
constexpr int32_t kGroups = 3;
constexpr int32_t kLanes = 8 * kGroups;

// The outcode of a point as four comparison masks (all bits set where true).
struct Code {
  __m256 left, right, below, above;
};

struct Lanes {
  __m256 u1, v1, u2, v2;
  __m256 live, missed;  // masks
  Code c1, c2;          // the outcodes of this round
};

[[gnu::always_inline]] TOV_AVX2 inline Code code(__m256 u, __m256 v) {
  const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f);
  return Code{_mm256_cmp_ps(u, zero, _CMP_LT_OQ), _mm256_cmp_ps(u, one, _CMP_GT_OQ), _mm256_cmp_ps(v, zero, _CMP_LT_OQ),
              _mm256_cmp_ps(v, one, _CMP_GT_OQ)};
}

[[gnu::always_inline]] TOV_AVX2 inline __m256 any(const Code& c) {
  return _mm256_or_ps(_mm256_or_ps(c.left, c.right), _mm256_or_ps(c.below, c.above));
}

// a where the mask m is set, b elsewhere.
[[gnu::always_inline]] TOV_AVX2 inline __m256 sel(__m256 m, __m256 a, __m256 b) { return _mm256_blendv_ps(b, a, m); }

// Decides the lanes whose points are both inside (done) or both beyond one boundary (missed).
// True while a lane is left.
[[gnu::always_inline]] TOV_AVX2 inline bool decide(Lanes& g) {
  const Code c1 = g.c1 = code(g.u1, g.v1), c2 = g.c2 = code(g.u2, g.v2);
  const __m256 out = _mm256_or_ps(any(c1), any(c2));
  const __m256 beyond = _mm256_or_ps(_mm256_or_ps(_mm256_and_ps(c1.left, c2.left), _mm256_and_ps(c1.right, c2.right)),
                                     _mm256_or_ps(_mm256_and_ps(c1.below, c2.below), _mm256_and_ps(c1.above, c2.above)));
  const __m256 reject = _mm256_and_ps(beyond, g.live);
  g.missed = _mm256_or_ps(g.missed, reject);
  g.live = _mm256_andnot_ps(reject, _mm256_and_ps(out, g.live));
  return !_mm256_testz_ps(g.live, g.live);
}

// One round after decide: each live lane moves its first point that is outside onto a
// boundary: the side one (left before right) when the point is beside the cell, the lower or
// upper one otherwise.
[[gnu::always_inline]] TOV_AVX2 inline void move(Lanes& g) {
  const __m256 one = _mm256_set1_ps(1.0f);
  const Code& c1 = g.c1;
  const Code& c2 = g.c2;
  const __m256 first = any(c1);
  const __m256 left = sel(first, c1.left, c2.left), below = sel(first, c1.below, c2.below);
  const __m256 side = sel(first, _mm256_or_ps(c1.left, c1.right), _mm256_or_ps(c2.left, c2.right));
  const __m256 u = sel(first, g.u1, g.u2), v = sel(first, g.v1, g.v2);
  const __m256 du = _mm256_sub_ps(sel(first, g.u2, g.u1), u), dv = _mm256_sub_ps(sel(first, g.v2, g.v1), v);
  const __m256 bu = _mm256_andnot_ps(left, one), bv = _mm256_andnot_ps(below, one);  // 0 or 1
  const __m256 q = _mm256_div_ps(_mm256_mul_ps(sel(side, _mm256_sub_ps(bu, u), _mm256_sub_ps(bv, v)), sel(side, dv, du)),
                                 sel(side, du, dv));
  const __m256 moved = _mm256_add_ps(sel(side, v, u), q);
  const __m256 ru = sel(side, bu, moved), rv = sel(side, moved, bv);
  const __m256 m1 = _mm256_and_ps(g.live, first), m2 = _mm256_andnot_ps(first, g.live);
  g.u1 = sel(m1, ru, g.u1);
  g.v1 = sel(m1, rv, g.v1);
  g.u2 = sel(m2, ru, g.u2);
  g.v2 = sel(m2, rv, g.v2);
}

// x within 0 .. 1 where the mask m is set (as std::clamp: below 0 gives 0, then above 1 gives 1).
[[gnu::always_inline]] TOV_AVX2 inline __m256 clamp(__m256 m, __m256 x) {
  const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f);
  const __m256 t = sel(_mm256_cmp_ps(x, zero, _CMP_LT_OQ), zero, x);
  return sel(m, sel(_mm256_cmp_ps(one, t, _CMP_LT_OQ), one, t), x);
}

// The ninth round pulls the points of the lanes still live onto the cell.
[[gnu::always_inline]] TOV_AVX2 inline void pull(Lanes& g) {
  g.u1 = clamp(g.live, g.u1);
  g.v1 = clamp(g.live, g.v1);
  g.u2 = clamp(g.live, g.u2);
  g.v2 = clamp(g.live, g.v2);
  g.live = _mm256_setzero_ps();
}

TOV_AVX2 void clip_lanes(const float* pu1, const float* pv1, const float* pu2, const float* pv2, float* out) {
  Lanes g[kGroups];
  for (int32_t j = 0; j < kGroups; ++j) {
    g[j].u1 = _mm256_loadu_ps(pu1 + 8 * j);
    g[j].v1 = _mm256_loadu_ps(pv1 + 8 * j);
    g[j].u2 = _mm256_loadu_ps(pu2 + 8 * j);
    g[j].v2 = _mm256_loadu_ps(pv2 + 8 * j);
    g[j].live = _mm256_castsi256_ps(_mm256_set1_epi32(-1));
    g[j].missed = _mm256_setzero_ps();
  }
  for (int32_t round = 0;; ++round) {
    bool left = false;
#pragma GCC unroll 4
    for (int32_t j = 0; j < kGroups; ++j) left = decide(g[j]) || left;
    if (!left) break;
    if (round == 8) {
#pragma GCC unroll 4
      for (int32_t j = 0; j < kGroups; ++j) pull(g[j]);
      break;
    }
#pragma GCC unroll 4
    for (int32_t j = 0; j < kGroups; ++j) move(g[j]);
  }
  const __m256 one = _mm256_set1_ps(1.0f);
  for (int32_t j = 0; j < kGroups; ++j) {
    const __m256 edge = _mm256_and_ps(_mm256_cmp_ps(g[j].v1, one, _CMP_EQ_OQ), _mm256_cmp_ps(g[j].v2, one, _CMP_EQ_OQ));
    const __m256 dv = _mm256_sub_ps(g[j].v2, g[j].v1), du = _mm256_sub_ps(g[j].u2, g[j].u1);
    const __m256 length = _mm256_sqrt_ps(_mm256_add_ps(_mm256_mul_ps(dv, dv), _mm256_mul_ps(du, du)));
    _mm256_storeu_ps(out + 8 * j, _mm256_andnot_ps(_mm256_or_ps(edge, g[j].missed), length));
  }
}
#undef TOV_AVX2
#pragma GCC diagnostic pop

bool have_avx2() {
  static const bool yes = __builtin_cpu_supports("avx2");
  return yes;
}
#endif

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
// which it enters and leaves the row, widened by the slack, within its whole column range
// (which has more than one column). Cells outside them add nothing: the clipping misses them.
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
  // Column c covers c <= x' < c + 1; the bounds are positive wherever they narrow the range,
  // so truncation is the floor there. Written without branches (they would be mispredicted
  // from segment to segment): with f, l the whole range (f < l), the first column is lo
  // truncated within f .. l + 1, and the last hi truncated within first - 1 .. l (taken
  // within f - 1 .. l first, so that the two truncations do not wait for each other).
  const double lo = std::min(xa, xb) - d.slack, hi = std::max(xa, xb) + d.slack;
  const double f = d.first, l = d.last;
  first = static_cast<int32_t>(std::min(std::max(lo, f), l + 1.0));
  last = std::max(static_cast<int32_t>(std::max(std::min(hi, l), f - 1.0)), first - 1);
}

// The pieces of the current row waiting to be measured, in the order in which the sweep
// reaches them: the segment's end points in the cell's local coordinates, the column and the
// slot. They are measured a batch at a time and added to the row buffer in that same order.
constexpr int32_t kPairs = 1024;
constexpr int32_t kShort = 4;  // pieces written at once
static_assert(kPairs <= static_cast<int32_t>(kCelBatch), "the row buffer keeps room for a batch");
struct PairBlock {
  alignas(32) float u1[kPairs], v1[kPairs], u2[kPairs], v2[kPairs], length[kPairs];
  int32_t col[kPairs];
  int32_t slot[kPairs];
  int32_t n = 0;
};
PairBlock pairs;

// Measures the waiting pieces and adds their lengths to the row buffer, as celadd_ does: a
// first length fills an empty cell, a length of the cell's own value adds to it, another
// value goes to the cell's chain. The first two are taken without branching on which it is
// (it changes from piece to piece): the column is written behind the touched ones and kept
// only for an empty cell, whose length 0 the piece's length is added to. False when a cell
// could not store a length (the rest is dropped).
bool add_pairs() {
  PairBlock& p = pairs;
  const int32_t n = p.n;
  p.n = 0;
  tovclp(p.u1, p.v1, p.u2, p.v2, p.length, n);
  CelRowBlock& b = celrow;
  const TovDerived* derived = tovact.derived;
  const size_t base = b.touched.size();
  b.touched.resize(base + static_cast<size_t>(n));  // within the room celini_ reserved
  int32_t* touched = b.touched.data() + base;
  size_t added = 0;
  bool ok = true;
  for (int32_t k = 0; k < n; ++k) {
    const float length = p.length[k];
    const int32_t col = p.col[k];
    if (!(length > b.tolerance) || col < 1 || col > b.ncols) continue;
    CelCell& c = b.cells[col - 1];
    const double value = derived[p.slot[k]].value;
    // Both tests evaluated, then one branch, rarely taken.
    const int32_t empty = c.length == 0.0f, same = c.value == value;
    if (__builtin_expect((empty | same) == 0, 0)) {
      int32_t st = 0;
      celadn(c, length, value, st);
      if (st != 0) {
        ok = false;
        break;
      }
      continue;
    }
    touched[added] = col - 1;
    added += static_cast<size_t>(empty);
    c.length += length;
    // The value only into an empty cell (a cell's own value stays, with its sign of zero),
    // selected on the bits so that it stays without a branch.
    uint64_t mine, given;
    std::memcpy(&mine, &c.value, 8);
    std::memcpy(&given, &value, 8);
    const uint64_t take = 0 - static_cast<uint64_t>(empty);
    mine = (given & take) | (mine & ~take);
    std::memcpy(&c.value, &mine, 8);
  }
  b.touched.resize(base + added);
  return ok;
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

void tovclp(const float* u1, const float* v1, const float* u2, const float* v2, float* length, int32_t n,
            bool vector) {
  int32_t k = 0;
#if defined(__x86_64__)
  if (vector && have_avx2()) {
    for (; k + kLanes <= n; k += kLanes) clip_lanes(u1 + k, v1 + k, u2 + k, v2 + k, length + k);
    if (k < n) {
      // The last few through a padded block (the padding, a point at the origin, is inside).
      alignas(32) float a[kLanes] = {}, b[kLanes] = {}, c[kLanes] = {}, d[kLanes] = {}, out[kLanes];
      const size_t bytes = 4 * static_cast<size_t>(n - k);
      std::memcpy(a, u1 + k, bytes);
      std::memcpy(b, v1 + k, bytes);
      std::memcpy(c, u2 + k, bytes);
      std::memcpy(d, v2 + k, bytes);
      clip_lanes(a, b, c, d, out);
      std::memcpy(length + k, out, bytes);
      k = n;
    }
  }
#else
  (void)vector;
#endif
  for (; k < n; ++k) length[k] = clipped_length(u1[k], v1[k], u2[k], v2[k]);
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
  // A scratch file that cannot be read back (end below 0) is a failure, not the end of the
  // segments: the grid would silently miss them.
  auto unreadable = [&]() {
    if (end >= 0) return false;
    NONFTL("Unable to sort the line segments.", -1);
    status = -3;
    return true;
  };
  if (unreadable()) return;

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
      if (unreadable()) return;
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
        PairBlock& p = pairs;
        for (int32_t c = first; c <= last;) {
          if (p.n > kPairs - kShort && !add_pairs()) {
            status = -3;
            return;
          }
          // kShort pieces are always written, and as many kept as the range has left: most
          // ranges are that short, and a loop of one to three turns would be mispredicted.
          // Pieces beyond the range repeat its last column (never past the grid's columns).
          const int32_t k = p.n, keep = std::min(last - c + 1, kShort);
          for (int32_t j = 0; j < kShort; ++j) {
            const int32_t col = c + std::min(j, keep - 1);
            const float colf = static_cast<float>(col);
            p.u1[k + j] = seg.ux - colf;
            p.v1[k + j] = v1;
            p.u2[k + j] = seg.lx - colf;
            p.v2[k + j] = v2;
            p.col[k + j] = col;
            p.slot[k + j] = s;
          }
          p.n = k + keep;
          c += keep;
        }
      }
      if (static_cast<double>(seg.ly) > static_cast<double>(r)) SETMAP(a.map, s, 0);
    }
    // The slots freed above keep their records until the next row's activation, after the
    // pieces have been added.
    if (pairs.n > 0 && !add_pairs()) {
      status = -3;
      return;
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
