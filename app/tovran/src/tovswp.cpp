// The scan-line sweep: segments enter an active table when the sweep reaches their upper end,
// are measured in every cell of the current row they pass, and leave after the last row
// they reach.
#include "tovran/tovswp.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "mobase/intr.h"
#include "mobase/mem.h"
#include "mobase/mes.h"
#include "mobase/scr.h"
#include "mogridio/gwrite.h"
#include "gridsys/celwrt.h"
#include "gridsys/weight.h"
#include "tovran/celbuf.h"
#include "tovran/tovwrk.h"

namespace {

// The column of an x' (truncated toward zero), kept within -1 .. ncols + 1 so that points far
// outside the grid convert safely.
int32_t column_of(double x, int32_t ncols) {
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

// Cohen-Sutherland clipping of a segment (cell-local coordinates) to the unit cell, in double
// precision. The clipped piece's length, 0 when the segment misses the cell or the piece lies
// on the cell's upper edge (it belongs to the row above). Each round moves the first point
// whose outcode is not 0 onto the first boundary its outcode names (left, right, below,
// above): a side boundary b gives v + (b - u) * dv / du, a lower or upper one u + (b - v) *
// du / dv. A segment through a cell's corner reaches the corner within rounding (about 1e-15
// of its extent), so a cell it only touches there gets a length far below the tolerance. The
// round picks the operands of its formula first and evaluates one formula, without branches
// on the boundary, since which one it is changes from cell to cell; the vector form below does
// exactly the same in every lane.
[[gnu::always_inline]] inline int32_t outcode(double u, double v) {
  return (u < 0.0) + 2 * (u > 1.0) + 4 * (v < 0.0) + 8 * (v > 1.0);
}

[[gnu::always_inline]] inline double clipped_length(double u1, double v1, double u2, double v2) {
  // Rounding can make a point clipped at a corner fall just outside again; after a few rounds
  // it is simply pulled onto the cell.
  for (int32_t round = 0;; ++round) {
    const int32_t c1 = outcode(u1, v1), c2 = outcode(u2, v2);
    if ((c1 | c2) == 0) break;
    if ((c1 & c2) != 0) return 0.0;
    if (round == 8) {
      u1 = std::clamp(u1, 0.0, 1.0);
      v1 = std::clamp(v1, 0.0, 1.0);
      u2 = std::clamp(u2, 0.0, 1.0);
      v2 = std::clamp(v2, 0.0, 1.0);
      break;
    }
    const bool first = c1 != 0;
    const int32_t c = first ? c1 : c2;
    const double u = first ? u1 : u2, v = first ? v1 : v2;
    const double du = (first ? u2 : u1) - u, dv = (first ? v2 : v1) - v;
    const double bu = (c & 1) ? 0.0 : 1.0;  // the side boundary, when the point is beside
    const double bv = (c & 4) ? 0.0 : 1.0;  // the lower or upper boundary otherwise
    const bool side = (c & 3) != 0;
    const double q = ((side ? bu - u : bv - v) * (side ? dv : du)) / (side ? du : dv);
    const double moved = (side ? v : u) + q;
    const double ru = side ? bu : moved, rv = side ? moved : bv;
    if (first) {
      u1 = ru;
      v1 = rv;
    } else {
      u2 = ru;
      v2 = rv;
    }
  }
  if (v1 == 1.0 && v2 == 1.0) return 0.0;
  const double dv = v2 - v1, du = u2 - u1;
  return std::sqrt(dv * dv + du * du);
}

#if defined(__x86_64__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"  // the helpers are inlined into clip_lanes
// The vector form is built for AVX2 whatever the build's base instruction set; it runs only
// where the processor has it (have_avx2).
#define TOV_AVX2 __attribute__((target("avx2")))
// Clippings four at a time, lane by lane the operations of clipped_length: every operation
// is an exactly rounded double-precision one (no fused multiply-add), comparisons are
// ordered, and a lane stops changing once it is decided. kGroups groups of four go through
// the rounds together, so that the chains of dependent operations overlap.
constexpr int32_t kGroups = 4;
constexpr int32_t kLanes = 4 * kGroups;

// The outcode of a point as four comparison masks (all bits set where true).
struct Code {
  __m256d left, right, below, above;
};

struct Lanes {
  __m256d u1, v1, u2, v2;
  __m256d live, missed;  // masks
  Code c1, c2;           // the outcodes of this round
};

[[gnu::always_inline]] TOV_AVX2 inline Code code(__m256d u, __m256d v) {
  const __m256d zero = _mm256_setzero_pd(), one = _mm256_set1_pd(1.0);
  return Code{_mm256_cmp_pd(u, zero, _CMP_LT_OQ), _mm256_cmp_pd(u, one, _CMP_GT_OQ), _mm256_cmp_pd(v, zero, _CMP_LT_OQ),
              _mm256_cmp_pd(v, one, _CMP_GT_OQ)};
}

[[gnu::always_inline]] TOV_AVX2 inline __m256d any(const Code& c) {
  return _mm256_or_pd(_mm256_or_pd(c.left, c.right), _mm256_or_pd(c.below, c.above));
}

// a where the mask m is set, b elsewhere.
[[gnu::always_inline]] TOV_AVX2 inline __m256d sel(__m256d m, __m256d a, __m256d b) { return _mm256_blendv_pd(b, a, m); }

// Decides the lanes whose points are both inside (done) or both beyond one boundary (missed).
// True while a lane is left.
[[gnu::always_inline]] TOV_AVX2 inline bool decide(Lanes& g) {
  const Code c1 = g.c1 = code(g.u1, g.v1), c2 = g.c2 = code(g.u2, g.v2);
  const __m256d out = _mm256_or_pd(any(c1), any(c2));
  const __m256d beyond = _mm256_or_pd(_mm256_or_pd(_mm256_and_pd(c1.left, c2.left), _mm256_and_pd(c1.right, c2.right)),
                                      _mm256_or_pd(_mm256_and_pd(c1.below, c2.below), _mm256_and_pd(c1.above, c2.above)));
  const __m256d reject = _mm256_and_pd(beyond, g.live);
  g.missed = _mm256_or_pd(g.missed, reject);
  g.live = _mm256_andnot_pd(reject, _mm256_and_pd(out, g.live));
  return !_mm256_testz_pd(g.live, g.live);
}

// One round after decide: each live lane moves its first point that is outside onto a
// boundary: the side one (left before right) when the point is beside the cell, the lower or
// upper one otherwise.
[[gnu::always_inline]] TOV_AVX2 inline void move(Lanes& g) {
  const __m256d one = _mm256_set1_pd(1.0);
  const Code& c1 = g.c1;
  const Code& c2 = g.c2;
  const __m256d first = any(c1);
  const __m256d left = sel(first, c1.left, c2.left), below = sel(first, c1.below, c2.below);
  const __m256d side = sel(first, _mm256_or_pd(c1.left, c1.right), _mm256_or_pd(c2.left, c2.right));
  const __m256d u = sel(first, g.u1, g.u2), v = sel(first, g.v1, g.v2);
  const __m256d du = _mm256_sub_pd(sel(first, g.u2, g.u1), u), dv = _mm256_sub_pd(sel(first, g.v2, g.v1), v);
  const __m256d bu = _mm256_andnot_pd(left, one), bv = _mm256_andnot_pd(below, one);  // 0 or 1
  const __m256d q = _mm256_div_pd(_mm256_mul_pd(sel(side, _mm256_sub_pd(bu, u), _mm256_sub_pd(bv, v)), sel(side, dv, du)),
                                  sel(side, du, dv));
  const __m256d moved = _mm256_add_pd(sel(side, v, u), q);
  const __m256d ru = sel(side, bu, moved), rv = sel(side, moved, bv);
  const __m256d m1 = _mm256_and_pd(g.live, first), m2 = _mm256_andnot_pd(first, g.live);
  g.u1 = sel(m1, ru, g.u1);
  g.v1 = sel(m1, rv, g.v1);
  g.u2 = sel(m2, ru, g.u2);
  g.v2 = sel(m2, rv, g.v2);
}

// x within 0 .. 1 where the mask m is set (as std::clamp: below 0 gives 0, then above 1 gives 1).
[[gnu::always_inline]] TOV_AVX2 inline __m256d clamp(__m256d m, __m256d x) {
  const __m256d zero = _mm256_setzero_pd(), one = _mm256_set1_pd(1.0);
  const __m256d t = sel(_mm256_cmp_pd(x, zero, _CMP_LT_OQ), zero, x);
  return sel(m, sel(_mm256_cmp_pd(one, t, _CMP_LT_OQ), one, t), x);
}

// The ninth round pulls the points of the lanes still live onto the cell.
[[gnu::always_inline]] TOV_AVX2 inline void pull(Lanes& g) {
  g.u1 = clamp(g.live, g.u1);
  g.v1 = clamp(g.live, g.v1);
  g.u2 = clamp(g.live, g.u2);
  g.v2 = clamp(g.live, g.v2);
  g.live = _mm256_setzero_pd();
}

TOV_AVX2 void clip_lanes(const double* pu1, const double* pv1, const double* pu2, const double* pv2, double* out) {
  Lanes g[kGroups];
  for (int32_t j = 0; j < kGroups; ++j) {
    g[j].u1 = _mm256_loadu_pd(pu1 + 4 * j);
    g[j].v1 = _mm256_loadu_pd(pv1 + 4 * j);
    g[j].u2 = _mm256_loadu_pd(pu2 + 4 * j);
    g[j].v2 = _mm256_loadu_pd(pv2 + 4 * j);
    g[j].live = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
    g[j].missed = _mm256_setzero_pd();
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
  const __m256d one = _mm256_set1_pd(1.0);
  for (int32_t j = 0; j < kGroups; ++j) {
    const __m256d edge = _mm256_and_pd(_mm256_cmp_pd(g[j].v1, one, _CMP_EQ_OQ), _mm256_cmp_pd(g[j].v2, one, _CMP_EQ_OQ));
    const __m256d dv = _mm256_sub_pd(g[j].v2, g[j].v1), du = _mm256_sub_pd(g[j].u2, g[j].u1);
    const __m256d length = _mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(dv, dv), _mm256_mul_pd(du, du)));
    _mm256_storeu_pd(out + 4 * j, _mm256_andnot_pd(_mm256_or_pd(edge, g[j].missed), length));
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
  const double dx = s.ux - s.lx, dy = s.uy - s.ly;
  d.slope = dy == 0.0 ? 0.0 : dx / dy;
  // The clipping places a crossing within about 1e-15 of the segment's extent (in cells) of
  // its exact place; a margin far above that keeps every cell the clipping can reach in the
  // columns measured.
  d.slack = 1e-9 * (std::max(std::fabs(dx), std::fabs(dy)) + 2.0);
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
    double ylo = std::max(s.ly, static_cast<double>(r));
    double yhi = std::min(s.uy, static_cast<double>(r) + 1.0);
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
  alignas(32) double u1[kPairs], v1[kPairs], u2[kPairs], v2[kPairs], length[kPairs];
  int32_t col[kPairs];
  int32_t slot[kPairs];
  int32_t n = 0;
};

// Measures the waiting pieces and adds their lengths to the row buffer, as celadd_ does: a
// first length fills an empty cell, a length of the cell's own value adds to it, another
// value goes to the cell's chain. The first two are taken without branching on which it is
// (it changes from piece to piece): the column is written behind the touched ones and kept
// only for an empty cell, whose length 0 the piece's length is added to. The values are
// those of the pieces' slots in `derived`. False when a cell could not store a length (the
// rest is dropped).
bool add_pairs(PairBlock& p, CelRowBlock& b, const TovDerived* derived) {
  const int32_t n = p.n;
  p.n = 0;
  tovclp(p.u1, p.v1, p.u2, p.v2, p.length, n);
  const size_t base = b.touched.size();
  b.touched.resize(base + static_cast<size_t>(n));  // within the room celini reserved
  int32_t* touched = b.touched.data() + base;
  size_t added = 0;
  bool ok = true;
  for (int32_t k = 0; k < n; ++k) {
    const float length = static_cast<float>(p.length[k]);
    const int32_t col = p.col[k];
    if (!(length > b.tolerance) || col < 1 || col > b.ncols) continue;
    CelCell& c = b.cells[col - 1];
    const double value = derived[p.slot[k]].value;
    // Both tests evaluated, then one branch, rarely taken.
    const int32_t empty = c.length == 0.0f, same = c.value == value;
    if (__builtin_expect((empty | same) == 0, 0)) {
      int32_t st = 0;
      celadn(b, c, length, value, st);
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

// The sweep is split in two. The control reads the sorted segments and keeps the active
// table: which segments are active in each row, and in which slot (the lowest free one, as
// a segment enters). The measuring is split by columns into strips: each strip keeps its own
// table of the active segments that reach its columns, at the slots the control gave them,
// so that it visits them in the same order, and measures them only in its own columns. A
// cell's candidates thus arrive in the same order as in one sweep over the whole row, and
// every length is computed by the same operations: the grid is the same, bit for bit, for
// any number of strips. With several strips each measures on its own thread and the grid
// writer takes one more, the control staying on the calling thread; rows go from the control
// to the strips and on to the writer in chunks, through rings of a few chunks (the rows the
// strips have finished wait in a ring of output rows until they are written).

// A segment entering the sweep in a row: its record, its slot, what the sweep derives of it.
struct Activation {
  TovSegment seg;
  int32_t slot;
  TovDerived d;
};

// A chunk of consecutive rows of the grid, as the control hands it to the strips: row top - i
// activates acts[start[i]] .. acts[start[i + 1] - 1].
struct Chunk {
  int64_t top = 0;
  int32_t rows = 0;
  std::vector<Activation> acts;
  std::vector<size_t> start;
};

// One strip of columns c0 .. c1 (from 1).
struct Strip {
  int32_t c0 = 1, c1 = 0;
  std::unique_ptr<TovActiveBlock> table = std::make_unique<TovActiveBlock>();
  std::unique_ptr<PairBlock> pairs = std::make_unique<PairBlock>();
  CelRowBlock row;
  Strip() = default;
  Strip(const Strip&) = delete;
  Strip& operator=(const Strip&) = delete;
  ~Strip() { celfre(row); }
};

int32_t forced_strips = 0;

class Sweep {
 public:
  Sweep(int32_t unit, int32_t type, int32_t nrows, int32_t ncols)
      : unit_(unit), type_(type), nrows_(nrows), ncols_(ncols) {}
  int32_t run();

 private:
  // The control.
  bool read_ahead();
  bool start();
  bool enter(int64_t r, std::vector<Activation>* acts);
  void leave(int64_t r);
  bool control(int64_t j);
  // A strip's part of a chunk, and the writing of a chunk's rows.
  bool measure(Strip& s, int64_t j);
  void write(int64_t j);
  size_t ring_of(int64_t j) const { return static_cast<size_t>(j % static_cast<int64_t>(chunks_.size())); }
  // Row i of chunk j in the ring of output rows.
  uint32_t* ring_row(int64_t j, int32_t i) {
    return ring_.data() + (ring_of(j) * static_cast<size_t>(rows_per_chunk_) + static_cast<size_t>(i)) *
                              static_cast<size_t>(ncols_);
  }
  bool threaded(int32_t& status);
  int32_t strip_count() const;
  int32_t no_memory();

  const int32_t unit_, type_, nrows_, ncols_;
  int32_t status_ = 0;
  int32_t rows_per_chunk_ = 1;
  int64_t nchunks_ = 0;
  uint32_t fill_ = 0;  // the background's bits
  std::unique_ptr<TovActiveBlock> active_ = std::make_unique<TovActiveBlock>();
  TovSegment ahead_{};
  bool have_ = false, jumped_ = false;
  int64_t r_ = 0;  // the control's next row
  std::vector<Chunk> chunks_;
  std::vector<uint32_t> ring_;  // the output rows of the chunks in the ring
  std::vector<std::unique_ptr<Strip>> strips_;
};

// Reads the next sorted segment. A scratch file that cannot be read back is a failure, not the
// end of the segments: the grid would silently miss them.
bool Sweep::read_ahead() {
  int32_t end = 0;
  BREAD(unit_, kTovWords, reinterpret_cast<int32_t*>(&ahead_), end);
  have_ = end == 0;
  if (end >= 0) return true;
  NONFTL(kTovUnsorted, -1);
  status_ = -3;
  return false;
}

// Segments that left in rows jumped over leave now, as they would have there; then those
// whose upper end row r reaches enter (recorded in `acts` when given).
bool Sweep::enter(int64_t r, std::vector<Activation>* acts) {
  TovActiveBlock& a = *active_;
  if (jumped_) {
    mobase::map_each(a.map, kTovMapWords, [&](int32_t s) {
      if (a.seg[s].ly > static_cast<double>(r) + 1.0) mobase::map_set(a.map, s, false);
    });
    jumped_ = false;
  }
  while (have_ && ahead_.uy >= static_cast<double>(r)) {
    const int32_t slot = mobase::map_low(a.map, kTovMapWords);
    if (slot == 0) {
      NONFTL("Segment scratch space full./&Regrid with a narrower grid.", -1);
      status_ = -3;
      return false;
    }
    mobase::map_set(a.map, slot, true);
    a.seg[slot] = ahead_;
    if (acts) acts->push_back(Activation{ahead_, slot, derive(ahead_, type_, ncols_)});
    if (!read_ahead()) return false;
  }
  return true;
}

// Segments that reach no row below r leave. One whose lower end lies on the row's lower edge
// stays.
void Sweep::leave(int64_t r) {
  TovActiveBlock& a = *active_;
  mobase::map_each(a.map, kTovMapWords, [&](int32_t s) {
    if (a.seg[s].ly > static_cast<double>(r)) mobase::map_set(a.map, s, false);
  });
}

// Reads the first segment and sweeps the rows above the grid (segments enter and leave
// there, but nothing is measured), jumping over rows in which nothing enters.
bool Sweep::start() {
  INIMAP(active_->map, kTovMapWords);
  if (!read_ahead()) return false;
  r_ = nrows_;
  if (have_) {
    double top = std::trunc(ahead_.uy);
    if (top > static_cast<double>(nrows_))
      r_ = top > 4.0e18 ? int64_t{4000000000000000000} : static_cast<int64_t>(top);
  }
  while (r_ > nrows_) {
    if (!enter(r_, nullptr)) return false;
    leave(r_);
    // Next row: where the next segment enters, but not below the grid's top row.
    int64_t next = nrows_;
    if (have_) {
      double t = std::trunc(ahead_.uy);
      if (t > static_cast<double>(next)) next = static_cast<int64_t>(t);
    }
    if (next >= r_) next = r_ - 1;
    jumped_ = next < r_ - 1;
    r_ = next;
  }
  return true;
}

// The control's part of chunk j: its rows' activations. The grid's top row activates every
// segment active there, those left from the rows above too.
bool Sweep::control(int64_t j) {
  Chunk& ch = chunks_[ring_of(j)];
  ch.top = r_;
  ch.rows = static_cast<int32_t>(std::min<int64_t>(rows_per_chunk_, r_));
  ch.acts.clear();
  ch.start.assign(1, 0);
  TovActiveBlock& a = *active_;
  for (int32_t i = 0; i < ch.rows; ++i, --r_) {
    if (r_ == nrows_) {
      if (!enter(r_, nullptr)) return false;
      mobase::map_each(a.map, kTovMapWords,
                       [&](int32_t s) { ch.acts.push_back(Activation{a.seg[s], s, derive(a.seg[s], type_, ncols_)}); });
    } else if (!enter(r_, &ch.acts)) {
      return false;
    }
    leave(r_);
    ch.start.push_back(ch.acts.size());
  }
  return true;
}

// Strip s's part of chunk j: every active segment that reaches the strip measured in the
// strip's cells of each row, in slot order, and the strip's columns of the row written into
// the ring. False when a cell could not store a length.
bool Sweep::measure(Strip& st, int64_t j) {
  const Chunk& ch = chunks_[ring_of(j)];
  TovActiveBlock& a = *st.table;
  PairBlock& p = *st.pairs;
  CelRowBlock& row = st.row;
  for (int32_t i = 0; i < ch.rows; ++i) {
    const int64_t r = ch.top - i;
    celrst(row);
    for (size_t k = ch.start[static_cast<size_t>(i)]; k < ch.start[static_cast<size_t>(i) + 1]; ++k) {
      const Activation& e = ch.acts[k];
      if (e.d.first > e.d.last || e.d.last < st.c0 || e.d.first > st.c1) continue;
      mobase::map_set(a.map, e.slot, true);
      a.seg[e.slot] = e.seg;
      a.derived[e.slot] = e.d;
    }
    const double rowf = static_cast<double>(r);
    bool ok = true;
    mobase::map_each(a.map, kTovMapWords, [&](int32_t s) {
      if (!ok) return;
      const TovSegment& seg = a.seg[s];
      const Derived& d = a.derived[s];
      int32_t first = d.first, last = d.last;
      if (first < last) row_columns(seg, d, r, first, last);
      first = std::max(first, st.c0);
      last = std::min(last, st.c1);
      const double v1 = seg.uy - rowf, v2 = seg.ly - rowf;
      for (int32_t c = first; c <= last;) {
        if (p.n > kPairs - kShort && !add_pairs(p, row, a.derived)) {
          ok = false;
          return;
        }
        // kShort pieces are always written, and as many kept as the range has left: most
        // ranges are that short, and a loop of one to three turns would be mispredicted.
        // Pieces beyond the range repeat its last column.
        const int32_t k = p.n, keep = std::min(last - c + 1, kShort);
        for (int32_t q = 0; q < kShort; ++q) {
          const int32_t col = c + std::min(q, keep - 1);
          const double colf = static_cast<double>(col);
          p.u1[k + q] = seg.ux - colf;
          p.v1[k + q] = v1;
          p.u2[k + q] = seg.lx - colf;
          p.v2[k + q] = v2;
          p.col[k + q] = col;
          p.slot[k + q] = s;
        }
        p.n = k + keep;
        c += keep;
      }
      if (seg.ly > static_cast<double>(r)) mobase::map_set(a.map, s, false);
    });
    // The slots freed above keep their records until the next row's activation, after the
    // pieces have been added.
    if (!ok || (p.n > 0 && !add_pairs(p, row, a.derived))) return false;
    // The strip's columns of the output row: the background, then each reached cell's value.
    uint32_t* out = ring_row(j, i);
    std::fill(out + (st.c0 - 1), out + st.c1, fill_);
    for (int32_t c : row.touched) {
      const CelCell& cell = row.cells[c];
      double v = cell.value;
      if (cell.next != 0) celwin(row, cell, v);  // a cell of one value needs no weights
      out[c] = celbits(type_, v);
    }
  }
  return true;
}

// Writes the rows of chunk j from the ring. (The chunk's entry in the control's ring may hold
// a later chunk already.)
void Sweep::write(int64_t j) {
  const int64_t top = nrows_ - j * rows_per_chunk_;
  const int32_t rows = static_cast<int32_t>(std::min<int64_t>(rows_per_chunk_, top));
  for (int32_t i = 0; i < rows; ++i) celend(static_cast<int32_t>(top - i - 1), ring_row(j, i));
}

// Strips of at least a few hundred columns, one per two of the threads (ggrthreadsC) up to a
// few; the grid writer compresses on the others. A weight table is read through the table
// library, which serves one thread: one strip then.
int32_t Sweep::strip_count() const {
  constexpr int32_t kMaxStrips = 4, kMinColumns = 512;
  if (whtcmn.handle != 0) return 1;
  if (forced_strips > 0) return std::min(forced_strips, ncols_);
  const int32_t cores = ggrthreadsC();
  return std::max(1, std::min({kMaxStrips, cores / 2, ncols_ / kMinColumns}));
}

int32_t Sweep::run() {
  // Chunks of up to 16 rows, 8 in the rings; the ring of output rows within about 16 MB.
  constexpr int32_t kRing = 8;
  constexpr size_t kRingBytes = 16u << 20;
  const size_t ring_rows = kRingBytes / (4 * static_cast<size_t>(ncols_));
  rows_per_chunk_ = static_cast<int32_t>(std::clamp<size_t>(ring_rows / kRing, 1, 16));
  const int32_t nring = kRing;
  const int32_t nstrips = strip_count();
  try {
    chunks_.resize(static_cast<size_t>(nring));
    ring_.assign(static_cast<size_t>(nring) * static_cast<size_t>(rows_per_chunk_) * static_cast<size_t>(ncols_), 0);
    for (int32_t k = 0; k < nstrips; ++k) {
      auto s = std::make_unique<Strip>();
      s->c0 = static_cast<int32_t>(1 + static_cast<int64_t>(ncols_) * k / nstrips);
      s->c1 = static_cast<int32_t>(static_cast<int64_t>(ncols_) * (k + 1) / nstrips);
      INIMAP(s->table->map, kTovMapWords);
      if (!celini(s->row, ncols_, s->c0, s->c1)) throw std::bad_alloc();
      strips_.push_back(std::move(s));
    }
  } catch (const std::bad_alloc&) {
    return no_memory();
  }
  const CelGridBlock& g = celgrd;
  if (type_ == 1) std::memcpy(&fill_, &g.ifill, 4);
  else std::memcpy(&fill_, &g.ffill, 4);
  if (!start()) return status_;
  nchunks_ = (nrows_ + rows_per_chunk_ - 1) / rows_per_chunk_;
  int32_t status = 0;
  if (strips_.size() > 1 && threaded(status)) return status;
  // One after the other (also when no thread could be started).
  try {
    for (int64_t j = 0; j < nchunks_; ++j) {
      BASE_CheckInterrupt();
      if (!control(j)) return status_;
      for (const auto& s : strips_)
        if (!measure(*s, j)) return -3;
      write(j);
    }
  } catch (const std::bad_alloc&) {
    return no_memory();
  }
  return 0;
}

// The sweep's tables or a chunk's activations did not fit in memory.
int32_t Sweep::no_memory() {
  INFORM("Can't allocate storage for buffer (CELINI)", -1);
  return -1;
}

// The strips on threads of their own, and the writer on one more; the control stays on the
// calling thread, which reads the scratch file and issues the messages. The control may run a
// ring's length of chunks ahead of the slowest strip, a strip a ring's length ahead of the
// writer. False when the threads could not be started (nothing is done then).
bool Sweep::threaded(int32_t& status) {
  std::mutex m;
  std::condition_variable changed;
  int64_t produced = 0, written = 0;
  std::vector<int64_t> done(strips_.size(), 0);
  bool stop = false, failed = false;
  const int64_t nring = static_cast<int64_t>(chunks_.size());
  auto slowest = [&] { return *std::min_element(done.begin(), done.end()); };
  auto measuring = [&](size_t k) {
    for (int64_t j = 0; j < nchunks_; ++j) {
      {
        std::unique_lock<std::mutex> lock(m);
        changed.wait(lock, [&] { return stop || (produced > j && written > j - nring); });
        if (stop) return;
      }
      bool ok = false;
      try {
        ok = measure(*strips_[k], j);
      } catch (const std::bad_alloc&) {
      }
      std::lock_guard<std::mutex> lock(m);
      if (ok) done[k] = j + 1;
      else failed = stop = true;
      changed.notify_all();
      if (!ok) return;
    }
  };
  auto writing = [&] {
    for (int64_t j = 0; j < nchunks_; ++j) {
      {
        std::unique_lock<std::mutex> lock(m);
        changed.wait(lock, [&] { return stop || slowest() > j; });
        if (stop) return;
      }
      write(j);
      std::lock_guard<std::mutex> lock(m);
      written = j + 1;
      // A row that could not be written stops the sweep (its caller reports it).
      if (celgrd.failed) failed = stop = true;
      changed.notify_all();
    }
  };
  std::vector<std::thread> threads;
  auto stop_all = [&] {
    {
      std::lock_guard<std::mutex> lock(m);
      stop = true;
      changed.notify_all();
    }
    for (std::thread& t : threads) t.join();
    // An interrupt ends the command once its threads are gone.
    BASE_DeferInterrupts(-1);
    BASE_CheckInterrupt();
  };
  BASE_DeferInterrupts(1);
  try {
    for (size_t k = 0; k < strips_.size(); ++k) threads.emplace_back(measuring, k);
    threads.emplace_back(writing);
  } catch (const std::system_error&) {
    stop_all();
    return false;
  }
  status = 0;
  for (int64_t next = 0; next < nchunks_ && status == 0; ++next) {
    {
      std::unique_lock<std::mutex> lock(m);
      changed.wait(lock, [&] { return failed || slowest() > next - nring; });
      if (failed) break;
    }
    if (BASE_Interrupted()) {
      stop_all();
      return true;
    }
    try {
      if (!control(next)) status = status_;
    } catch (const std::bad_alloc&) {
      status = no_memory();
    }
    std::lock_guard<std::mutex> lock(m);
    if (status == 0) produced = next + 1;
    else stop = true;
    changed.notify_all();
  }
  {
    std::unique_lock<std::mutex> lock(m);
    changed.wait(lock, [&] { return stop || written == nchunks_; });
    if (failed && status == 0) status = -3;
  }
  stop_all();
  return true;
}

}  // namespace

void tovswp_strips(int32_t n) { forced_strips = n; }

void TOVCEL(const double upper[2], const double lower[2], const double& col, const double& row,
            const double& value, int32_t& status) {
  status = 0;
  const float length =
      static_cast<float>(clipped_length(upper[0] - col, upper[1] - row, lower[0] - col, lower[1] - row));
  int32_t st = 0;
  celadd_(static_cast<int32_t>(col), length, value, st);
  if (st != 0) status = -1;
}

void tovclp(const double* u1, const double* v1, const double* u2, const double* v2, double* length, int32_t n,
            bool vector) {
  int32_t k = 0;
#if defined(__x86_64__)
  if (vector && have_avx2()) {
    for (; k + kLanes <= n; k += kLanes) clip_lanes(u1 + k, v1 + k, u2 + k, v2 + k, length + k);
    if (k < n) {
      // The last few through a padded block (the padding, a point at the origin, is inside).
      alignas(32) double a[kLanes] = {}, b[kLanes] = {}, c[kLanes] = {}, d[kLanes] = {}, out[kLanes];
      const size_t bytes = 8 * static_cast<size_t>(n - k);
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
  (void)cell;  // lengths are in cell units whatever the cell size
  status = 0;
  if (ncols < 1) {
    INFORM("Can't allocate storage for buffer (CELINI)", -1);
    status = -1;
    return;
  }
  Sweep sweep(unit, type, nrows, ncols);
  status = sweep.run();
}
