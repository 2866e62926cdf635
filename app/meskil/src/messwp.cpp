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

// The winner among n candidates given oldest first (MesShare or MesEntry, by key and area):
// the head first, then the newest; a candidate replaces the best with a greater weight, or an
// equal weight and a greater area.
template <typename T>
int32_t pick(const T* e, int32_t n, int32_t head) {
  if (n == 1) return e[0].key;
  const bool weighted = whtcmn.handle != 0;
  int32_t best = -1;
  double bw = 0.0, ba = 0.0;
  for (int32_t i = 0; i < n; ++i) {
    if (e[i].key == head && e[i].area > kMesTiny) {
      best = i;
      bw = weighted ? weight_of(head) : 0.0;
      ba = e[i].area;
      break;
    }
  }
  for (int32_t i = n - 1; i >= 0; --i) {
    const double a = e[i].area;
    if (i == best || !(a > kMesTiny)) continue;
    const double w = weighted ? weight_of(e[i].key) : 0.0;
    // Areas that differ by no more than the rounding of their sums are equal.
    if (best < 0 || w > bw || (w == bw && a > ba + kMesTiny)) {
      best = i;
      bw = w;
      ba = a;
    }
  }
  return best < 0 ? mesrow.outside : e[best].key;
}

const MesShare* shares_of(const MesColumn& col) {
  return col.n <= kMesTopInline ? col.top : mesrow.spills[static_cast<size_t>(col.spill - 1)].data();
}

int32_t top_winner(const MesColumn& col) { return pick(shares_of(col), col.n, col.head); }

// Takes n entries at the end of the pool (growing it, contents kept); their index.
size_t take(size_t n) {
  MesRowBlock& b = mesrow;
  if (b.pool_used + n > b.pool_cap) {
    const size_t cap = std::max(2 * b.pool_cap, b.pool_used + n);
    std::unique_ptr<MesEntry[]> bigger(new MesEntry[cap]);
    std::copy_n(b.pool.get(), b.pool_used, bigger.get());
    b.pool = std::move(bigger);
    b.pool_cap = cap;
  }
  const size_t at = b.pool_used;
  b.pool_used += n;
  return at;
}

// The cell of a column (0-based) in the current row, opened with the top edge's shares when a
// piece first reaches it.
MesCell& row_cell(int32_t i) {
  MesRowBlock& b = mesrow;
  int32_t k = b.at[static_cast<size_t>(i)];
  if (k != 0) return b.cells[static_cast<size_t>(k - 1)];
  const MesColumn& col = b.cols[static_cast<size_t>(i)];
  const int32_t cap = std::max(8, 2 * col.n);
  MesCell c{i, static_cast<int32_t>(take(static_cast<size_t>(cap))), col.n, cap, 0};
  const MesShare* t = shares_of(col);
  MesEntry* e = b.pool.get() + c.first;
  for (int32_t j = 0; j < col.n; ++j) e[j] = MesEntry{t[j].key, t[j].area, t[j].area};
  b.cells.push_back(c);
  b.at[static_cast<size_t>(i)] = static_cast<int32_t>(b.cells.size());
  return b.cells.back();
}

// An entry for a value in a cell: the existing one, or a new one with nothing yet.
MesEntry& entry(MesCell& c, int32_t key) {
  MesRowBlock& b = mesrow;
  MesEntry* e = b.pool.get() + c.first;
  for (int32_t j = 0; j < c.n; ++j)
    if (e[j].key == key) return e[j];
  if (c.n == c.cap) {
    // The cell's place is full: its entries move to a place twice the size at the pool's end.
    const int32_t first = static_cast<int32_t>(take(2 * static_cast<size_t>(c.cap)));
    std::copy_n(b.pool.get() + c.first, c.n, b.pool.get() + first);
    c.first = first;
    c.cap *= 2;
  }
  MesEntry& x = b.pool[static_cast<size_t>(c.first + c.n++)];
  x = MesEntry{key, 0.0, 0.0};
  return x;
}

