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
#include "gridsys/celwrt.h"
#include "gridsys/weight.h"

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

// The spill list of a column with more than two values.
inline std::vector<MesEntry>& spill(const MesColumn& col) {
  return mesrow.spills[static_cast<size_t>(col.key[0])];
}

// The value of a column's cell in the current row (cell shares), or, with next, the value its
// lower edge gives the next row.
int32_t winner(const MesColumn& col, bool next) {
  if (col.n > kMesInline) {
    const auto& v = spill(col);
    const MesEntry* e = v.data();
    return pick(
        static_cast<int32_t>(v.size()), [e](int32_t i) { return e[i].key; },
        [e, next](int32_t i) { return next ? e[i].next : e[i].cell; }, col.head);
  }
  const double* a = next ? col.next : col.cell;
  return pick(
      col.n, [&col](int32_t i) { return col.key[i]; }, [a](int32_t i) { return a[i]; }, col.head);
}

// A new value of a column with n values, with no share yet (the column record may move its
// values to a spill list).
void add_value(MesColumn& col, int32_t key) {
  MesRowBlock& b = mesrow;
  if (col.n < kMesInline) {
    col.key[col.n] = key;
    col.cell[col.n] = 0.0;
    col.next[col.n] = 0.0;
    ++col.n;
    return;
  }
  if (col.n == kMesInline) {
    // More values than the record holds: they all move to a spill list.
    int32_t list;
    if (!b.free_spills.empty()) {
      list = b.free_spills.back();
      b.free_spills.pop_back();
    } else {
      b.spills.emplace_back();
      list = static_cast<int32_t>(b.spills.size() - 1);
    }
    auto& v = b.spills[static_cast<size_t>(list)];
    v.clear();
    for (int32_t k = 0; k < kMesInline; ++k) v.push_back(MesEntry{col.key[k], col.cell[k], col.next[k]});
    col.key[0] = list;
    col.n = kMesInline + 1;
  }
  spill(col).push_back(MesEntry{key, 0.0, 0.0});
}

// Moves an area and a width from one value to another in a column (0-based).
[[gnu::always_inline]] inline void move(int32_t i, int32_t from, int32_t to, double area, double line) {
  MesRowBlock& b = mesrow;
  MesColumn& col = b.cols[static_cast<size_t>(i)];
  if (!col.touched) {
    col.touched = 1;
    b.touched.push_back(i);
  }
  if (col.n == 2) {
    // The common column: the piece moves between its two values.
    const int32_t k0 = col.key[0], k1 = col.key[1];
    if (k0 == from && k1 == to) {
      col.cell[0] -= area;
      col.next[0] -= line;
      col.cell[1] += area;
      col.next[1] += line;
      return;
    }
    if (k1 == from && k0 == to) {
      col.cell[1] -= area;
      col.next[1] -= line;
      col.cell[0] += area;
      col.next[0] += line;
      return;
    }
  } else if (col.n == 1 && col.key[0] == from && to != from) {
    // A boundary enters a column of one value.
    col.cell[0] -= area;
    col.next[0] -= line;
    col.key[1] = to;
    col.cell[1] = area;
    col.next[1] = line;
    col.n = 2;
    return;
  }
  // Any other case: find (or add) both values.
  for (const int32_t key : {from, to}) {
    const double sa = key == from ? -area : area, sl = key == from ? -line : line;
    if (col.n > kMesInline) {
      auto& v = spill(col);
      auto it = std::find_if(v.begin(), v.end(), [key](const MesEntry& e) { return e.key == key; });
      if (it == v.end()) {
        v.push_back(MesEntry{key, 0.0, 0.0});
        it = v.end() - 1;
      }
      it->cell += sa;
      it->next += sl;
      continue;
    }
    int32_t k = 0;
    while (k < col.n && col.key[k] != key) ++k;
    if (k == col.n) {
      add_value(col, key);
      if (col.n > kMesInline) {
        MesEntry& e = spill(col).back();
        e.cell += sa;
        e.next += sl;
        continue;
      }
    }
    col.cell[k] += sa;
    col.next[k] += sl;
  }
}

// A column takes the shares of its cell's lower edge as its next top edge, and the value below
// the lowest crossing of its left edge as its head. Shares the row reduced to nothing go.
void next_top(MesColumn& col) {
  MesRowBlock& b = mesrow;
  const int32_t below = col.cross_key;
  if (col.n > kMesInline) {
    auto& v = spill(col);
    size_t m = 0;
    for (size_t k = 0; k < v.size(); ++k) {
      v[m] = MesEntry{v[k].key, v[k].next, v[k].next};
      m += std::fabs(v[k].next) > kMesTiny;
    }
    v.resize(m);
    if (m <= static_cast<size_t>(kMesInline)) {
      // Few enough values for the record again: the list is given back.
      b.free_spills.push_back(col.key[0]);
      for (size_t k = 0; k < m; ++k) {
        col.key[k] = v[k].key;
        col.cell[k] = col.next[k] = v[k].next;
      }
      v.clear();
      col.n = static_cast<uint8_t>(m);
    }
  } else {
    int32_t m = 0;
    for (int32_t k = 0; k < col.n; ++k) {
      const double t = col.next[k];
      col.key[m] = col.key[k];
      col.cell[m] = col.next[m] = t;
      m += std::fabs(t) > kMesTiny;
    }
    col.n = static_cast<uint8_t>(m);
  }
  if (col.n == 0) {
    col.key[0] = below;
    col.cell[0] = col.next[0] = 1.0;
    col.n = 1;
  }
  col.head = below;
  col.touched = 0;
}

