// The area-weighted sweep: segments enter an active table when the sweep reaches their upper
// end; in every row each active segment's part within the row moves area between the values
// on its two sides in the cells it passes; each finished row is written.
#include "meskil/messwp.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "mobase/mem.h"
#include "mobase/mes.h"
#include "mobase/scr.h"
#include "tovran/cell.h"
#include "tovran/weight.h"

MesRowBlock mesrow;
MesActiveBlock mesact;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

MesActive derive(const MesSegment& s) {
  MesActive a;
  a.ux = s.ux;
  a.uy = s.uy;
  a.lx = s.lx;
  a.ly = s.ly;
  a.horizontal = a.uy == a.ly;
  a.vertical = a.ux == a.lx;
  const double dx = a.lx - a.ux, dy = a.ly - a.uy;
  a.dxdy = a.horizontal ? 0.0 : dx / dy;
  a.dydx = a.horizontal || a.vertical ? 0.0 : dy / dx;
  // Left of the direction from the upper to the lower end lies above the segment when it runs
  // to the right (a horizontal segment runs from its left end), below it otherwise.
  if (a.lx > a.ux) {
    a.above = s.left;
    a.below = s.right;
  } else {
    a.above = s.right;
    a.below = s.left;
  }
  return a;
}

double weight_of(int32_t key) {
  MesRowBlock& b = mesrow;
  if (whtcmn.handle == 0) return 0.0;
  auto it = b.weights.find(key);
  if (it != b.weights.end()) return it->second;
  double code;
  if (key == b.outside) {
    code = b.outside_code;
  } else if (b.type == 1) {
    code = key;
  } else {
    float f;
    std::memcpy(&f, &key, 4);
    code = f;
  }
  double w = 0.0;
  WHTGET(code, w);
  b.weights.emplace(key, w);
  return w;
}

// pick's rule for two candidates without weights (k0 the older).
inline int32_t pick2(int32_t k0, double a0, int32_t k1, double a1, int32_t head) {
  if (k0 == head && a0 > kMesTiny) return a1 > a0 + kMesTiny ? k1 : k0;
  if (k1 == head && a1 > kMesTiny) return a0 > a1 + kMesTiny ? k0 : k1;
  if (a1 > kMesTiny) return a0 > a1 + kMesTiny ? k0 : k1;
  return a0 > kMesTiny ? k0 : mesrow.outside;
}

// The winner among n candidates given oldest first (key(i) and area(i) of each): the head
// first, then the newest; a candidate replaces the best with a greater weight, or an equal
// weight and a greater area.
template <typename Key, typename Area>
int32_t pick(int32_t n, Key key, Area area, int32_t head) {
  if (n == 1) return key(0);
  const bool weighted = whtcmn.handle != 0;
  if (n == 2 && !weighted) return pick2(key(0), area(0), key(1), area(1), head);
  int32_t best = -1;
  double bw = 0.0, ba = 0.0;
  for (int32_t i = 0; i < n; ++i) {
    if (key(i) == head && area(i) > kMesTiny) {
      best = i;
      bw = weighted ? weight_of(head) : 0.0;
      ba = area(i);
      break;
    }
  }
  for (int32_t i = n - 1; i >= 0; --i) {
    const double a = area(i);
    if (i == best || !(a > kMesTiny)) continue;
    const double w = weighted ? weight_of(key(i)) : 0.0;
    // Areas that differ by no more than the rounding of their sums are equal.
    if (best < 0 || w > bw || (w == bw && a > ba + kMesTiny)) {
      best = i;
      bw = w;
      ba = a;
    }
  }
  return best < 0 ? mesrow.outside : key(best);
}

MesEntry* entries(MesColumn& col) {
  return col.n <= kMesInline ? col.e : mesrow.spills[static_cast<size_t>(col.spill - 1)].data();
}
const MesEntry* entries(const MesColumn& col) {
  return col.n <= kMesInline ? col.e : mesrow.spills[static_cast<size_t>(col.spill - 1)].data();
}

// The value of a column's cell in the current row (with the row's areas).
int32_t cell_winner(const MesColumn& col) {
  const MesEntry* e = entries(col);
  return pick(
      col.n, [e](int32_t i) { return e[i].key; }, [e](int32_t i) { return e[i].top + e[i].area; }, col.head);
}

// The value of a column's cell in a row that no piece reaches: its top edge decides.
int32_t top_winner(const MesColumn& col) {
  const MesEntry* e = entries(col);
  return pick(
      col.n, [e](int32_t i) { return e[i].key; }, [e](int32_t i) { return e[i].top; }, col.head);
}