// Moves an area and a width from one value to another in a cell.
inline void move(MesCell& c, int32_t from, int32_t to, double area, double line) {
  MesEntry* e = mesrow.pool.get() + c.first;
  int32_t i = -1, j = -1;
  for (int32_t k = 0; k < c.n; ++k) {
    if (e[k].key == from) i = k;
    if (e[k].key == to) j = k;
  }
  if (i < 0 || j < 0) {
    // A value new to the cell (rare: most pieces move between values the top edge holds).
    MesEntry& f = entry(c, from);
    f.area -= area;
    f.line -= line;
    MesEntry& t = entry(c, to);
    t.area += area;
    t.line += line;
    return;
  }
  e[i].area -= area;
  e[i].line -= line;
  e[j].area += area;
  e[j].line += line;
}

// The output word of a value word.
inline uint32_t word_of(int32_t key) {
  return key == mesrow.outside ? mesrow.fill : static_cast<uint32_t>(key);
}

// A column takes the shares of its cell's lower edge as its next top edge, and the value below
// the lowest crossing of its left edge as its head.
void next_top(int32_t i, const MesEntry* e, int32_t n) {
  MesRowBlock& b = mesrow;
  MesColumn& col = b.cols[static_cast<size_t>(i)];
  // Shares that the row's pieces reduced to nothing leave the edge.
  int32_t m = 0;
  for (int32_t j = 0; j < n; ++j) m += std::fabs(e[j].line) > kMesTiny;
  MesShare* t = col.top;
  if (m > kMesTopInline) {
    if (col.spill == 0) {
      b.spills.emplace_back();
      col.spill = static_cast<int32_t>(b.spills.size());
    }
    auto& list = b.spills[static_cast<size_t>(col.spill - 1)];
    list.resize(static_cast<size_t>(m));
    t = list.data();
  }
  const int32_t below = b.cross[static_cast<size_t>(i)].key;
  col.n = 0;
  for (int32_t j = 0; j < n; ++j)
    if (std::fabs(e[j].line) > kMesTiny) t[col.n++] = MesShare{e[j].key, e[j].line};
  if (col.n == 0) {
    col.n = 1;
    col.top[0] = MesShare{below, 1.0};
  }
  col.head = below;
}

}  // namespace

void mesini_(const int32_t& ncols, const int32_t& type, const double& outside, int32_t& status) {
  MesRowBlock& b = mesrow;
  status = 0;
  b.cols.clear();
  b.cells.clear();
  b.pool_used = 0;
  b.at.clear();
  b.weights.clear();
  b.ncols = 0;
  b.type = type;
  b.outside = mesout(type);
  b.outside_code = outside;
  try {
    const size_t n = static_cast<size_t>(ncols > 0 ? ncols : 0);
    b.cols.assign(n, MesColumn{1, b.outside, 0, {MesShare{b.outside, 1.0}, MesShare{0, 0.0}}});
    b.cross.assign(n, MesCross{kInf, kInf, b.outside});
    b.spills.clear();
    b.at.assign(static_cast<size_t>(ncols > 0 ? ncols : 0), 0);
    b.cells.reserve(4096);
    take(32768);
    b.pool_used = 0;
    b.cand.reserve(64);
  } catch (const std::bad_alloc&) {
    b.cols.clear();
    b.cols.shrink_to_fit();
    b.cross.clear();
    b.cross.shrink_to_fit();
    b.at.clear();
    b.at.shrink_to_fit();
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
    move(row_cell(col - 1), from, to, area, line);
  } catch (const std::bad_alloc&) {
    status = -1;
  }
}

void mescrs(int32_t col, double y, double slope, int32_t key) {
  MesRowBlock& b = mesrow;
  if (col < 1 || col > b.ncols) return;
  MesCross& c = b.cross[static_cast<size_t>(col - 1)];
  // The lowest crossing just inside the left edge: the lowest y', and at the same y' the
  // smaller slope (lower just right of the edge).
  if (y < c.y || (y == c.y && slope <= c.slope)) c = MesCross{y, slope, key};
}