// Records a crossing of a column's left edge (0-based).
inline void crossing(int32_t i, double y, double slope, int32_t key) {
  MesColumn& c = mesrow.cols[static_cast<size_t>(i)];
  constexpr double kMax = std::numeric_limits<float>::max();
  const float s = slope > kMax    ? std::numeric_limits<float>::infinity()
                  : slope < -kMax ? -std::numeric_limits<float>::infinity()
                                  : static_cast<float>(slope);
  // The lowest crossing just inside the left edge: the lowest y', and at the same y' the
  // smaller slope (lower just right of the edge).
  if (y < c.cross_y || (y == c.cross_y && s <= c.cross_slope)) {
    c.cross_y = y;
    c.cross_slope = s;
    c.cross_key = key;
  }
}

constexpr size_t kFlushAhead = 8;  // columns between a prefetch of column state and its use

// The output word of a value word.
inline uint32_t word_of(int32_t key) {
  return key == mesrow.outside ? mesrow.fill : static_cast<uint32_t>(key);
}

}  // namespace

void mesini_(const int32_t& ncols, const int32_t& type, const double& outside, int32_t& status) {
  MesRowBlock& b = mesrow;
  status = 0;
  b.cols.clear();
  b.spills.clear();
  b.free_spills.clear();
  b.touched.clear();
  b.weights.clear();
  b.ncols = 0;
  b.type = type;
  b.outside = mesout(type);
  b.fill = mesword(b.outside);
  b.outside_code = outside;
  try {
    const size_t n = static_cast<size_t>(ncols > 0 ? ncols : 0);
    MesColumn fresh{};
    fresh.key[0] = b.outside;
    fresh.cell[0] = fresh.next[0] = 1.0;
    fresh.cross_y = kInf;
    fresh.cross_slope = std::numeric_limits<float>::infinity();
    fresh.cross_key = b.outside;
    fresh.head = b.outside;
    fresh.n = 1;
    b.cols.assign(n, fresh);
    b.touched.reserve(n);
  } catch (const std::bad_alloc&) {
    b.cols.clear();
    b.cols.shrink_to_fit();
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
  if (c.n > kMesInline) {
    const auto& v = spill(c);
    for (size_t j = v.size(); j-- > 0;) shares.push_back(MesShare{v[j].key, v[j].cell});
  } else {
    for (int32_t j = c.n - 1; j >= 0; --j) shares.push_back(MesShare{c.key[j], c.cell[j]});
  }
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
    const size_t n = b.touched.size();
    for (size_t k = 0; k < n; ++k) {
      // A later column's state is fetched while this one is decided.
      if (k + kFlushAhead < n) __builtin_prefetch(&b.cols[static_cast<size_t>(b.touched[k + kFlushAhead])]);
      const int32_t i = b.touched[k];
      MesColumn& col = b.cols[static_cast<size_t>(i)];
      if (col.n == 2 && !weighted) {
        // The common cell of two values, written out: the rule of pick, then next_top's.
        const int32_t k0 = col.key[0], k1 = col.key[1];
        if (row > 0) g.row[static_cast<size_t>(i)] = word_of(pick2(k0, col.cell[0], k1, col.cell[1], col.head));
        const double t0 = col.next[0], t1 = col.next[1];
        const bool keep0 = std::fabs(t0) > kMesTiny, keep1 = std::fabs(t1) > kMesTiny;
        const int32_t below = col.cross_key;
        col.head = below;
        col.touched = 0;
        if (keep0 && keep1) {
          col.cell[0] = t0;
          col.cell[1] = t1;
          b.words[k] = word_of(pick2(k0, t0, k1, t1, below));
        } else {
          col.n = 1;
          const int32_t key = keep1 ? k1 : keep0 ? k0 : below;
          const double t = keep1 ? t1 : keep0 ? t0 : 1.0;
          col.key[0] = key;
          col.cell[0] = col.next[0] = t;
          b.words[k] = word_of(key);
        }
        continue;
      }
      if (row > 0) g.row[static_cast<size_t>(i)] = word_of(winner(col, false));
      next_top(col);
      b.words[k] = word_of(winner(col, true));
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

// MESARE's work; a failed allocation throws. With Cells false only the widths move (the band
// above the grid).
template <bool Cells>
inline void measure(const MesActive& s, double lo, double hi) {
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
  // Columns are 0-based from here: column c (from 1) covers c <= x' < c + 1. The piece runs
  // from column c0 to column c1 (the column whose right edge is at or beyond x1).
  const int32_t c0 = static_cast<int32_t>(x0) - 1;
  const int32_t f1 = static_cast<int32_t>(x1);
  const int32_t c1 = static_cast<double>(f1) == x1 ? f1 - 2 : f1 - 1;
  // Every piece after the first starts on its column's left edge, the first when x0 is there.
  bool on_edge = x0 == static_cast<double>(c0) + 1.0;
  double p = x0, yp = y0, edge = static_cast<double>(c0) + 2.0;
  for (int32_t i = c0;; ++i) {
    const bool last = i >= c1;
    const double q = last ? x1 : edge;
    const double yq = last ? y1 : yat(q);
    const double w = q - p;
    if (w > 0.0) {
      // The area between the piece and the cell's lower edge, and the piece's width on that
      // edge, pass from the value above the piece to the value below it.
      const double a = Cells ? w * ((yp - lo) + (yq - lo)) * 0.5 : 0.0;
      move(i, s.above, s.below, a, w);
      if (on_edge) crossing(i, yp, s.dydx, s.below);
    }
    if (last) break;
    p = q;
    yp = yq;
    edge += 1.0;
    on_edge = true;
  }
}

}  // namespace

void MESARE(const MesActive& s, const double& lo, const double& hi, bool cells, int32_t& status) {
  status = 0;
  try {
    if (cells) measure<true>(s, lo, hi);
    else measure<false>(s, lo, hi);
  } catch (const std::bad_alloc&) {
    status = -1;
  }
}

namespace {

constexpr int32_t kAhead = 4;  // segments between a prefetch of column state and its use

// The x' of a segment at y' (its upper end above it): the sweep's order.
inline double x_at(const MesActive& s, double y) {
  if (s.horizontal || s.vertical || s.uy <= y) return s.ux;
  return s.lx + (y - s.ly) * s.dxdy;
}

}  // namespace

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

  // The slot of a segment that enters the active table, 0 when the table is full (reported).
  auto activate = [&](const MesActive& d) {
    int32_t slot = 0;
    LOWMAP(a.map, kMesMapWords, slot);
    if (slot == 0) {
      NONFTL("Segment scratch space full.", -1);
      NONFTL("Regrid with a narrower grid.", -1);
      return 0;
    }
    SETMAP(a.map, slot, 1);
    a.act[slot] = d;
    return slot;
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
    if (d.ly < top && activate(d) == 0) {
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

  // The segments that stay active below the grid's top edge, in the sweep's order: by x' on
  // the upper edge of the row being swept. Boundaries do not cross, so the segments that stay
  // keep that order from row to row (closely enough: the order only serves locality); those
  // that enter a row are merged into it.
  const double first = static_cast<double>(nrows) + 1.0;
  const double xmax = static_cast<double>(ncols) + 1.0;
  MesOrder* order = a.order;
  MesOrder* merged = a.merged;
  int32_t count = 0;
  for (int32_t s = 0; NXTMAP(a.map, kMesMapWords, s + 1, s), s != 0;) order[count++] = MesOrder{x_at(a.act[s], first), s};
  auto by_x = [](const MesOrder& p, const MesOrder& q) { return p.at < q.at; };
  std::sort(order, order + count, by_x);
  for (int32_t r = nrows; r >= 1; --r) {
    const double lo = r, hi = lo + 1.0;
    int32_t entering = 0;
    while (have && static_cast<double>(ahead.uy) >= lo) {
      const MesActive d = derive(ahead);
      const int32_t slot = activate(d);
      if (slot == 0) {
        status = -3;
        return;
      }
      a.entering[entering++] = MesOrder{x_at(d, hi), slot};
      BREAD(unit, 6, reinterpret_cast<int32_t*>(&ahead), end);
      have = end == 0;
    }
    // Few enter a row, and mostly in order already.
    for (int32_t k = 1; k < entering; ++k) {
      const MesOrder o = a.entering[k];
      int32_t j = k;
      for (; j > 0 && o.at < a.entering[j - 1].at; --j) a.entering[j] = a.entering[j - 1];
      a.entering[j] = o;
    }
    try {
      // The segments that stay and those that enter, merged in the sweep's order; the order
      // for the next row is built meanwhile.
      int32_t i = 0, j = 0, kept = 0;
      while (i < count || j < entering) {
        int32_t s;
        if (j < entering && (i == count || a.entering[j].at < order[i].at)) {
          s = a.entering[j++].slot;
        } else {
          if (i + kAhead < count) {
            // The state of a later segment and of its column is fetched while this one is
            // measured.
            const MesOrder& o = order[i + kAhead];
            __builtin_prefetch(&a.act[o.slot]);
            if (o.at >= 1.0 && o.at < xmax) __builtin_prefetch(&mesrow.cols[static_cast<size_t>(o.at) - 1]);
          }
          s = order[i++].slot;
        }
        const MesActive& d = a.act[s];
        measure<true>(d, lo, hi);
        // A segment that reaches no lower row leaves; the others move on to the next row's
        // upper edge.
        if (d.ly >= lo) SETMAP(a.map, s, 0);
        else merged[kept++] = MesOrder{x_at(d, lo), s};
      }
      std::swap(order, merged);
      count = kept;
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