// A new value of a column, with no share yet.
MesEntry& add_entry(MesColumn& col, int32_t key) {
  MesRowBlock& b = mesrow;
  if (col.n < kMesInline) {
    col.e[col.n] = MesEntry{key, 0.0, 0.0, 0.0};
    return col.e[col.n++];
  }
  // More values than the column holds in place: they all live in its spill list.
  if (col.spill == 0) {
    b.spills.emplace_back();
    col.spill = static_cast<int32_t>(b.spills.size());
  }
  auto& list = b.spills[static_cast<size_t>(col.spill - 1)];
  if (col.n == kMesInline) list.assign(col.e, col.e + kMesInline);
  list.push_back(MesEntry{key, 0.0, 0.0, 0.0});
  ++col.n;
  return list.back();
}

// Moves an area and a width from one value to another in a column (0-based).
[[gnu::always_inline]] inline void move(int32_t i, int32_t from, int32_t to, double area, double line) {
  MesRowBlock& b = mesrow;
  MesColumn& col = b.cols[static_cast<size_t>(i)];
  if (!col.touched) {
    col.touched = 1;
    b.touched.push_back(i);
  }
  MesEntry* e = entries(col);
  int32_t f = -1, t = -1;
  for (int32_t k = 0; k < col.n; ++k) {
    if (e[k].key == from) f = k;
    if (e[k].key == to) t = k;
  }
  if (f < 0 || t < 0) {
    // A value new to the column (rare: most pieces move between values its top edge holds).
    MesEntry* x = f < 0 ? &add_entry(col, from) : &entries(col)[f];
    x->area -= area;
    x->line -= line;
    if (t < 0) {
      x = &add_entry(col, to);
    } else {
      x = &entries(col)[t];
    }
    x->area += area;
    x->line += line;
    return;
  }
  e[f].area -= area;
  e[f].line -= line;
  e[t].area += area;
  e[t].line += line;
}

// A column takes the shares of its cell's lower edge as its next top edge, and the value below
// the lowest crossing of its left edge as its head. Shares the row reduced to nothing go.
void next_top(int32_t i) {
  MesRowBlock& b = mesrow;
  MesColumn& col = b.cols[static_cast<size_t>(i)];
  MesEntry* e = entries(col);
  int32_t m = 0;
  for (int32_t k = 0; k < col.n; ++k) {
    const double top = e[k].top + e[k].line;
    e[m] = MesEntry{e[k].key, top, 0.0, 0.0};
    m += std::fabs(top) > kMesTiny;
  }
  const int32_t below = b.cross[static_cast<size_t>(i)].key;
  if (m == 0) e[m++] = MesEntry{below, 1.0, 0.0, 0.0};
  if (col.n > kMesInline && m <= kMesInline) std::copy_n(e, m, col.e);
  if (m > kMesInline) b.spills[static_cast<size_t>(col.spill - 1)].resize(static_cast<size_t>(m));
  col.n = m;
  col.head = below;
  col.touched = 0;
}

// Records a crossing of a column's left edge (0-based).
inline void crossing(int32_t i, double y, double slope, int32_t key) {
  MesCross& c = mesrow.cross[static_cast<size_t>(i)];
  // The lowest crossing just inside the left edge: the lowest y', and at the same y' the
  // smaller slope (lower just right of the edge).
  if (y < c.y || (y == c.y && slope <= c.slope)) c = MesCross{y, slope, key};
}

// The output word of a value word.
inline uint32_t word_of(int32_t key) {
  return key == mesrow.outside ? mesrow.fill : static_cast<uint32_t>(key);
}

}  // namespace

void mesini_(const int32_t& ncols, const int32_t& type, const double& outside, int32_t& status) {
  MesRowBlock& b = mesrow;
  status = 0;
  b.cols.clear();
  b.cross.clear();
  b.spills.clear();
  b.touched.clear();
  b.weights.clear();
  b.ncols = 0;
  b.type = type;
  b.outside = mesout(type);
  b.fill = mesword(b.outside);
  b.outside_code = outside;
  try {
    const size_t n = static_cast<size_t>(ncols > 0 ? ncols : 0);
    MesColumn fresh{1, b.outside, 0, 0, {}};
    fresh.e[0] = MesEntry{b.outside, 1.0, 0.0, 0.0};
    b.cols.assign(n, fresh);
    b.cross.assign(n, MesCross{kInf, kInf, b.outside});
    b.touched.reserve(n);
  } catch (const std::bad_alloc&) {
    b.cols.clear();
    b.cols.shrink_to_fit();
    b.cross.clear();
    b.cross.shrink_to_fit();
    INFORM("celini_: Can't allocate storage for buffer", -1);
    status = -1;
    return;
  }
  b.ncols = ncols;
}