void messhr(int32_t col, std::vector<MesShare>& shares) {
  MesRowBlock& b = mesrow;
  shares.clear();
  if (col < 1 || col > b.ncols) return;
  const int32_t k = b.at[static_cast<size_t>(col - 1)];
  if (k == 0) {
    const MesColumn& c = b.cols[static_cast<size_t>(col - 1)];
    for (int32_t j = c.n - 1; j >= 0; --j) shares.push_back(shares_of(c)[j]);
    return;
  }
  const MesCell& c = b.cells[static_cast<size_t>(k - 1)];
  for (int32_t j = c.n - 1; j >= 0; --j) {
    const MesEntry& e = b.pool[static_cast<size_t>(c.first) + static_cast<size_t>(j)];
    shares.push_back(MesShare{e.key, e.area});
  }
}

int32_t meswin(const std::vector<MesShare>& cand, int32_t head) {
  // The list is newest first; pick takes it oldest first.
  if (cand.empty()) return mesrow.outside;
  std::vector<MesShare> oldest(cand.rbegin(), cand.rend());
  return pick(oldest.data(), static_cast<int32_t>(oldest.size()), head);
}

void mesflu(int32_t row, int32_t& status) {
  MesRowBlock& b = mesrow;
  CelGridBlock& g = celgrd;
  status = 0;
  b.fill = mesword(b.outside);
  // The output row holds every column's top-edge value; the cells the row's pieces reached are
  // decided now and the row is written; those cells then take their next top-edge value.
  try {
    for (MesCell& c : b.cells) {
      const MesColumn& col = b.cols[static_cast<size_t>(c.col)];
      const MesEntry* e = b.pool.get() + c.first;
      if (row > 0) g.row[static_cast<size_t>(c.col)] = word_of(pick(e, c.n, col.head));
      next_top(c.col, e, c.n);
      c.word = word_of(top_winner(col));
    }
  } catch (const std::bad_alloc&) {
    status = -1;
    return;
  }
  if (row > 0) celend(row - 1);
  for (const MesCell& c : b.cells) {
    g.row[static_cast<size_t>(c.col)] = c.word;
    b.at[static_cast<size_t>(c.col)] = 0;
  }
  b.cells.clear();
  b.pool_used = 0;
}

void MESARE(const MesActive& s, const double& lo, const double& hi, bool cells, int32_t& status) {
  status = 0;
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
  const int32_t c0 = static_cast<int32_t>(std::floor(x0));
  const int32_t c1 = static_cast<int32_t>(std::ceil(x1)) - 1;
  double p = x0, yp = y0;
  int32_t st = 0;
  for (int32_t c = c0; c <= c1; ++c) {
    double q, yq;
    if (c == c1) {
      q = x1;
      yq = y1;
    } else {
      q = c + 1.0;
      yq = yat(q);
    }
    const double w = q - p;
    if (w > 0.0) {
      // The area between the piece and the cell's lower edge, and the piece's width on that
      // edge, pass from the value above the piece to the value below it.
      const double a = cells ? w * ((yp - lo) + (yq - lo)) * 0.5 : 0.0;
      mesadd(c, s.above, s.below, a, w, st);
      if (st != 0) {
        status = -1;
        return;
      }
      if (p == c) mescrs(c, yp, s.dydx, s.below);
    }
    p = q;
    yp = yq;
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
    a.seg[slot] = ahead;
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
    for (int32_t s = 0;;) {
      NXTMAP(a.map, kMesMapWords, s + 1, s);
      if (s == 0) break;
      const MesActive& d = a.act[s];
      MESARE(d, lo, hi, true, st);
      if (st != 0) {
        status = -3;
        return;
      }
      // A segment that reaches no lower row leaves.
      if (d.ly >= lo) SETMAP(a.map, s, 0);
    }
    mesflu(r, st);
    if (st != 0) {
      status = -3;
      return;
    }
  }
}