void mesadd(int32_t col, int32_t from, int32_t to, double area, double line, int32_t& status) {
  status = 0;
  if (col < 1 || col > mesrow.ncols) return;
  try {
    move(col - 1, from, to, area, line);
  } catch (const std::bad_alloc&) {
    status = -1;
  }
}

void mescrs(int32_t col, double y, double slope, int32_t key) {
  MesRowBlock& b = mesrow;
  if (col < 1 || col > b.ncols) return;
  crossing(col - 1, y, slope, key);
}

void messhr(int32_t col, std::vector<MesShare>& shares) {
  MesRowBlock& b = mesrow;
  shares.clear();
  if (col < 1 || col > b.ncols) return;
  const MesColumn& c = b.cols[static_cast<size_t>(col - 1)];
  const MesEntry* e = entries(c);
  for (int32_t j = c.n - 1; j >= 0; --j) shares.push_back(MesShare{e[j].key, e[j].top + e[j].area});
}

void mesflu(int32_t row, int32_t& status) {
  MesRowBlock& b = mesrow;
  CelGridBlock& g = celgrd;
  status = 0;
  // The output row holds every column's top-edge value; the cells the row's pieces reached are
  // decided and the row is written; those columns then take their next top edge and its value.
  const bool weighted = whtcmn.handle != 0;
  b.words.resize(b.touched.size());
  try {
    for (size_t k = 0; k < b.touched.size(); ++k) {
      const int32_t i = b.touched[k];
      MesColumn& col = b.cols[static_cast<size_t>(i)];
      if (col.n == 2 && !weighted) {
        // The common cell of two values, written out: the rule of pick, then next_top's.
        MesEntry* e = col.e;
        const int32_t k0 = e[0].key, k1 = e[1].key;
        if (row > 0) g.row[static_cast<size_t>(i)] = word_of(pick2(k0, e[0].top + e[0].area, k1, e[1].top + e[1].area, col.head));
        const double t0 = e[0].top + e[0].line, t1 = e[1].top + e[1].line;
        const bool keep0 = std::fabs(t0) > kMesTiny, keep1 = std::fabs(t1) > kMesTiny;
        const int32_t below = b.cross[static_cast<size_t>(i)].key;
        col.head = below;
        col.touched = 0;
        if (keep0 && keep1) {
          e[0] = MesEntry{k0, t0, 0.0, 0.0};
          e[1] = MesEntry{k1, t1, 0.0, 0.0};
          b.words[k] = word_of(pick2(k0, t0, k1, t1, below));
        } else {
          col.n = 1;
          e[0] = keep1 ? MesEntry{k1, t1, 0.0, 0.0} : keep0 ? MesEntry{k0, t0, 0.0, 0.0} : MesEntry{below, 1.0, 0.0, 0.0};
          b.words[k] = word_of(e[0].key);
        }
        continue;
      }
      if (row > 0) g.row[static_cast<size_t>(i)] = word_of(cell_winner(col));
      next_top(i);
      b.words[k] = word_of(top_winner(col));
    }
  } catch (const std::bad_alloc&) {
    // A weight could not be kept.
    status = -1;
  }
  if (row > 0) celend(row - 1);
  for (size_t k = 0; k < b.touched.size(); ++k) g.row[static_cast<size_t>(b.touched[k])] = b.words[k];
  b.touched.clear();
}

namespace {

// MESARE's work; a failed allocation throws.
inline void measure(const MesActive& s, double lo, double hi, bool cells) {
  if (s.vertical) return;  // moves no width between the values on its sides
  double xa, ya, xb, yb;
  if (s.horizontal) {
    // It belongs to the band whose lower edge is at or below it.
    if (!(s.uy >= lo && s.uy < hi)) return;
    xa = s.ux;
    xb = s.lx;
    ya = yb = s.uy;
  } else {
    ya = std::min(s.uy, hi);
    yb = std::max(s.ly, lo);
    if (!(ya > yb)) return;
    xa = ya == s.uy ? s.ux : s.lx + (ya - s.ly) * s.dxdy;
    xb = yb == s.ly ? s.lx : s.lx + (yb - s.ly) * s.dxdy;
  }
  auto yat = [&](double x) {
    if (s.horizontal) return s.uy;
    return std::clamp(s.ly + (x - s.lx) * s.dydx, yb, ya);
  };
  double x0 = xa, y0 = ya, x1 = xb, y1 = yb;
  if (x0 > x1) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  const double xmax = static_cast<double>(mesrow.ncols) + 1.0;
  if (x0 < 1.0) {
    x0 = 1.0;
    y0 = yat(x0);
  }
  if (x1 > xmax) {
    x1 = xmax;
    y1 = yat(x1);
  }
  if (!(x1 > x0)) return;
  // Columns are 0-based from here: column c (from 1) covers c <= x' < c + 1.
  const int32_t c0 = static_cast<int32_t>(x0) - 1;
  const int32_t c1 = static_cast<int32_t>(std::ceil(x1)) - 2;
  double p = x0, yp = y0;
  for (int32_t i = c0; i <= c1; ++i) {
    double q, yq;
    if (i == c1) {
      q = x1;
      yq = y1;
    } else {
      q = i + 2.0;
      yq = yat(q);
    }
    const double w = q - p;
    if (w > 0.0) {
      // The area between the piece and the cell's lower edge, and the piece's width on that
      // edge, pass from the value above the piece to the value below it.
      const double a = cells ? w * ((yp - lo) + (yq - lo)) * 0.5 : 0.0;
      move(i, s.above, s.below, a, w);
      if (p == i + 1.0) crossing(i, yp, s.dydx, s.below);
    }
    p = q;
    yp = yq;
  }
}

}  // namespace

void MESARE(const MesActive& s, const double& lo, const double& hi, bool cells, int32_t& status) {
  status = 0;
  try {
    measure(s, lo, hi, cells);
  } catch (const std::bad_alloc&) {
    status = -1;
  }
}

void MESSWP(const int32_t& unit, const int32_t& type, const int32_t& nrows, const int32_t& ncols,
            const double& outside, int32_t& status) {
  status = 0;
  int32_t st = 0;
  mesini_(ncols, type, outside, st);
  if (st != 0) {
    status = -2;
    return;
  }
  // Every cell starts outside: the output row holds NODATA.
  celfil();
  MesActiveBlock& a = mesact;
  INIMAP(a.map, kMesMapWords);
  MesSegment ahead{};
  int32_t end = 0;
  BREAD(unit, 6, reinterpret_cast<int32_t*>(&ahead), end);
  bool have = end == 0;

  auto activate = [&](const MesActive& d) {
    int32_t slot = 0;
    LOWMAP(a.map, kMesMapWords, slot);
    if (slot == 0) {
      NONFTL("Segment scratch space full.", -1);
      NONFTL("Regrid with a narrower grid.", -1);
      return false;
    }
    SETMAP(a.map, slot, 1);
    a.act[slot] = d;
    return true;
  };

  // The band above the grid: the segments there only set the top edges of the grid's top row.
  // Those that reach into the grid stay active.
  const double top = static_cast<double>(nrows) + 1.0;
  while (have && static_cast<double>(ahead.uy) >= top) {
    const MesActive d = derive(ahead);
    MESARE(d, top, std::numeric_limits<double>::infinity(), false, st);
    if (st != 0) {
      status = -3;
      return;
    }
    if (d.ly < top && !activate(d)) {
      status = -3;
      return;
    }
    BREAD(unit, 6, reinterpret_cast<int32_t*>(&ahead), end);
    have = end == 0;
  }
  mesflu(0, st);
  if (st != 0) {
    status = -3;
    return;
  }

  for (int32_t r = nrows; r >= 1; --r) {
    while (have && static_cast<double>(ahead.uy) >= static_cast<double>(r)) {
      if (!activate(derive(ahead))) {
        status = -3;
        return;
      }
      BREAD(unit, 6, reinterpret_cast<int32_t*>(&ahead), end);
      have = end == 0;
    }
    const double lo = r, hi = lo + 1.0;
    try {
      int32_t s = 0;
      NXTMAP(a.map, kMesMapWords, 1, s);
      while (s != 0) {
        int32_t next = 0;
        NXTMAP(a.map, kMesMapWords, s + 1, next);
        if (next != 0) {
          // The next segment's column state is fetched while this one is measured.
          const MesActive& n = a.act[next];
          const double x = n.horizontal ? n.ux : n.lx + (std::min(n.uy, hi) - n.ly) * n.dxdy;
          const int64_t i = static_cast<int64_t>(x) - 1;
          if (i >= 0 && i < mesrow.ncols) {
            __builtin_prefetch(&mesrow.cols[static_cast<size_t>(i)]);
            __builtin_prefetch(reinterpret_cast<const char*>(&mesrow.cols[static_cast<size_t>(i)]) + 64);
            __builtin_prefetch(&mesrow.cross[static_cast<size_t>(i)]);
          }
        }
        const MesActive& d = a.act[s];
        measure(d, lo, hi, true);
        // A segment that reaches no lower row leaves.
        if (d.ly >= lo) SETMAP(a.map, s, 0);
        s = next;
      }
    } catch (const std::bad_alloc&) {
      status = -3;
      return;
    }
    mesflu(r, st);
    if (st != 0) {
      status = -3;
      return;
    }
  }
}
